/*
 * Drives one CEF browser from a test and turns its callbacks into state the test can wait on.
 * Open() creates the browser with this object as its client, the callbacks record the browser, its
 * close and its main-frame loads on the UI thread, and the waiting methods run the loop until the
 * recorded state changes. Process messages, navigations and closes are also passed to the message
 * router, which needs them to keep its pending queries in step with the page.
 */
#include "support/page_client.h"

#include "include/wrapper/cef_helpers.h"
#include "support/engine_loop.h"

namespace test_support {

PageClient::PageClient()
    : router_(CefMessageRouterBrowserSide::Create(CefMessageRouterConfig())) {}

bool PageClient::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  return router_->OnProcessMessageReceived(browser, frame, source_process,
                                           message);
}

void PageClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // Popups that share this client arrive here too; only the first browser is kept.
  if (!browser_)
    browser_ = browser;
}

void PageClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  router_->OnBeforeClose(browser);
  // A popup of the page closing leaves this client's browser open.
  if (browser_ && browser->IsSame(browser_))
    closed_ = true;
}

void PageClient::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           int httpStatusCode) {
  CEF_REQUIRE_UI_THREAD();
  // Loads of subframes end here as well and must not satisfy the wait in OpenAndWaitForLoadEnd().
  if (frame->IsMain())
    ++main_frame_load_ends_;
}

bool PageClient::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request,
                                bool user_gesture,
                                bool is_redirect) {
  CEF_REQUIRE_UI_THREAD();
  router_->OnBeforeBrowse(browser, frame);
  // False lets the navigation go ahead.
  return false;
}

bool PageClient::OpenAndWaitForLoadEnd(const std::string& url,
                                       CefRefPtr<CefRequestContext> context) {
  // The count starts at zero with the client and is never reset, so this waits for the first load.
  return Open(url, context) &&
         RunLoopUntil([this] { return main_frame_load_ends_ > 0; });
}

bool PageClient::Open(const std::string& url,
                      CefRefPtr<CefRequestContext> context) {
  CefWindowInfo info;
  info.bounds = CefRect(0, 0, 800, 600);
  return CefBrowserHost::CreateBrowserSync(info, this, url,
                                           CefBrowserSettings(), nullptr,
                                           context) != nullptr;
}

void PageClient::RunScript(const std::string& script) {
  // browser_ is used unchecked, so OnAfterCreated() must have run before.
  CefRefPtr<CefFrame> frame = browser_->GetMainFrame();
  frame->ExecuteJavaScript(script, frame->GetURL(), 0);
}

void PageClient::CloseAndWait() {
  // Makes a call without a browser, or a second call after the close, return at once.
  if (!browser_ || closed_)
    return;
  browser_->GetHost()->CloseBrowser(true);
  RunLoopUntil([this] { return closed_; });
}

}  // namespace test_support
