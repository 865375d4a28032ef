/*
 * Keeps the state common to native browser windows and relays what the client handler reports to
 * the owning root window. The browser arrives through OnBrowserCreated, is marked as closing in
 * OnBrowserClosing and is let go in OnBrowserClosed, in that order. Most other methods only check
 * the thread and forward. The owner can read the browser and the closing flag at any stage
 * between.
 */
#include "pennyloom/browser/native/browser_window.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/browser/main_message_loop.h"

namespace client {

BrowserWindow::BrowserWindow(Delegate* delegate) : delegate_(delegate) {
  // Checked once here, since the forwarding methods use the pointer without testing it.
  CHECK(delegate_);
}

BrowserWindow::~BrowserWindow() {
  client_handler_ = nullptr;
  browser_ = nullptr;
}

CefRefPtr<CefBrowser> BrowserWindow::GetBrowser() const {
  REQUIRE_MAIN_THREAD();
  return browser_;
}

bool BrowserWindow::IsClosing() const {
  REQUIRE_MAIN_THREAD();
  return is_closing_;
}

bool BrowserWindow::UseAlloyStyle() const {
  return delegate_->UseAlloyStyle();
}

void BrowserWindow::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  // A second browser while one is held would break the identifier checks made on closing.
  CHECK(!browser_);
  browser_ = browser;
  delegate_->OnBrowserCreated(browser);
}

void BrowserWindow::OnBrowserClosing(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  CHECK_EQ(browser->GetIdentifier(), browser_->GetIdentifier());
  // Set before the delegate is told, so that IsClosing() already answers true inside its callback.
  is_closing_ = true;
  delegate_->OnBrowserWindowClosing();
}

void BrowserWindow::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  if (browser_.get()) {
    CHECK_EQ(browser->GetIdentifier(), browser_->GetIdentifier());
    browser_ = nullptr;
  }
  // The engine may still hold a reference to the handler, so dropping ours is not enough:
  // detaching stops it from calling this object later.
  client_handler_->DetachDelegate();
  client_handler_ = nullptr;
  // The delegate may delete this object: nothing may follow.
  delegate_->OnBrowserWindowDestroyed();
}

void BrowserWindow::OnSetAddress(const std::string& url) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetAddress(url);
}

void BrowserWindow::OnSetTitle(const std::string& title) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetTitle(title);
}

void BrowserWindow::OnSetFullscreen(bool fullscreen) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetFullscreen(fullscreen);
}

void BrowserWindow::OnAutoResize(const CefSize& new_size) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnAutoResize(new_size);
}

void BrowserWindow::OnContentsBounds(const CefRect& new_bounds) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnContentsBounds(new_bounds);
}

void BrowserWindow::OnSetLoadingState(bool isLoading,
                                      bool canGoBack,
                                      bool canGoForward) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetLoadingState(isLoading, canGoBack, canGoForward);
}

void BrowserWindow::OnSetDraggableRegions(
    const std::vector<CefDraggableRegion>& regions) {
  REQUIRE_MAIN_THREAD();
  delegate_->OnSetDraggableRegions(regions);
}

bool BrowserWindow::GetRootWindowScreenRect(CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  return delegate_->GetRootWindowScreenRect(rect);
}

}  // namespace client
