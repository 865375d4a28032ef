#ifndef PENNYLOOM_BROWSER_TEST_PAGES_WINDOW_TEST_RUNNER_VIEWS_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_WINDOW_TEST_RUNNER_VIEWS_H_

#include <optional>

#include "pennyloom/browser/native/window_test_runner.h"

namespace client::window_test {

// The runner for Views windows: acts on the CefWindow of the browser's view.
class WindowTestRunnerViews : public WindowTestRunner {
 public:
  WindowTestRunnerViews() = default;

  void Minimize(CefRefPtr<CefBrowser> browser) override;
  void Maximize(CefRefPtr<CefBrowser> browser) override;
  void Restore(CefRefPtr<CefBrowser> browser) override;
  void Fullscreen(CefRefPtr<CefBrowser> browser) override;
  void SetTitleBarHeight(CefRefPtr<CefBrowser> browser,
                         const std::optional<float>& height) override;
};

}  // namespace client::window_test

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_WINDOW_TEST_RUNNER_VIEWS_H_
