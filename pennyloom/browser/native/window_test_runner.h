#ifndef PENNYLOOM_BROWSER_NATIVE_WINDOW_TEST_RUNNER_H_
#define PENNYLOOM_BROWSER_NATIVE_WINDOW_TEST_RUNNER_H_

#include <optional>

#include "include/base/cef_ref_counted.h"
#include "include/cef_browser.h"

namespace client {
class RootWindow;
}

namespace client::window_test {

// The root window that shows |browser|, as its own browser or as one of its
// tabs, or null; main thread.
scoped_refptr<RootWindow> GetRootWindowShowing(CefRefPtr<CefBrowser> browser);

// Moves, minimises, maximises and restores the top-level window that holds
// a browser. One runner serves one request.
class WindowTestRunner {
 public:
  WindowTestRunner() = default;
  virtual ~WindowTestRunner() = default;
  WindowTestRunner(const WindowTestRunner&) = delete;
  WindowTestRunner& operator=(const WindowTestRunner&) = delete;

  // Sets the bounds of the browser's root window; main thread.
  void SetPos(CefRefPtr<CefBrowser> browser,
              int x,
              int y,
              int width,
              int height);

  virtual void Minimize(CefRefPtr<CefBrowser> browser) = 0;
  virtual void Maximize(CefRefPtr<CefBrowser> browser) = 0;
  virtual void Restore(CefRefPtr<CefBrowser> browser) = 0;

  // Only some windows support these; the others log that they do not.
  virtual void Fullscreen(CefRefPtr<CefBrowser> browser);
  virtual void SetTitleBarHeight(CefRefPtr<CefBrowser> browser,
                                 const std::optional<float>& height);
};

}  // namespace client::window_test

#endif  // PENNYLOOM_BROWSER_NATIVE_WINDOW_TEST_RUNNER_H_
