/*
 * Drives the native macOS window behind a browser, looking it up from the browser's view handle on
 * each call and doing nothing when the lookup gives no window.
 */
#include "pennyloom/browser/native/window_test_runner_mac.h"

#include "include/wrapper/cef_helpers.h"
#include "platform/native_window.h"
#include "shared/browser/main_message_loop.h"

namespace client::window_test {

namespace {

platform::NativeWindow* GetWindow(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  return platform::NativeWindow::ForView(browser->GetHost()->GetWindowHandle());
}

}  // namespace

void WindowTestRunnerMac::Minimize(CefRefPtr<CefBrowser> browser) {
  if (platform::NativeWindow* window = GetWindow(browser)) {
    window->Miniaturize();
  }
}

void WindowTestRunnerMac::Maximize(CefRefPtr<CefBrowser> browser) {
  if (platform::NativeWindow* window = GetWindow(browser)) {
    window->Zoom();
  }
}

void WindowTestRunnerMac::Restore(CefRefPtr<CefBrowser> browser) {
  platform::NativeWindow* window = GetWindow(browser);
  if (!window) {
    return;
  }
  // Miniaturized is checked first, so a call undoes one state at most. The second Zoom() undoes
  // the first, since zooming is a toggle.
  if (window->IsMiniaturized()) {
    window->Deminiaturize();
  } else if (window->IsZoomed()) {
    window->Zoom();
  }
}

}  // namespace client::window_test
