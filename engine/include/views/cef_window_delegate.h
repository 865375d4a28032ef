// Delegate of a top-level window: creation, closing, frame and keys.

#ifndef CEF_INCLUDE_VIEWS_CEF_WINDOW_DELEGATE_H_
#define CEF_INCLUDE_VIEWS_CEF_WINDOW_DELEGATE_H_

#include "include/views/cef_panel_delegate.h"
#include "include/views/cef_views_types.h"

class CefWindow;

// Called on the UI thread. The questions are asked while the window is
// being created, in this order: GetWindowRuntimeStyle, GetParentWindow,
// IsWindowModalDialog (with a parent), IsFrameless, WithStandardWindowButtons,
// GetTitlebarHeight, CanResize, CanMaximize, CanMinimize, AcceptsFirstMouse,
// GetLinuxWindowProperties, GetInitialBounds, GetInitialShowState; then
// OnWindowCreated.
class CefWindowDelegate : public CefPanelDelegate {
 public:
  virtual void OnWindowCreated(CefRefPtr<CefWindow> window) {}
  // The window is closing; it is destroyed next.
  virtual void OnWindowClosing(CefRefPtr<CefWindow> window) {}
  // Release every reference to |window| and its views here.
  virtual void OnWindowDestroyed(CefRefPtr<CefWindow> window) {}

  virtual void OnWindowActivationChanged(CefRefPtr<CefWindow> window,
                                         bool active) {}
  // |new_bounds| are in screen coordinates.
  virtual void OnWindowBoundsChanged(CefRefPtr<CefWindow> window,
                                     const CefRect& new_bounds) {}
  // Called when a fullscreen change starts (|is_completed| false) and when
  // it has finished (true).
  virtual void OnWindowFullscreenTransition(CefRefPtr<CefWindow> window,
                                            bool is_completed) {}

  // The parent of a child window, or null for a top-level one.
  virtual CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> window,
                                               bool* is_menu,
                                               bool* can_activate_menu);
  // True for a child window that is modal to its parent.
  virtual bool IsWindowModalDialog(CefRefPtr<CefWindow> window) {
    return false;
  }

  // Screen bounds to open at; empty means centred at the preferred size.
  virtual CefRect GetInitialBounds(CefRefPtr<CefWindow> window) {
    return CefRect();
  }
  virtual cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> window) {
    return CEF_SHOW_STATE_NORMAL;
  }

  // A frameless window has no title bar; it draws its own window buttons
  // when WithStandardWindowButtons answers true and moves by its draggable
  // regions.
  virtual bool IsFrameless(CefRefPtr<CefWindow> window) { return false; }
  virtual bool WithStandardWindowButtons(CefRefPtr<CefWindow> window);
  // Height of the area that holds the window buttons of a frameless window.
  virtual bool GetTitlebarHeight(CefRefPtr<CefWindow> window,
                                 float* titlebar_height) {
    return false;
  }
  virtual cef_state_t AcceptsFirstMouse(CefRefPtr<CefWindow> window) {
    return STATE_DEFAULT;
  }

  virtual bool CanResize(CefRefPtr<CefWindow> window) { return true; }
  virtual bool CanMaximize(CefRefPtr<CefWindow> window) { return true; }
  virtual bool CanMinimize(CefRefPtr<CefWindow> window) { return true; }
  // Asked before the window closes; false keeps it open.
  virtual bool CanClose(CefRefPtr<CefWindow> window) { return true; }

  // The accelerator |command_id| was pressed; return true when handled.
  virtual bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id) {
    return false;
  }
  // This engine's own addition: whether the auto-repeats of a held key run
  // the accelerator |command_id| again. The repeats of one that does not
  // repeat are taken where its press acts, and reach no one.
  virtual bool IsAcceleratorRepeatable(CefRefPtr<CefWindow> window,
                                       int command_id) {
    return true;
  }
  // A key event reached the window; return true to consume it.
  virtual bool OnKeyEvent(CefRefPtr<CefWindow> window,
                          const CefKeyEvent& event) {
    return false;
  }

  virtual void OnThemeColorsChanged(CefRefPtr<CefWindow> window,
                                    bool chrome_theme) {}
  virtual cef_runtime_style_t GetWindowRuntimeStyle() {
    return CEF_RUNTIME_STYLE_DEFAULT;
  }

  // Window class and role for the window manager; return true when set.
  virtual bool GetLinuxWindowProperties(CefRefPtr<CefWindow> window,
                                        CefLinuxWindowProperties& properties) {
    return false;
  }
};

#endif  // CEF_INCLUDE_VIEWS_CEF_WINDOW_DELEGATE_H_
