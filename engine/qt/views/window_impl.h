// Top-level windows: a panel whose widget is a top-level QWidget.

#ifndef CEFQT_VIEWS_WINDOW_IMPL_H_
#define CEFQT_VIEWS_WINDOW_IMPL_H_

#include <QPoint>
#include <QPointer>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "include/views/cef_window.h"
#include "qt/views/panel_impl.h"

class QKeyEvent;
class QMenu;
class QMouseEvent;

namespace cefqt {

class OverlayControllerImpl;
class WindowButtons;

class WindowImpl final : public PanelImplT<CefWindow> {
 public:
  static CefRefPtr<WindowImpl> Create(CefRefPtr<CefWindowDelegate> delegate);
  // The window that owns the top-level widget |widget|, if any.
  static WindowImpl* FromWidget(QWidget* widget);

  ~WindowImpl() override;

  // ViewImplBase:
  WindowImpl* AsWindowImpl() override { return this; }
  CefSize CalculateMinimumSize() override;
  void LayoutChildren() override;
  void ApplyBackgroundColor() override;

  // CefPanel:
  CefRefPtr<CefWindow> AsWindow() override { return this; }

  // CefView (a window's bounds are in screen coordinates):
  void SetVisible(bool visible) override;
  bool IsVisible() override;
  bool IsDrawn() override { return IsVisible(); }
  void RequestFocus() override;

  // CefWindow:
  void Show() override;
  void ShowAsBrowserModalDialog(
      CefRefPtr<CefBrowserView> browser_view) override;
  void Hide() override;
  void CenterWindow(const CefSize& size) override;
  void Close() override;
  bool IsClosed() override { return closed_; }
  void Activate() override;
  void Deactivate() override;
  bool IsActive() override;
  void BringToTop() override;
  void SetAlwaysOnTop(bool on_top) override;
  bool IsAlwaysOnTop() override;
  void Maximize() override;
  void Minimize() override;
  void Restore() override;
  void SetFullscreen(bool fullscreen) override;
  bool IsMaximized() override;
  bool IsMinimized() override;
  bool IsFullscreen() override;
  CefRefPtr<CefView> GetFocusedView() override;
  void SetTitle(const CefString& title) override;
  CefString GetTitle() override;
  void SetWindowIcon(CefRefPtr<CefImage> image) override;
  CefRefPtr<CefImage> GetWindowIcon() override { return window_icon_; }
  void SetWindowAppIcon(CefRefPtr<CefImage> image) override;
  CefRefPtr<CefImage> GetWindowAppIcon() override { return app_icon_; }
  CefRefPtr<CefOverlayController> AddOverlayView(
      CefRefPtr<CefView> view,
      cef_docking_mode_t docking_mode,
      bool can_activate) override;
  void ShowMenu(CefRefPtr<CefMenuModel> menu_model,
                const CefPoint& screen_point,
                cef_menu_anchor_position_t anchor_position) override;
  void CancelMenu() override;
  CefRefPtr<CefDisplay> GetDisplay() override;
  CefRect GetClientAreaBoundsInScreen() override;
  void SetDraggableRegions(
      const std::vector<CefDraggableRegion>& regions) override;
  cef_window_handle_t GetWindowHandle() override;
  void SendKeyPress(int key_code, uint32_t event_flags) override;
  void SendMouseMove(int screen_x, int screen_y) override;
  void SendMouseEvents(cef_mouse_button_type_t button,
                       bool mouse_down,
                       bool mouse_up) override;
  void SetAccelerator(int command_id,
                      int key_code,
                      bool shift_pressed,
                      bool ctrl_pressed,
                      bool alt_pressed,
                      bool high_priority) override;
  void RemoveAccelerator(int command_id) override;
  void RemoveAllAccelerators() override;
  void SetThemeColor(int color_id, cef_color_t color) override;
  void ThemeChanged() override;
  cef_runtime_style_t GetRuntimeStyle() override { return runtime_style_; }

  // Engine side.
  CefRect WindowBounds();
  void SetWindowBounds(const CefRect& bounds);
  bool ThemeColor(int color_id, cef_color_t* color) const;
  // Where a key is in its journey. Keys for a page pass the window twice:
  // before the page (high-priority accelerators) and, when the page left
  // them unhandled, after it (the delegate's OnKeyEvent, then the other
  // accelerators). Keys for other views are handled in one go.
  enum class KeyStage { kAll, kBeforePage, kAfterPage };
  // A key reached a widget of this window; true consumes it.
  bool HandleKeyEvent(QKeyEvent* event,
                      KeyStage stage = KeyStage::kAll,
                      bool prefer_accelerators = false);
  // A left press at |window_point| of a frameless window; true when it
  // started a window move (draggable region) or resize (window edge).
  // Mouse events on the window's own widgets (frameless windows): a press
  // on an edge resizes; a press and a move in a drag region moves the
  // window, a double click there zooms it or gives it back. True when the
  // event was used.
  bool HandleMousePress(const QPoint& window_point);
  bool HandleMouseDrag(const QPoint& window_point);
  bool HandleMouseRelease();
  bool HandleDoubleClick(const QPoint& window_point);
  // The edges a press at |window_point| would resize; none for windows
  // with a frame, fixed-size, maximised or fullscreen windows.
  Qt::Edges ResizeEdgesAt(const QPoint& window_point) const;
  void UpdateResizeCursor(const QPoint& window_point);
  void ClearResizeCursor();
  bool IsInDraggableRegion(const QPoint& window_point) const;
  bool frameless() const { return frameless_; }
  // Called by the widget.
  void OnCloseRequested();
  void OnBoundsChanged();
  void OnStateChanged();
  void OnActivationChanged();
  // The window was shown or activated and the desktop has not made it the
  // active window yet (a window manager does so later; one that refuses
  // leaves it inactive, and after a while it is no longer taken to be on
  // its way).
  bool ActivationPending() const;
  // The user went to another window before the desktop made this one the
  // active window: it is no longer taken to be on its way.
  void ForgetActivationAsked() { activation_asked_.reset(); }
  // The desktop's theme changed: the delegate re-colours, then every view.
  void OnSystemThemeChanged();
  void OnOverlayDestroyed(OverlayControllerImpl* overlay);
  void PositionOverlays();
  // Ends the window: used once closing was allowed.
  void Destroy();
  // A browser view joined the window. The window's own browser view is the
  // first to join of those made before the window (a window is made for
  // its browser view; tabs and panels come after it): its page closing
  // closes the window, while any other browser view's page closing ends
  // only its browser.
  void NoteBrowserViewAdded(int browser_view_serial);
  bool IsOwnBrowserView(int browser_view_serial) const {
    return own_browser_view_serial_ == browser_view_serial;
  }

 private:
  // The window's own widget at the screen point |global|, if any.
  QWidget* WidgetAt(const QPoint& global) const;
  // Show() or Activate() asked the desktop to make the window active.
  void NoteActivationAsked();
  // Asks the desktop to make the window active, at once when it is on the
  // screen, else once it is there and only if it is still taken to be on
  // its way: the toolkit would ask when the display maps it, whatever
  // happened meanwhile, and the window took the focus from the window the
  // user had gone back to.
  void ActivateOnceMapped();
  explicit WindowImpl(CefRefPtr<CefWindowDelegate> delegate);
  void Initialize();
  bool TryClose();
  void ApplyIcons();
  // The delegate's current title-bar height, or none.
  void ReadTitlebarHeight();
  void PositionWindowButtons();
  void FinishFullscreenTransition();
  // Asks Qt (and the window manager) for full screen or the state before it.
  void ApplyFullscreenState(bool fullscreen);
  int MatchAccelerator(const CefKeyEvent& event, bool high_priority) const;

  struct Accelerator {
    int key_code = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool high_priority = false;
  };

  CefRefPtr<CefWindowDelegate> window_delegate_;
  cef_runtime_style_t runtime_style_ = CEF_RUNTIME_STYLE_CHROME;
  bool frameless_ = false;
  bool with_standard_buttons_ = true;
  float titlebar_height_ = 0;
  bool can_resize_ = true;
  bool can_maximize_ = true;
  // A left press in a drag region that may still become a move.
  bool move_pending_ = false;
  QPoint move_press_point_;
  bool can_minimize_ = true;
  CefRect initial_bounds_;
  cef_show_state_t initial_show_state_ = CEF_SHOW_STATE_NORMAL;
  bool shown_once_ = false;
  bool closing_ = false;
  bool closed_ = false;
  // The serial of the window's own browser view, 0 until one joined, and
  // the last serial given before the window was made.
  int own_browser_view_serial_ = 0;
  const int last_browser_view_serial_before_;
  bool destroy_posted_ = false;
  bool fullscreen_ = false;
  // Full screen was asked of the window manager and it has not yet reported
  // it: the states it reports on the way may have neither bit.
  bool awaiting_fullscreen_ = false;
  // Set while this window changes its own state (Qt reports it at once).
  bool applying_state_ = false;
  // Leaving full screen returns to the maximised state it was entered from.
  bool maximized_before_fullscreen_ = false;
  bool active_ = false;
  // When Show() or Activate() last asked for the window to become active.
  std::optional<std::chrono::steady_clock::time_point> activation_asked_;
  // Waits for the window to be on the screen to ask for its activation.
  QPointer<QObject> activation_watcher_;
  bool resize_cursor_set_ = false;
  CefRect last_reported_bounds_;
  CefRefPtr<CefImage> window_icon_;
  CefRefPtr<CefImage> app_icon_;
  std::map<int, Accelerator> accelerators_;
  std::map<int, cef_color_t> theme_colors_;
  std::vector<CefRefPtr<OverlayControllerImpl>> overlays_;
  std::vector<CefDraggableRegion> draggable_regions_;
  QPointer<QMenu> active_menu_;
  QPointer<WindowButtons> window_buttons_;
  CefRefPtr<CefWindow> parent_window_;

  IMPLEMENT_REFCOUNTING(WindowImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_WINDOW_IMPL_H_
