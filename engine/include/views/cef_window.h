// A top-level window.

#ifndef CEF_INCLUDE_VIEWS_CEF_WINDOW_H_
#define CEF_INCLUDE_VIEWS_CEF_WINDOW_H_

#include <vector>

#include "include/cef_image.h"
#include "include/cef_menu_model.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_display.h"
#include "include/views/cef_overlay_controller.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_window_delegate.h"

// Methods must be called on the UI thread. Bounds are in screen
// coordinates. Ctrl plays the Command key here: accelerators registered with
// |ctrl_pressed| bind to Ctrl, and key events report Ctrl as
// EVENTFLAG_COMMAND_DOWN.
class CefWindow : public CefPanel {
 public:
  // Creates a window; the delegate's OnWindowCreated runs before this
  // returns. The window is shown by Show() (or by the delegate).
  static CefRefPtr<CefWindow> CreateTopLevelWindow(
      CefRefPtr<CefWindowDelegate> delegate);

  virtual void Show() = 0;
  // Shows the window as a dialog modal to the window of |browser_view|.
  virtual void ShowAsBrowserModalDialog(
      CefRefPtr<CefBrowserView> browser_view) = 0;
  virtual void Hide() = 0;
  // Sizes the window to |size| and centres it on its display.
  virtual void CenterWindow(const CefSize& size) = 0;
  // Asks the delegate's CanClose, then closes and destroys the window.
  virtual void Close() = 0;
  virtual bool IsClosed() = 0;

  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual bool IsActive() = 0;
  virtual void BringToTop() = 0;
  virtual void SetAlwaysOnTop(bool on_top) = 0;
  virtual bool IsAlwaysOnTop() = 0;

  virtual void Maximize() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual bool IsMaximized() = 0;
  virtual bool IsMinimized() = 0;
  virtual bool IsFullscreen() = 0;

  virtual CefRefPtr<CefView> GetFocusedView() = 0;

  virtual void SetTitle(const CefString& title) = 0;
  virtual CefString GetTitle() = 0;
  // Title bar icon (16 DIP square) and task switcher icon (larger).
  virtual void SetWindowIcon(CefRefPtr<CefImage> image) = 0;
  virtual CefRefPtr<CefImage> GetWindowIcon() = 0;
  virtual void SetWindowAppIcon(CefRefPtr<CefImage> image) = 0;
  virtual CefRefPtr<CefImage> GetWindowAppIcon() = 0;

  // Shows |view| over the window's contents. |can_activate| lets it take
  // keyboard focus.
  virtual CefRefPtr<CefOverlayController> AddOverlayView(
      CefRefPtr<CefView> view,
      cef_docking_mode_t docking_mode,
      bool can_activate) = 0;

  // Shows |menu_model| at |screen_point|; returns once the menu has closed.
  virtual void ShowMenu(CefRefPtr<CefMenuModel> menu_model,
                        const CefPoint& screen_point,
                        cef_menu_anchor_position_t anchor_position) = 0;
  virtual void CancelMenu() = 0;

  virtual CefRefPtr<CefDisplay> GetDisplay() = 0;
  virtual CefRect GetClientAreaBoundsInScreen() = 0;

  // Regions in window coordinates by which a frameless window is moved;
  // non-draggable regions cut holes in draggable ones.
  virtual void SetDraggableRegions(
      const std::vector<CefDraggableRegion>& regions) = 0;

  virtual cef_window_handle_t GetWindowHandle() = 0;

  // Simulated input for tests. |key_code| is a Windows key code.
  virtual void SendKeyPress(int key_code, uint32_t event_flags) = 0;
  virtual void SendMouseMove(int screen_x, int screen_y) = 0;
  virtual void SendMouseEvents(cef_mouse_button_type_t button,
                               bool mouse_down,
                               bool mouse_up) = 0;

  // Registers |command_id| for the key; the delegate's OnAccelerator gets
  // it. High-priority accelerators act before the focused view sees the
  // key.
  virtual void SetAccelerator(int command_id,
                              int key_code,
                              bool shift_pressed,
                              bool ctrl_pressed,
                              bool alt_pressed,
                              bool high_priority) = 0;
  virtual void RemoveAccelerator(int command_id) = 0;
  virtual void RemoveAllAccelerators() = 0;

  virtual void SetThemeColor(int color_id, cef_color_t color) = 0;
  // Re-applies the theme: OnThemeChanged reaches every view of the window.
  virtual void ThemeChanged() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_WINDOW_H_
