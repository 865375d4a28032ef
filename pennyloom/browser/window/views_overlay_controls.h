#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_OVERLAY_CONTROLS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_OVERLAY_CONTROLS_H_

#include <vector>

#include "include/internal/cef_types_wrappers.h"
#include "include/views/cef_button_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_menu_button.h"
#include "include/views/cef_overlay_controller.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_panel_delegate.h"
#include "include/views/cef_window.h"

namespace client {

// The floating controls of a window without frame and without its own
// controls: a menu button, a location bar and, when the window has no
// standard window buttons, a panel of minimise, maximise and close buttons,
// each drawn over the window's content. UI thread only.
class ViewsOverlayControls : public CefButtonDelegate, public CefPanelDelegate {
 public:
  // A window button's view id is its command.
  enum class Command {
    kMinimize = 1,
    kMaximize,
    kClose,
  };

  ViewsOverlayControls(bool with_window_buttons, bool use_bottom_controls);

  void Initialize(CefRefPtr<CefWindow> window,
                  CefRefPtr<CefMenuButton> menu_button,
                  CefRefPtr<CefView> location_bar,
                  bool is_chrome_toolbar);
  void Destroy();

  // Lays the location bar out for the window's width and refreshes the
  // maximise button.
  void UpdateControls();
  // Adds one non-draggable region per visible overlay.
  void UpdateDraggableRegions(std::vector<CefDraggableRegion>& window_regions);

  static const char* GetLabel(Command command, bool maximized);

  CefRefPtr<CefOverlayController> location_controller() const {
    return location_controller_;
  }
  CefRefPtr<CefOverlayController> menu_controller() const {
    return menu_controller_;
  }
  CefRefPtr<CefOverlayController> panel_controller() const {
    return panel_controller_;
  }
  CefRefPtr<CefPanel> panel() const { return panel_; }

  // CefButtonDelegate:
  void OnButtonPressed(CefRefPtr<CefButton> button) override;
  // CefViewDelegate:
  void OnThemeChanged(CefRefPtr<CefView> view) override;

 private:
  CefRefPtr<CefLabelButton> CreateButton(Command command);
  void MaybeUpdateMaximizeButton();

  CefRefPtr<CefWindow> window_;
  bool window_maximized_ = false;
  CefRefPtr<CefPanel> panel_;
  CefRefPtr<CefOverlayController> panel_controller_;
  const bool with_window_buttons_;
  const bool use_bottom_controls_;
  CefRefPtr<CefView> location_bar_;
  bool location_bar_is_chrome_toolbar_ = false;
  CefRefPtr<CefOverlayController> location_controller_;
  CefRefPtr<CefOverlayController> menu_controller_;

  IMPLEMENT_REFCOUNTING(ViewsOverlayControls);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_OVERLAY_CONTROLS_H_
