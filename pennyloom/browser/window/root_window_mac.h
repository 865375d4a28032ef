#ifndef PENNYLOOM_BROWSER_ROOT_WINDOW_MAC_H_
#define PENNYLOOM_BROWSER_ROOT_WINDOW_MAC_H_

#include "pennyloom/browser/window/root_window.h"

namespace client {

// The native root window, chosen with "use-native" or windowless rendering.
// Native windows are not built on this platform yet: the window reports
// that clearly, creates nothing, and tells its delegate it is gone.
class RootWindowMac : public RootWindow {
 public:
  explicit RootWindowMac(bool use_alloy_style);

  // RootWindow:
  void Init(RootWindow::Delegate* delegate,
            std::unique_ptr<RootWindowConfig> config,
            const CefBrowserSettings& settings) override;
  void InitAsPopup(RootWindow::Delegate* delegate,
                   bool with_controls,
                   bool with_osr,
                   const CefPopupFeatures& popup_features,
                   CefWindowInfo& window_info,
                   CefRefPtr<CefClient>& client,
                   CefBrowserSettings& settings) override;
  void Show(ShowMode mode) override {}
  void Hide() override {}
  void SetBounds(int x,
                 int y,
                 size_t width,
                 size_t height,
                 bool content_bounds) override {}
  bool DefaultToContentBounds() const override { return false; }
  void Close(bool force) override;
  void SetDeviceScaleFactor(float device_scale_factor) override {}
  std::optional<float> GetDeviceScaleFactor() const override {
    return std::nullopt;
  }
  CefRefPtr<CefBrowser> GetBrowser() const override { return nullptr; }
  cef_window_handle_t GetWindowHandle() const override { return nullptr; }
  bool WithWindowlessRendering() const override { return false; }

 private:
  ~RootWindowMac() override;

  // Reports the missing native window and hands the window back.
  void ReportNotBuilt();

  bool closed_ = false;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_ROOT_WINDOW_MAC_H_
