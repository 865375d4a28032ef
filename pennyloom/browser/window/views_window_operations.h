#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OPERATIONS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OPERATIONS_H_

#include <optional>

#include "include/cef_client.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/views_overlay_browser.h"

namespace client {

class ViewsWindow;

// What the root window asks of its window (show, hide, bounds, fullscreen,
// the state to remember for the next start), the focus hand-offs between
// the window's browsers and its toolbar, and the windows of popup browser
// views. Owned by the window; UI thread.
class ViewsWindowOperations {
 public:
  // What the operations need of their window.
  class Host {
   public:
    // Null until the window is created and after it is gone.
    virtual CefRefPtr<CefWindow> GetWindow() const = 0;
    // A dialog that is not window-modal shows over its parent's browser.
    virtual WindowType GetWindowType() const = 0;
    virtual bool UsesWindowModalDialog() const = 0;
    virtual CefRefPtr<CefWindow> GetDialogParent() = 0;
    // Only an Alloy-style window takes page fullscreen from its owner.
    virtual bool UsesAlloyStyle() const = 0;

    // The title-bar height the window reports, kept by the window.
    virtual std::optional<float> GetDefaultTitlebarHeight() const = 0;
    virtual void SetTitlebarHeightOverride(
        const std::optional<float>& height) = 0;
    // Forces the window to lay out again, with the new height.
    virtual void NudgeWindow() = 0;

    // What is remembered for the next start; the window keeps the bounds
    // it had last while neither minimized, maximized nor fullscreen.
    virtual bool SupportsWindowRestore() const = 0;
    virtual std::optional<CefRect> GetLastNormalBounds() const = 0;

    // The views the focus is handed between; each may be null.
    virtual bool HasChromeToolbar() const = 0;
    virtual CefRefPtr<CefView> GetToolbar() const = 0;
    virtual CefRefPtr<CefView> GetLocationBar() const = 0;
    virtual CefRefPtr<ViewsOverlayBrowser> GetOverlayBrowser() const = 0;
    virtual CefRefPtr<CefBrowserView> GetBrowserView() const = 0;
    virtual bool IsTabsEnabled() const = 0;
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    virtual CefRefPtr<CefBrowser> GetActiveBrowser() = 0;

    // A popup's window, made by the window (only it makes windows) when its
    // owner takes the popup; else null.
    virtual CefRefPtr<CefBrowserViewDelegate> MakePopupWindow(
        CefRefPtr<CefClient> client,
        bool is_devtools) = 0;
    // A popup never gets the window of its opener.
    virtual bool IsThisWindow(const ViewsWindow* window) const = 0;

   protected:
    virtual ~Host() = default;
  };

  explicit ViewsWindowOperations(Host& host);
  ViewsWindowOperations(const ViewsWindowOperations&) = delete;
  ViewsWindowOperations& operator=(const ViewsWindowOperations&) = delete;

  void Show();
  void Hide();
  void Minimize();
  void Maximize();
  void SetBounds(const CefRect& bounds);
  void SetBrowserSize(const CefSize& size,
                      bool has_position,
                      const CefPoint& position);
  void SetFullscreen(bool fullscreen);
  void SetAlwaysOnTop(bool on_top);
  void SetTitlebarHeight(const std::optional<float>& height);
  bool GetWindowRestorePreferences(cef_show_state_t& show_state,
                                   std::optional<CefRect>& bounds);
  bool OnSetFocus(cef_focus_source_t source);
  void TakeFocus(bool next);
  void RequestBrowserFocus();
  void MaybeRequestBrowserFocus();

  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefClient> client,
      bool is_devtools);
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> popup_browser_view);

 private:
  Host& host_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OPERATIONS_H_
