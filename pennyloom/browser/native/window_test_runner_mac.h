/*
 * Declares the macOS form of the window test runner, a class without state of its own whose
 * overrides each act on the window of the browser passed in.
 */
#ifndef PENNYLOOM_BROWSER_NATIVE_WINDOW_TEST_RUNNER_MAC_H_
#define PENNYLOOM_BROWSER_NATIVE_WINDOW_TEST_RUNNER_MAC_H_

#include "pennyloom/browser/native/window_test_runner.h"

namespace client::window_test {

// The runner for native windows.
class WindowTestRunnerMac : public WindowTestRunner {
 public:
  WindowTestRunnerMac() = default;

  void Minimize(CefRefPtr<CefBrowser> browser) override;
  void Maximize(CefRefPtr<CefBrowser> browser) override;
  void Restore(CefRefPtr<CefBrowser> browser) override;
};

}  // namespace client::window_test

#endif  // PENNYLOOM_BROWSER_NATIVE_WINDOW_TEST_RUNNER_MAC_H_
