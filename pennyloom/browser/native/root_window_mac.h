#ifndef PENNYLOOM_BROWSER_NATIVE_ROOT_WINDOW_MAC_H_
#define PENNYLOOM_BROWSER_NATIVE_ROOT_WINDOW_MAC_H_

#include <memory>
#include <string>

#include "pennyloom/browser/native/browser_window.h"
#include "pennyloom/browser/osr/osr_renderer_settings.h"
#include "pennyloom/browser/window/root_window.h"

namespace client {

class RootWindowMacImpl;

// The native root window, chosen with "use-native" or windowless rendering:
// a plain window with an optional toolbar above a single browser.
class RootWindowMac : public RootWindow, public BrowserWindow::Delegate {
 public:
  explicit RootWindowMac(bool use_alloy_style);

  BrowserWindow* browser_window() const;
  RootWindow::Delegate* delegate() const;
  const OsrRendererSettings* osr_settings() const;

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
  void Show(ShowMode mode) override;
  void Hide() override;
  void SetBounds(int x,
                 int y,
                 size_t width,
                 size_t height,
                 bool content_bounds) override;
  bool DefaultToContentBounds() const override;
  void Close(bool force) override;
  void SetDeviceScaleFactor(float device_scale_factor) override;
  std::optional<float> GetDeviceScaleFactor() const override;
  CefRefPtr<CefBrowser> GetBrowser() const override;
  cef_window_handle_t GetWindowHandle() const override;
  std::optional<CefRect> GetScreenBounds() const override;
  bool WithWindowlessRendering() const override;

  // BrowserWindow::Delegate:
  bool UseAlloyStyle() const override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserWindowDestroyed() override;
  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnContentsBounds(const CefRect& new_bounds) override;
  void OnSetLoadingState(bool isLoading,
                         bool canGoBack,
                         bool canGoForward) override;
  void OnSetDraggableRegions(
      const std::vector<CefDraggableRegion>& regions) override;

  // The native window has closed.
  void OnNativeWindowClosed();

 private:
  friend class RootWindowMacImpl;
  ~RootWindowMac() override;

  scoped_refptr<RootWindowMacImpl> impl_;
};

// Cocoa geometry: rectangles with the origin at the bottom left of the
// display. Display bounds and work areas are in top-left logical
// coordinates, as displays report them.

// Keeps |frame| (Cocoa coordinates) inside the work area: cut to its size,
// then moved inside it.
CefRect ClampNSBoundsToWorkArea(const CefRect& frame,
                                const CefRect& display_bounds,
                                const CefRect& work_area);

struct NSBounds {
  CefRect frame;
  CefRect content;
};

// The frame and content rectangles (Cocoa coordinates) of a window asked to
// take |dip_bounds| (top-left logical coordinates; a content rectangle when
// |input_content_bounds|) on the given display. |title_bar_height| is what
// the window's frame adds above its content; |add_controls| makes room for
// the toolbar.
NSBounds GetNSBoundsInDisplay(const CefRect& dip_bounds,
                              bool input_content_bounds,
                              bool add_controls,
                              int title_bar_height,
                              const CefRect& display_bounds,
                              const CefRect& work_area);

// The same on the display that best matches |dip_bounds|.
NSBounds GetNSBoundsInDisplay(const CefRect& dip_bounds,
                              bool input_content_bounds,
                              bool add_controls);

// The address to load for text typed into the address field: "http://" is
// put before an address without a scheme.
std::string AddressFieldURL(const std::string& text);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_NATIVE_ROOT_WINDOW_MAC_H_
