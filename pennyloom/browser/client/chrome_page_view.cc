/*
 * Keeps one browser view for a page and reaches the browser, its main frame and the scripts run
 * there through it. A view is created once, then either closed here or forgotten when its browser
 * is gone; both ways leave browser_view_ null, so another can be created. Questions about popups
 * pass to popup_window_ when there is one.
 */
#include "pennyloom/browser/client/chrome_page_view.h"

#include "include/base/cef_logging.h"
#include "include/views/cef_panel.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

ChromePageView::ChromePageView(CefBrowserViewDelegate* popup_window)
    : popup_window_(popup_window) {}

CefRefPtr<CefBrowser> ChromePageView::GetBrowser() const {
  return browser_view_ ? browser_view_->GetBrowser() : nullptr;
}

void ChromePageView::ExecuteJavaScript(const std::string& code) {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  // A script that comes too early is dropped, not queued, so its state has to be pushed again once
  // the page exists.
  if (frame) {
    frame->ExecuteJavaScript(code, frame->GetURL(), 0);
  }
}

void ChromePageView::CreateBrowserView(
    CefRefPtr<CefClient> client,
    const std::string& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  CEF_REQUIRE_UI_THREAD();
  // A second view would overwrite the reference to one that is still open, so the process stops
  // instead.
  CHECK(!browser_view_);
  browser_view_ = CefBrowserView::CreateBrowserView(
      client, url, settings, nullptr, request_context, this);
  CHECK(browser_view_);
}

void ChromePageView::CloseBrowserView(bool detach) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_view_) {
    return;
  }
  // The forced close gives the page's beforeunload handler no chance to ask the user and keep the
  // browser open.
  if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
    browser->GetHost()->CloseBrowser(true);
  }
  if (detach && browser_view_->IsAttached()) {
    if (CefRefPtr<CefView> parent = browser_view_->GetParentView()) {
      if (CefRefPtr<CefPanel> panel = parent->AsPanel()) {
        panel->RemoveChildView(browser_view_);
      }
    }
  }
  // Cleared last, since the steps above reach both the browser and the panel through it.
  browser_view_ = nullptr;
}

void ChromePageView::ForgetBrowserViewOf(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> own = GetBrowser();
  // The browser passed in may belong to another view, and then this page's view is kept.
  if (own && own->IsSame(browser)) {
    browser_view_ = nullptr;
  }
}

CefRefPtr<CefBrowserViewDelegate>
ChromePageView::GetDelegateForPopupBrowserView(
    CefRefPtr<CefBrowserView> browser_view,
    const CefBrowserSettings& settings,
    CefRefPtr<CefClient> client,
    bool is_devtools) {
  if (popup_window_) {
    return popup_window_->GetDelegateForPopupBrowserView(browser_view, settings,
                                                         client, is_devtools);
  }
  return this;
}

bool ChromePageView::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowserView> popup_browser_view,
    bool is_devtools) {
  if (popup_window_) {
    return popup_window_->OnPopupBrowserViewCreated(
        browser_view, popup_browser_view, is_devtools);
  }
  return false;
}

cef_runtime_style_t ChromePageView::GetBrowserRuntimeStyle() {
  return CEF_RUNTIME_STYLE_ALLOY;
}

}  // namespace client
