#include "pennyloom/browser/window/root_window_mac.h"

#include "include/base/cef_logging.h"

namespace client {

namespace {

const char kNotBuiltMessage[] =
    "Native windows (\"use-native\" or windowless rendering) are not built on "
    "this platform yet; no window was opened. Start without those switches "
    "to use Views windows.";

}  // namespace

RootWindowMac::RootWindowMac(bool use_alloy_style)
    : RootWindow(use_alloy_style) {}

RootWindowMac::~RootWindowMac() = default;

void RootWindowMac::Init(RootWindow::Delegate* delegate,
                         std::unique_ptr<RootWindowConfig> config,
                         const CefBrowserSettings& settings) {
  CHECK(!initialized_);
  delegate_ = delegate;
  initialized_ = true;
  ReportNotBuilt();
}

void RootWindowMac::InitAsPopup(RootWindow::Delegate* delegate,
                                bool with_controls,
                                bool with_osr,
                                const CefPopupFeatures& popup_features,
                                CefWindowInfo& window_info,
                                CefRefPtr<CefClient>& client,
                                CefBrowserSettings& settings) {
  CHECK(!initialized_);
  delegate_ = delegate;
  initialized_ = true;
  // The popup keeps the engine's default window.
  ReportNotBuilt();
}

void RootWindowMac::Close(bool force) {
  if (closed_ || !delegate_) {
    return;
  }
  closed_ = true;
  delegate_->OnRootWindowDestroyed(this);
}

void RootWindowMac::ReportNotBuilt() {
  LOG(ERROR) << kNotBuiltMessage;
  // The manager registers the window after Init returns; hand it back once
  // it has, so that the application does not wait for a window that never
  // opens.
  scoped_refptr<RootWindowMac> self(this);
  MainMessageLoop::Get()->PostClosure(base::BindOnce(
      [](scoped_refptr<RootWindowMac> window) { window->Close(true); }, self));
}

}  // namespace client
