#ifndef PENNYLOOM_TESTS_WINDOW_WINDOW_TEST_UTIL_H_
#define PENNYLOOM_TESTS_WINDOW_WINDOW_TEST_UTIL_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/cef_command_line.h"
#include "include/wrapper/cef_message_router.h"
#include "pennyloom/browser/window/root_window_views.h"

namespace client::window_test {

// Processes the UI thread's events until |done| answers true or |timeout|
// passes; returns the last answer.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The file: URL of a small page titled |title| (letters and digits), written
// into HOME.
std::string PageUrl(const std::string& title);

// The process's command line with |switches| added ("name" or
// "name=value").
CefRefPtr<CefCommandLine> CommandLineWith(
    const std::vector<std::string>& switches);

// A bridge answer as text: the Success text, or "failure:<code>:<message>".
class AnswerRecorder : public CefMessageRouterBrowserSide::Callback {
 public:
  void Success(const CefString& response) override {
    answer = response.ToString();
  }
  void Success(const void* data, size_t size) override {
    answer.assign(static_cast<const char*>(data), size);
  }
  void Failure(int error_code, const CefString& error_message) override {
    answer = "failure:" + std::to_string(error_code) + ":" +
             error_message.ToString();
  }
  std::string answer = "(none)";

 private:
  IMPLEMENT_REFCOUNTING(AnswerRecorder);
};

// The visible text of |browser|'s main frame, or empty when it did not come.
std::string PageText(CefRefPtr<CefBrowser> browser);

// |browser| has finished loading |url| in its main frame.
bool ShowsLoaded(CefRefPtr<CefBrowser> browser, const std::string& url);

// A root window opened through the root window manager, with its window and
// its own browser ready; null when they did not come up in time.
class OpenWindow {
 public:
  explicit OpenWindow(std::unique_ptr<RootWindowConfig> config);
  ~OpenWindow();

  OpenWindow(const OpenWindow&) = delete;
  OpenWindow& operator=(const OpenWindow&) = delete;

  bool ready() const;
  RootWindowViews* root() const { return root_.get(); }
  CefRefPtr<ViewsWindow> views_window() const {
    return root_->GetViewsWindow();
  }
  CefRefPtr<CefWindow> window() const;
  CefRefPtr<CefBrowser> browser() const { return root_->GetBrowser(); }

  // Waits until the own browser shows |url| and has stopped loading.
  bool WaitForPage(const std::string& url);

  // Closes the window and waits until the manager has let it go.
  bool CloseAndWait(bool force = true);
  bool closed() const { return *closed_; }

 private:
  std::shared_ptr<bool> closed_;
  scoped_refptr<RootWindowViews> root_;
};

}  // namespace client::window_test

#endif  // PENNYLOOM_TESTS_WINDOW_WINDOW_TEST_UTIL_H_
