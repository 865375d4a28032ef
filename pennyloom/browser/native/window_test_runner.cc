#include "pennyloom/browser/native/window_test_runner.h"

#include "include/base/cef_logging.h"
#include "pennyloom/browser/window/root_window.h"
#include "shared/browser/main_message_loop.h"

namespace client::window_test {

void WindowTestRunner::SetPos(CefRefPtr<CefBrowser> browser,
                              int x,
                              int y,
                              int width,
                              int height) {
  REQUIRE_MAIN_THREAD();
  scoped_refptr<RootWindow> root_window =
      RootWindow::GetForBrowser(browser->GetIdentifier());
  if (!root_window) {
    return;
  }
  root_window->SetBounds(x, y, width, height,
                         root_window->DefaultToContentBounds());
}

void WindowTestRunner::Fullscreen(CefRefPtr<CefBrowser> browser) {
  LOG(ERROR) << "Not implemented reached in virtual void "
                "client::window_test::WindowTestRunner::Fullscreen("
                "CefRefPtr<CefBrowser>)";
}

void WindowTestRunner::SetTitleBarHeight(CefRefPtr<CefBrowser> browser,
                                         const std::optional<float>& height) {
  LOG(ERROR) << "Not implemented reached in virtual void "
                "client::window_test::WindowTestRunner::SetTitleBarHeight("
                "CefRefPtr<CefBrowser>, const std::optional<float>&)";
}

}  // namespace client::window_test
