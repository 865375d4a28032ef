/*
 * Turns browser callbacks into a log of short strings, kept in arrival order, which tests poll
 * while the loop runs. Titles and draggable regions are kept as the latest value instead.
 * Callbacks come on the UI and the IO thread, so one lock guards the log, title, regions and block
 * text; the popup pointer is outside it. OpenBrowser relies on the same log to learn that a load
 * has finished.
 */
#include "engine_test_util.h"

#include "include/wrapper/cef_helpers.h"

namespace engine_test {

void TestClient::OnTitleChange(CefRefPtr<CefBrowser> browser,
                               const CefString& title) {
  std::lock_guard<std::mutex> guard(lock_);
  // Popups can report through this client too, so only the kept browser's title counts. The null
  // check covers the time when no browser is kept.
  if (this->browser() && browser->IsSame(this->browser()))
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

bool TestClient::OnBeforePopup(
    CefRefPtr<CefBrowser> browser,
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
  Record("popup:" + target_url.ToString() +
         (user_gesture ? "" : " without a click"));
  // Pages under a "refused" folder are the client's to refuse.
  return target_url.ToString().find("/refused/") != std::string::npos;
}

void TestClient::OnBeforePopupAborted(CefRefPtr<CefBrowser> browser,
                                      int popup_id) {
  CEF_REQUIRE_UI_THREAD();
  Record("popup-aborted");
}

void TestClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // Popups stay out of PageClient's creation step and go into a single slot, where a later popup
  // replaces an earlier one.
  if (browser->IsPopup()) {
    popup_ = browser;
    Record("created-popup:" +
           std::to_string(browser->GetHost()->GetOpenerIdentifier()));
  } else {
    PageClient::OnAfterCreated(browser);
    Record("created");
  }
}

bool TestClient::DoClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  Record(browser->IsPopup() ? "do-close-popup" : "do-close");
  // False lets the engine go on with its normal close.
  return false;
}

void TestClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  PageClient::OnBeforeClose(browser);
  if (browser->IsPopup()) {
    // Logged before the slot is cleared, so a test that sees popup() turn null also finds this
    // entry.
    Record("before-close-popup");
    popup_ = nullptr;
    return;
  }
  Record("before-close");
}

void TestClient::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           int httpStatusCode) {
  PageClient::OnLoadEnd(browser, frame, httpStatusCode);
  Record("load-end:" + frame->GetURL().ToString());
}

void TestClient::OnLoadError(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame,
                             ErrorCode errorCode,
                             const CefString& errorText,
                             const CefString& failedUrl) {
  Record("load-error:" + failedUrl.ToString());
}

CefResourceRequestHandler::ReturnValue TestClient::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  std::string block;
  {
    // Copy the text and release the lock at once: Record below takes the same non-recursive mutex
    // and would deadlock.
    std::lock_guard<std::mutex> guard(lock_);
    block = block_text_;
  }
  // An empty text is found in every URL, so it has to mean that nothing is blocked.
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
  // A failed load ends the wait too, and the browser is still returned; callers read the log to
  // tell which it was. Entries are never removed, so a client that has already loaded a page
  // satisfies this at once.
  RunLoopUntil([&]() {
    for (const auto& e : client->events()) {
      if (e.rfind("load-end:", 0) == 0 || e.rfind("load-error:", 0) == 0)
        return true;
    }
    return false;
  });
  return browser;
}

}  // namespace engine_test
