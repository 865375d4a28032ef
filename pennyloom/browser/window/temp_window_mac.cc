/*
 * Owns the process's single borderless 1 by 1 native window and lends out its content view through
 * a static getter, which works only while a TempWindowMac object exists.
 */
#include "pennyloom/browser/window/temp_window_mac.h"

#include "include/base/cef_logging.h"
#include "platform/native_window.h"

namespace client {

namespace {
TempWindowMac* g_temp_window = nullptr;
}  // namespace

class TempWindowMacImpl {
 public:
  TempWindowMacImpl()
      : window_(platform::NativeWindow::Create(CefRect(0, 0, 1, 1),
                                               /*borderless=*/true)) {
    CHECK(window_);
  }
  ~TempWindowMacImpl() { CHECK(window_); }

  std::unique_ptr<platform::NativeWindow> window_;
};

TempWindowMac::TempWindowMac() {
  // A second live instance stops the process here, before it can replace the pointer that the
  // getter uses.
  CHECK(!g_temp_window);
  impl_ = std::make_unique<TempWindowMacImpl>();
  g_temp_window = this;
}

TempWindowMac::~TempWindowMac() {
  impl_.reset();
  g_temp_window = nullptr;
}

// static
cef_window_handle_t TempWindowMac::GetWindowHandle() {
  CHECK(g_temp_window);
  return g_temp_window->impl_->window_->ContentView();
}

}  // namespace client
