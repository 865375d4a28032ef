// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#include "content_blocker_page_util.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "include/cef_app.h"
#include "include/cef_parser.h"
#include "include/wrapper/cef_helpers.h"

namespace client {
namespace blocker_test {

namespace {

class StringHandler : public CefResourceHandler {
 public:
  StringHandler(std::string body, std::string mime_type, int status)
      : body_(std::move(body)),
        mime_type_(std::move(mime_type)),
        status_(status) {}

  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override {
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
    const size_t left = body_.size() - offset_;
    if (left == 0) {
      bytes_read = 0;
      return false;
    }
    const size_t n = std::min(left, static_cast<size_t>(bytes_to_read));
    std::memcpy(data_out, body_.data() + offset_, n);
    offset_ += n;
    bytes_read = static_cast<int>(n);
    return true;
  }
  void Cancel() override {}

 private:
  const std::string body_;
  const std::string mime_type_;
  const int status_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(StringHandler);
};

// "host/path" of a URL, without query or fragment.
std::string HostAndPath(const std::string& url) {
  const size_t scheme_end = url.find("://");
  std::string rest =
      scheme_end == std::string::npos ? url : url.substr(scheme_end + 3);
  return rest.substr(0, rest.find_first_of("?#"));
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    CefDoMessageLoopWork();
    // Yields between polls of the loop; the condition is checked each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PageServer::Put(const std::string& host_and_path,
                     const std::string& body,
                     const std::string& mime_type) {
  std::lock_guard<std::mutex> lock(lock_);
  pages_[host_and_path] = {body, mime_type};
}

std::vector<std::string> PageServer::requested() {
  std::lock_guard<std::mutex> lock(lock_);
  return requested_;
}

CefRefPtr<CefResourceHandler> PageServer::Create(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& scheme_name,
    CefRefPtr<CefRequest> request) {
  const std::string key = HostAndPath(request->GetURL().ToString());
  std::lock_guard<std::mutex> lock(lock_);
  requested_.push_back(key);
  auto it = pages_.find(key);
  if (it == pages_.end())
    return new StringHandler("not found", "text/plain", 404);
  return new StringHandler(it->second.first, it->second.second, 200);
}

CefRefPtr<PageServer> Pages() {
  static CefRefPtr<PageServer>* server =
      new CefRefPtr<PageServer>(new PageServer());
  return *server;
}

BlockingClient::BlockingClient(PennyloomContentBlocker* blocker)
    : blocker_(blocker),
      router_(CefMessageRouterBrowserSide::Create(CefMessageRouterConfig())) {
  router_->AddHandler(this, false);
}

bool BlockingClient::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  return router_->OnProcessMessageReceived(browser, frame, source_process,
                                           message);
}

void BlockingClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_)
    browser_ = browser;
}

void BlockingClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  router_->OnBeforeClose(browser);
  router_->RemoveHandler(this);
  closed_ = true;
}

// As the tab client handler does: after each load of the main frame, the
// cosmetic script for the page.
void BlockingClient::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               int httpStatusCode) {
  CEF_REQUIRE_UI_THREAD();
  if (!frame->IsMain())
    return;
  const std::string url = frame->GetURL().ToString();
  const std::string script = blocker_->GetCSSAndScriptForURL(url);
  if (!script.empty())
    frame->ExecuteJavaScript(script, url, 0);
  ++load_ends_;
}

bool BlockingClient::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request,
                                    bool user_gesture,
                                    bool is_redirect) {
  CEF_REQUIRE_UI_THREAD();
  router_->OnBeforeBrowse(browser, frame);
  return false;
}

// As the tab client handler does: every resource request of the tab is
// decided against the URL of the tab's main frame.
CefResourceRequestHandler::ReturnValue BlockingClient::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  CefRefPtr<CefFrame> main_frame = browser->GetMainFrame();
  const std::string page_url =
      main_frame ? main_frame->GetURL().ToString() : std::string();
  const std::string url = request->GetURL().ToString();
  if (!blocker_->ShouldBlockRequest(url, page_url))
    return RV_CONTINUE;
  std::lock_guard<std::mutex> lock(lock_);
  refused_.push_back(url);
  return RV_CANCEL;
}

// The page bridge's element report, and the probes' answers.
bool BlockingClient::OnQuery(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame,
                             int64_t query_id,
                             const CefString& request,
                             bool persistent,
                             CefRefPtr<Callback> callback) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefValue> value = CefParseJSON(request, JSON_PARSER_RFC);
  if (!value || value->GetType() != VTYPE_DICTIONARY)
    return false;
  CefRefPtr<CefDictionaryValue> query = value->GetDictionary();
  const std::string action = query->GetString("action").ToString();
  if (action == "contentBlockerReportElement") {
    blocker_->ReportElement(query->GetString("page_url").ToString(),
                            query->GetString("selector").ToString(),
                            query->GetString("element_html").ToString(),
                            query->GetString("element_text").ToString());
  } else if (action == "result") {
    std::lock_guard<std::mutex> lock(lock_);
    results_.push_back(request.ToString());
  } else {
    return false;
  }
  callback->Success("{}");
  return true;
}

bool BlockingClient::Open(const std::string& url) {
  CefWindowInfo info;
  info.bounds = CefRect(0, 0, 800, 600);
  CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
      info, this, url, CefBrowserSettings(), nullptr, nullptr);
  if (!browser)
    return false;
  return WaitFor([this] { return load_ends_ > 0; });
}

void BlockingClient::Run(const std::string& script) {
  CefRefPtr<CefFrame> frame = browser_->GetMainFrame();
  frame->ExecuteJavaScript(script, frame->GetURL(), 0);
}

CefRefPtr<CefDictionaryValue> BlockingClient::Probe(const std::string& script) {
  size_t before;
  {
    std::lock_guard<std::mutex> lock(lock_);
    before = results_.size();
  }
  Run(script);
  std::string answer;
  const bool answered = WaitFor([&] {
    std::lock_guard<std::mutex> lock(lock_);
    if (results_.size() == before)
      return false;
    answer = results_.back();
    return true;
  });
  if (!answered)
    return CefDictionaryValue::Create();
  return CefParseJSON(answer, JSON_PARSER_RFC)->GetDictionary();
}

void BlockingClient::CloseAndWait() {
  if (!browser_ || closed_)
    return;
  browser_->GetHost()->CloseBrowser(true);
  WaitFor([this] { return closed_; });
}

std::vector<std::string> BlockingClient::refused() {
  std::lock_guard<std::mutex> lock(lock_);
  return refused_;
}

int BlockingClient::load_ends() {
  return load_ends_;
}

}  // namespace blocker_test
}  // namespace client
