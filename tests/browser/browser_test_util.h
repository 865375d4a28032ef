// Helpers of the browser tests: the main loop the binary runs with, root
// windows of the tests' own, and a fixture on the Default profile's storage.

#ifndef PENNYLOOM_TESTS_BROWSER_BROWSER_TEST_UTIL_H_
#define PENNYLOOM_TESTS_BROWSER_BROWSER_TEST_UTIL_H_

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/window/root_window.h"
#include "shared/browser/main_message_loop_std.h"
#include "support/temp_home.h"

namespace browser_test {

// The binary's main loop. The root window manager's quit is recorded, not
// acted on, so that tests can see exactly when the application would end.
class TestMessageLoop : public client::MainMessageLoopStd {
 public:
  void Quit() override { ++quit_requests; }
  std::atomic<int> quit_requests{0};
};

TestMessageLoop* GetTestMessageLoop();

// Runs the UI tasks posted so far (and those they post before the end).
void RunPendingUITasks();

// Runs UI tasks until |condition| holds; false when it did not within a
// generous number of rounds.
bool RunUntil(const std::function<bool()>& condition);

// A root window without a real window: Close() reports the destruction to
// the delegate as a real window does once it has gone.
class FakeRootWindow : public client::RootWindow {
 public:
  explicit FakeRootWindow(bool use_alloy_style, bool views_hosted = true)
      : RootWindow(use_alloy_style), views_hosted_(views_hosted) {}

  bool IsViewsHosted() const override { return views_hosted_; }
  void Init(client::RootWindow::Delegate* delegate,
            std::unique_ptr<client::RootWindowConfig> config,
            const CefBrowserSettings& settings) override {
    delegate_ = delegate;
    initialized_ = true;
    window_created_ = true;
    url = config->url;
    with_controls = config->with_controls;
    request_context = config->request_context;
  }
  void InitAsPopup(client::RootWindow::Delegate* delegate,
                   bool with_controls,
                   bool with_osr,
                   const CefPopupFeatures& popup_features,
                   CefWindowInfo& window_info,
                   CefRefPtr<CefClient>& client,
                   CefBrowserSettings& settings) override {
    // The popup's window appears only once the engine has made the browser.
    delegate_ = delegate;
    initialized_ = true;
  }
  void Show(ShowMode mode) override {}
  void Hide() override {}
  void SetBounds(int x,
                 int y,
                 size_t width,
                 size_t height,
                 bool content_bounds) override {}
  bool DefaultToContentBounds() const override { return false; }
  void Close(bool force) override {
    close_requests.push_back(force);
    if (delegate_ && !closed_) {
      closed_ = true;
      delegate_->OnRootWindowDestroyed(this);
    }
  }
  void SetDeviceScaleFactor(float device_scale_factor) override {
    scale_factors.push_back(device_scale_factor);
  }
  std::optional<float> GetDeviceScaleFactor() const override {
    return std::nullopt;
  }
  CefRefPtr<CefBrowser> GetBrowser() const override { return browser; }
  cef_window_handle_t GetWindowHandle() const override { return nullptr; }
  bool WithWindowlessRendering() const override { return false; }

  void MarkWindowCreated() { window_created_ = true; }

  std::string url;
  bool with_controls = false;
  CefRefPtr<CefRequestContext> request_context;
  CefRefPtr<CefBrowser> browser;
  std::vector<bool> close_requests;
  std::vector<float> scale_factors;

 private:
  const bool views_hosted_;
  bool closed_ = false;
};

// Makes the root window manager create FakeRootWindows while it lives, and
// remembers them.
class FakeRootWindowFactory {
 public:
  explicit FakeRootWindowFactory(bool views_hosted = true);
  ~FakeRootWindowFactory();

  std::vector<scoped_refptr<FakeRootWindow>> windows;

 private:
  const bool views_hosted_;
};

// A fixture whose tests run in a temporary HOME, named after |home_prefix|,
// with the "Default" profile's storage open.
class DefaultStorageTest : public testing::Test {
 protected:
  explicit DefaultStorageTest(std::string home_prefix)
      : home_prefix_(std::move(home_prefix)) {}

  void SetUp() override {
    home_ = std::make_unique<test_support::ScopedTempHome>(home_prefix_);
    ASSERT_TRUE(home_->made());
    ASSERT_TRUE(
        client::PennyloomStorageManager::GetInstance()->InitializeForProfile(
            "Default"));
  }
  void TearDown() override {
    client::PennyloomStorageManager::GetInstance()->Close();
    home_.reset();
  }

 private:
  const std::string home_prefix_;
  std::unique_ptr<test_support::ScopedTempHome> home_;
};

}  // namespace browser_test

#endif  // PENNYLOOM_TESTS_BROWSER_BROWSER_TEST_UTIL_H_
