/*
 * Finds the root window that shows a given browser and applies window requests to it. SetPos works
 * for any root window through its virtual SetBounds, while minimising, maximising and restoring
 * are left to subclasses.
 */
#include "pennyloom/browser/native/window_test_runner.h"

#include "include/base/cef_logging.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "shared/browser/main_message_loop.h"

namespace client::window_test {

// Tries the manager's lookup by id first and scans the windows' browser lists only on a miss.
// Browsers are matched by identifier, not by pointer. |browser| is dereferenced at once, so it
// must not be null.
scoped_refptr<RootWindow> GetRootWindowShowing(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  const int browser_id = browser->GetIdentifier();
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  if (scoped_refptr<RootWindow> window =
          manager->GetWindowForBrowser(browser_id)) {
    return window;
  }
  // A window's tabs are among the browsers it asks before it closes.
  for (const scoped_refptr<RootWindow>& window : manager->GetRootWindows()) {
    for (const CefRefPtr<CefBrowser>& shown :
         window->GetBrowsersToAskBeforeClose()) {
      if (shown->GetIdentifier() == browser_id) {
        return window;
      }
    }
  }
  return nullptr;
}

void WindowTestRunner::SetPos(CefRefPtr<CefBrowser> browser,
                              int x,
                              int y,
                              int width,
                              int height) {
  REQUIRE_MAIN_THREAD();
  scoped_refptr<RootWindow> root_window = GetRootWindowShowing(browser);
  // With no window showing the browser, the request is dropped silently.
  if (!root_window) {
    return;
  }
  // The window's own default decides whether 800 by 600, say, measures its content or its whole
  // frame.
  root_window->SetBounds(x, y, width, height,
                         root_window->DefaultToContentBounds());
}

// Fallback for subclasses that don't override it: the window stays unchanged.
void WindowTestRunner::Fullscreen(CefRefPtr<CefBrowser> browser) {
  LOG(ERROR) << "Not implemented reached in virtual void "
                "client::window_test::WindowTestRunner::Fullscreen("
                "CefRefPtr<CefBrowser>)";
}

// Likewise only logs; |height| is ignored, whether set or empty.
void WindowTestRunner::SetTitleBarHeight(CefRefPtr<CefBrowser> browser,
                                         const std::optional<float>& height) {
  LOG(ERROR) << "Not implemented reached in virtual void "
                "client::window_test::WindowTestRunner::SetTitleBarHeight("
                "CefRefPtr<CefBrowser>, const std::optional<float>&)";
}

}  // namespace client::window_test
