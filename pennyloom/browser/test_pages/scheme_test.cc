/*
 * Serves the pages of a custom scheme from memory. The factory makes one handler for each request;
 * its Open composes or loads the whole body, the headers then report that body's size, and Read
 * hands it out piece by piece from a running offset. Open and Read must run on neither the UI nor
 * the IO thread, while the other callbacks belong to the IO thread.
 */
#include "pennyloom/browser/test_pages/scheme_test.h"

#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_resource_handler.h"
#include "include/cef_scheme.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "shared/browser/resource_util.h"
#include "shared/common/string_util.h"

namespace client::scheme_test {

namespace {

// Ends inside an open "pre" element, so the request dump placed between head and tail keeps its
// line breaks. The tail's form posts to handler.html, whose answer then shows the posted request.
const char kPageHead[] =
    "<html><head><title>Client Scheme Handler</title></head>"
    "<body bgcolor=\"white\">"
    "This contents of this page page are served by the ClientSchemeHandler "
    "class handling the client:// protocol.<br/>"
    "You should see an image:<br/>"
    "<img src=\"client://tests/logo.png\"><pre>";
const char kPageTail[] =
    "</pre><br/>Try the test form:"
    "<form method=\"POST\" action=\"handler.html\">"
    "<input type=\"text\" name=\"field1\">"
    "<input type=\"text\" name=\"field2\">"
    "<input type=\"submit\">"
    "</form></body></html>";

bool OnWorkerThread() {
  return !CefCurrentlyOn(TID_UI) && !CefCurrentlyOn(TID_IO);
}

// Serves one "client://tests/" request: the composed page or the logo, read
// out in the pieces the engine asks for.
class ClientSchemeHandler : public CefResourceHandler {
 public:
  ClientSchemeHandler() = default;

  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override {
    CHECK(OnWorkerThread());
    // The answer is known at once, whichever it is.
    handle_request = true;

    const std::string url = request->GetURL();
    // The name may stand anywhere in the URL, and a URL with both names gets the page.
    if (url.find("handler.html") != std::string::npos) {
      // The dump holds text from the request, so it is escaped to be shown as text and not read as
      // markup.
      data_ = kPageHead +
              EscapeForHtml(test_runner::DumpRequestContents(request)) +
              kPageTail;
      mime_type_ = "text/html";
      return true;
    }
    // A logo that fails to load ends in the false below, which together with handle_request set to
    // true cancels the request.
    if (url.find("logo.png") != std::string::npos &&
        LoadBinaryResource("logo.png", data_)) {
      mime_type_ = "image/png";
      return true;
    }
    return false;
  }

  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64_t& response_length,
                          CefString& redirect_url) override {
    CEF_REQUIRE_IO_THREAD();
    // Headers are asked for only after Open has returned true, with the body already in data_.
    CHECK(!data_.empty());
    response->SetMimeType(mime_type_);
    response->SetStatus(200);
    response_length = static_cast<int64_t>(data_.size());
  }

  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override {
    CHECK(OnWorkerThread());
    return ReadNextBytes(data_, offset_, data_out, bytes_to_read, bytes_read);
  }

  // Nothing to stop, as Open finishes its work before it returns.
  void Cancel() override { CEF_REQUIRE_IO_THREAD(); }

 private:
  // Filled by Open and only read afterwards. The callbacks run on different threads without a lock
  // and rely on the engine calling them in order.
  std::string data_;
  std::string mime_type_;
  size_t offset_ = 0;

  IMPLEMENT_REFCOUNTING(ClientSchemeHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientSchemeHandler);
};

class ClientSchemeHandlerFactory : public CefSchemeHandlerFactory {
 public:
  ClientSchemeHandlerFactory() = default;

  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override {
    CEF_REQUIRE_IO_THREAD();
    // Body and offset live in the handler, so requests cannot share one.
    return new ClientSchemeHandler();
  }

 private:
  IMPLEMENT_REFCOUNTING(ClientSchemeHandlerFactory);
  DISALLOW_COPY_AND_ASSIGN(ClientSchemeHandlerFactory);
};

}  // namespace

void RegisterSchemeHandlers() {
  CefRegisterSchemeHandlerFactory("client", "tests",
                                  new ClientSchemeHandlerFactory());
}

}  // namespace client::scheme_test
