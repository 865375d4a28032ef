/*
 * Lets a test page move, size and change the state of the window that shows it. Handler accepts
 * queries by page URL and passes the message to RunOnMainThread, which moves to the main thread if
 * needed, picks a runner for the kind of window and chooses the action by message name. An
 * accepted query is answered with an empty success even when the message is unknown or malformed
 * or no window is found, so the page can't tell whether anything happened.
 */
#include "pennyloom/browser/test_pages/window_test.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/base/cef_callback.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/native/window_test_runner_mac.h"
#include "pennyloom/browser/test_pages/window_test_runner_views.h"
#include "pennyloom/browser/window/root_window.h"
#include "shared/browser/main_message_loop.h"

namespace client::window_test {

namespace {

const char kTestUrlPath[] = "/window";
const char kMessagePositionName[] = "WindowTest.Position";
const char kMessageMinimizeName[] = "WindowTest.Minimize";
const char kMessageMaximizeName[] = "WindowTest.Maximize";
const char kMessageRestoreName[] = "WindowTest.Restore";
const char kMessageFullscreenName[] = "WindowTest.Fullscreen";
const char kMessageTitlebarHeightName[] = "WindowTest.TitlebarHeight";

using Callback = CefMessageRouterBrowserSide::Callback;

// Integers, each optionally after white space and followed by one comma.
std::vector<int> ParsePositionList(const std::string& text) {
  std::vector<int> values;
  const char* cursor = text.c_str();
  // Stops at the first text that is no number and keeps what came before: "10, 20,300,400" gives
  // four values, "1,,2" gives only 1.
  while (*cursor) {
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would end
    // the list early.
    errno = 0;
    const long value = strtol(cursor, &end, 10);
    if (end == cursor || errno == ERANGE) {
      break;
    }
    values.push_back(static_cast<int>(value));
    cursor = end;
    if (*cursor == ',') {
      ++cursor;
    }
  }
  return values;
}

std::optional<float> ParseHeight(const std::string& request) {
  // sizeof counts the terminating null, which here makes room for the separator byte: the name has
  // 25 characters, so the number starts at index 26. "WindowTest.TitlebarHeight:32.5" gives 32.5;
  // the bare name gives none.
  const size_t start = sizeof(kMessageTitlebarHeightName);
  if (request.size() <= start) {
    return std::nullopt;
  }
  const char* text = request.c_str() + start;
  char* end = nullptr;
  errno = 0;
  const float height = strtof(text, &end);
  // strtof also accepts "inf" and "nan", which isfinite turns away.
  if (end == text || errno == ERANGE || !std::isfinite(height)) {
    return std::nullopt;
  }
  return height;
}

std::unique_ptr<WindowTestRunner> CreateWindowTestRunner(
    CefRefPtr<CefBrowser> browser) {
  // A tab's page moves the window that shows the tab.
  scoped_refptr<RootWindow> root_window = GetRootWindowShowing(browser);
  if (!root_window) {
    return nullptr;
  }
  // The choice must follow IsViewsHosted, since the Views runner requires a browser that lives in
  // a view.
  if (root_window->IsViewsHosted()) {
    return std::make_unique<WindowTestRunnerViews>();
  }
  return std::make_unique<WindowTestRunnerMac>();
}

void RunOnMainThread(CefRefPtr<CefBrowser> browser,
                     const std::string& request,
                     CefRefPtr<Callback> callback) {
  if (!MainMessageLoop::Get()->RunsTasksOnCurrentThread()) {
    // Posts itself with the same arguments; the bound references keep the browser and the callback
    // alive until then.
    MainMessageLoop::Get()->PostClosure(
        base::BindOnce(&RunOnMainThread, browser, request, callback));
    return;
  }
  std::unique_ptr<WindowTestRunner> runner = CreateWindowTestRunner(browser);
  if (runner) {
    const size_t position_start = sizeof(kMessagePositionName);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (request.rfind(kMessagePositionName, 0) == 0) {
      const std::vector<int> values = ParsePositionList(
          request.size() > position_start ? request.substr(position_start)
                                          : "");
      // With more or fewer than four numbers the window stays as it is.
      if (values.size() == 4) {
        runner->SetPos(browser, values[0], values[1], values[2], values[3]);
      }
    } else if (request == kMessageMinimizeName) {
      runner->Minimize(browser);
    } else if (request == kMessageMaximizeName) {
      runner->Maximize(browser);
    } else if (request == kMessageRestoreName) {
      runner->Restore(browser);
    } else if (request == kMessageFullscreenName) {
      runner->Fullscreen(browser);
    } else if (request.rfind(kMessageTitlebarHeightName, 0) == 0) {
      runner->SetTitleBarHeight(browser, ParseHeight(request));
    }
  }
  callback->Success(std::string());
}

// Moves, sizes, minimises, maximises and restores the page's own window.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    RunOnMainThread(browser, request, callback);
    return true;
  }
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::window_test
