#include "engine_test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>

#include "include/cef_app.h"
#include "include/wrapper/cef_helpers.h"

namespace engine_test {

namespace {

// Answers from memory at once.
class StringHandler : public CefResourceHandler {
 public:
  StringHandler(std::string body, std::string mime_type, int status)
      : body_(std::move(body)), mime_type_(std::move(mime_type)),
        status_(status) {}

  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override {
    handle_request = true;
    return true;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64_t& response_length,
                          CefString& redirectUrl) override {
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

std::string AfterScheme(const std::string& url) {
  const size_t pos = url.find("://");
  std::string rest = pos == std::string::npos ? url : url.substr(pos + 3);
  const size_t query = rest.find_first_of("?#");
  return query == std::string::npos ? rest : rest.substr(0, query);
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms)
      return false;
    CefDoMessageLoopWork();
    QThread::msleep(2);  // Yields between polls of the loop.
  }
  return true;
}

// ---- PageServer ----

void PageServer::Put(const std::string& host_and_path,
                     const std::string& body,
                     const std::string& mime_type) {
  std::lock_guard<std::mutex> guard(lock_);
  pages_[host_and_path] = {body, mime_type};
}

std::vector<std::string> PageServer::requested() {
  std::lock_guard<std::mutex> guard(lock_);
  return requested_;
}

CefRefPtr<CefResourceHandler> PageServer::Create(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& scheme_name,
    CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  const std::string key = AfterScheme(request->GetURL().ToString());
  std::lock_guard<std::mutex> guard(lock_);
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

// ---- TestClient ----

TestClient::TestClient()
    : router_(CefMessageRouterBrowserSide::Create(CefMessageRouterConfig())) {}

bool TestClient::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  return router_->OnProcessMessageReceived(browser, frame, source_process,
                                           message);
}

void TestClient::OnTitleChange(CefRefPtr<CefBrowser> browser,
                               const CefString& title) {
  std::lock_guard<std::mutex> guard(lock_);
  if (browser_ && browser->IsSame(browser_))
    last_title_ = title.ToString();
}

void TestClient::OnDraggableRegionsChanged(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const std::vector<CefDraggableRegion>& regions) {
  std::lock_guard<std::mutex> guard(lock_);
  regions_ = regions;
}

std::vector<CefDraggableRegion> TestClient::regions() {
  std::lock_guard<std::mutex> guard(lock_);
  return regions_;
}

bool TestClient::OnBeforePopup(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               int popup_id,
                               const CefString& target_url,
                               const CefString& target_frame_name,
                               CefLifeSpanHandler::WindowOpenDisposition target_disposition,
                               bool user_gesture,
                               const CefPopupFeatures& popupFeatures,
                               CefWindowInfo& windowInfo,
                               CefRefPtr<CefClient>& client,
                               CefBrowserSettings& settings,
                               CefRefPtr<CefDictionaryValue>& extra_info,
                               bool* no_javascript_access) {
  CEF_REQUIRE_UI_THREAD();
  Record("popup:" + target_url.ToString());
  return false;
}

void TestClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (browser->IsPopup()) {
    popup_ = browser;
    Record("created-popup:" +
           std::to_string(browser->GetHost()->GetOpenerIdentifier()));
  } else {
    browser_ = browser;
    Record("created");
  }
}

bool TestClient::DoClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  Record(browser->IsPopup() ? "do-close-popup" : "do-close");
  return false;
}

void TestClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  router_->OnBeforeClose(browser);
  if (browser->IsPopup()) {
    Record("before-close-popup");
    popup_ = nullptr;
    return;
  }
  Record("before-close");
  closed_ = true;
}

void TestClient::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           int httpStatusCode) {
  Record("load-end:" + frame->GetURL().ToString());
}

void TestClient::OnLoadError(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame,
                             ErrorCode errorCode,
                             const CefString& errorText,
                             const CefString& failedUrl) {
  Record("load-error:" + failedUrl.ToString());
}

bool TestClient::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request,
                                bool user_gesture,
                                bool is_redirect) {
  CEF_REQUIRE_UI_THREAD();
  router_->OnBeforeBrowse(browser, frame);
  return false;
}

CefResourceRequestHandler::ReturnValue TestClient::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  std::string block;
  {
    std::lock_guard<std::mutex> guard(lock_);
    block = block_text_;
  }
  if (!block.empty() &&
      request->GetURL().ToString().find(block) != std::string::npos) {
    Record("blocked:" + request->GetURL().ToString());
    return RV_CANCEL;
  }
  return RV_CONTINUE;
}

void TestClient::set_block_text(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  block_text_ = text;
}

std::vector<std::string> TestClient::events() {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}

std::string TestClient::last_title() {
  std::lock_guard<std::mutex> guard(lock_);
  return last_title_;
}

void TestClient::Record(const std::string& event) {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back(event);
}

CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<TestClient> client,
                                  const std::string& url) {
  CefWindowInfo info;
  info.bounds = CefRect(0, 0, 640, 480);
  CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
      info, client.get(), url, CefBrowserSettings(), nullptr, nullptr);
  if (!browser)
    return nullptr;
  WaitFor([&]() {
    for (const auto& e : client->events()) {
      if (e.rfind("load-end:", 0) == 0 || e.rfind("load-error:", 0) == 0)
        return true;
    }
    return false;
  });
  return browser;
}

void CloseBrowserAndWait(CefRefPtr<TestClient> client) {
  if (!client->browser())
    return;
  client->browser()->GetHost()->CloseBrowser(true);
  WaitFor([&]() { return client->closed(); });
}

}  // namespace engine_test
