/*
 * Carries out the window commands for a Views window. The show state commands hand a small action
 * to OnWindow, which moves to the CEF UI thread, finds the browser's CefWindow and runs it there.
 * The title bar height goes another way: it is set through the RootWindow, on the main thread.
 */
#include "pennyloom/browser/test_pages/window_test_runner_views.h"

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "shared/browser/main_message_loop.h"

namespace client::window_test {

namespace {

// The browser must be hosted in a view that is attached to a window by the time the task runs; a
// failed CHECK ends the process.
CefRefPtr<CefWindow> GetWindow(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(browser->GetHost()->HasView());
  CefRefPtr<CefBrowserView> browser_view =
      CefBrowserView::GetForBrowser(browser);
  CHECK(browser_view.get());
  CefRefPtr<CefWindow> window = browser_view->GetWindow();
  CHECK(window.get());
  return window;
}

// Runs |action| on the window of |browser|, on the UI thread.
void OnWindow(CefRefPtr<CefBrowser> browser,
              void (*action)(CefRefPtr<CefWindow>)) {
  // The action is a plain function pointer, so the lambdas passed in can't capture anything and
  // nothing they use can expire before the posted task runs.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OnWindow, browser, action));
    return;
  }
  action(GetWindow(browser));
}

}  // namespace

void WindowTestRunnerViews::Minimize(CefRefPtr<CefBrowser> browser) {
  OnWindow(browser, [](CefRefPtr<CefWindow> window) { window->Minimize(); });
}

void WindowTestRunnerViews::Maximize(CefRefPtr<CefBrowser> browser) {
  OnWindow(browser, [](CefRefPtr<CefWindow> window) { window->Maximize(); });
}

void WindowTestRunnerViews::Restore(CefRefPtr<CefBrowser> browser) {
  OnWindow(browser, [](CefRefPtr<CefWindow> window) { window->Restore(); });
}

void WindowTestRunnerViews::Fullscreen(CefRefPtr<CefBrowser> browser) {
  OnWindow(browser, [](CefRefPtr<CefWindow> window) {
    // A toggle: the same command enters and leaves fullscreen, going by the state when the action
    // runs.
    window->SetFullscreen(!window->IsFullscreen());
  });
}

void WindowTestRunnerViews::SetTitleBarHeight(
    CefRefPtr<CefBrowser> browser,
    const std::optional<float>& height) {
  REQUIRE_MAIN_THREAD();
  scoped_refptr<RootWindow> root_window = GetRootWindowShowing(browser);
  // The IsViewsHosted test is what makes the downcast below valid.
  if (root_window && root_window->IsViewsHosted()) {
    static_cast<RootWindowViews*>(root_window.get())->SetTitlebarHeight(height);
  }
}

}  // namespace client::window_test
