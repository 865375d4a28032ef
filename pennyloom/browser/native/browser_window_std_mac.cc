/*
 * Creates a windowed browser as a child of a native view and supplies its client handler. An
 * ordinary browser is created straight in its final parent. A popup is configured under a
 * temporary parent first and moved by ShowPopup once it exists. Both kinds report through the same
 * handler, which feeds the base class.
 */
#include "pennyloom/browser/native/browser_window_std_mac.h"

#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/client_handler_std.h"
#include "platform/native_window.h"
#include "shared/browser/main_message_loop.h"

namespace client {

namespace {

// A browser inside |parent_handle| at |rect|, in the Alloy style when
// |use_alloy_style| (else the engine's default style).
void SetAsChild(CefWindowInfo& window_info,
                cef_window_handle_t parent_handle,
                const CefRect& rect,
                bool use_alloy_style) {
  window_info.SetAsChild(parent_handle, rect);
  if (use_alloy_style) {
    window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  }
}

}  // namespace

BrowserWindowStdMac::BrowserWindowStdMac(Delegate* delegate,
                                         bool with_controls,
                                         const std::string& startup_url)
    : BrowserWindow(delegate) {
  // The base constructor has already checked the delegate, so the handler gets an object that can
  // forward its notifications.
  client_handler_ = new ClientHandlerStd(this, with_controls, startup_url);
}

void BrowserWindowStdMac::CreateBrowser(
    cef_window_handle_t parent_handle,
    const CefRect& rect,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  REQUIRE_MAIN_THREAD();
  CefWindowInfo window_info;
  SetAsChild(window_info, parent_handle, rect, delegate_->UseAlloyStyle());
  // Creation is asynchronous: browser_ is still null on return and is filled when OnBrowserCreated
  // arrives.
  CefBrowserHost::CreateBrowser(window_info, client_handler_,
                                client_handler_->startup_url(), settings,
                                extra_info, request_context);
}

void BrowserWindowStdMac::GetPopupConfig(cef_window_handle_t temp_handle,
                                         CefWindowInfo& window_info,
                                         CefRefPtr<CefClient>& client,
                                         CefBrowserSettings& settings) {
  CEF_REQUIRE_UI_THREAD();
  // The rectangle is empty because the temporary parent is not where the popup will be seen;
  // ShowPopup gives it a size later.
  SetAsChild(window_info, temp_handle, CefRect(), delegate_->UseAlloyStyle());
  client = client_handler_;
}

void BrowserWindowStdMac::ShowPopup(cef_window_handle_t parent_handle,
                                    int x,
                                    int y,
                                    size_t width,
                                    size_t height) {
  REQUIRE_MAIN_THREAD();
  // Needs an existing browser, since its view is what gets moved. Position is not used: only width
  // and height are passed on.
  platform::MoveViewToParent(GetWindowHandle(), parent_handle,
                             static_cast<int>(width), static_cast<int>(height));
}

void BrowserWindowStdMac::Show() {
  REQUIRE_MAIN_THREAD();
}

void BrowserWindowStdMac::Hide() {
  REQUIRE_MAIN_THREAD();
}

void BrowserWindowStdMac::SetBounds(int x, int y, size_t width, size_t height) {
  REQUIRE_MAIN_THREAD();
}

void BrowserWindowStdMac::SetFocus(bool focus) {
  REQUIRE_MAIN_THREAD();
}

cef_window_handle_t BrowserWindowStdMac::GetWindowHandle() const {
  REQUIRE_MAIN_THREAD();
  // Null before the browser is created and again after it has closed.
  return browser_ ? browser_->GetHost()->GetWindowHandle() : nullptr;
}

}  // namespace client
