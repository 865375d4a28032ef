/*
 * Answers custom-scheme requests from a map that tests fill. The factory reduces the URL to a key,
 * records it, and hands the engine a new handler holding its own copy of the page, or a 404 text.
 * The engine then opens the handler, takes the headers and reads the body in pieces. One lock
 * guards both the pages and the request list, because Create runs on the IO thread while tests may
 * call from another.
 */
#include "support/memory_page_server.h"

#include <string>
#include <utility>

#include "include/cef_resource_handler.h"
#include "include/cef_response.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/browser/resource_util.h"

namespace test_support {

namespace {

// Answers from memory at once.
class StringResourceHandler : public CefResourceHandler {
 public:
  StringResourceHandler(std::string body, std::string mime_type, int status)
      : body_(std::move(body)),
        mime_type_(std::move(mime_type)),
        status_(status) {}

  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override {
    // Setting this and returning true tells the engine to go on at once, without waiting for the
    // callback.
    handle_request = true;
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64_t& response_length,
                          CefString& redirect_url) override {
    response->SetStatus(status_);
    response->SetMimeType(mime_type_);
    response_length = static_cast<int64_t>(body_.size());
  }
  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override {
    return client::ReadNextBytes(body_, offset_, data_out, bytes_to_read,
                                 bytes_read);
  }
  void Cancel() override {}

 private:
  const std::string body_;
  const std::string mime_type_;
  const int status_;
  // Kept between Read calls, so that each one can continue where the last stopped.
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(StringResourceHandler);
};

// "host/path" of a URL, without query or fragment.
std::string HostAndPath(const std::string& url) {
  const size_t scheme_end = url.find("://");
  std::string rest =
      scheme_end == std::string::npos ? url : url.substr(scheme_end + 3);
  return rest.substr(0, rest.find_first_of("?#"));
}

}  // namespace

void MemoryPageServer::Put(const std::string& host_and_path,
                           const std::string& body,
                           const std::string& mime_type) {
  std::lock_guard<std::mutex> guard(lock_);
  pages_[host_and_path] = {body, mime_type};
}

std::vector<std::string> MemoryPageServer::requested() {
  // The list is copied under the lock, so the caller's copy doesn't change as more requests come
  // in.
  std::lock_guard<std::mutex> guard(lock_);
  return requested_;
}

CefRefPtr<CefResourceHandler> MemoryPageServer::Create(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& scheme_name,
    CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  const std::string key = HostAndPath(request->GetURL().ToString());
  std::lock_guard<std::mutex> guard(lock_);
  // Added before the lookup, so unknown paths are listed too.
  requested_.push_back(key);
  auto it = pages_.find(key);
  if (it == pages_.end())
    return new StringResourceHandler("not found", "text/plain", 404);
  return new StringResourceHandler(it->second.body, it->second.mime_type, 200);
}

CefRefPtr<MemoryPageServer> Pages() {
  // Never destroyed: the engine may still hold it at exit.
  static CefRefPtr<MemoryPageServer>* server =
      new CefRefPtr<MemoryPageServer>(new MemoryPageServer());
  return *server;
}

}  // namespace test_support
