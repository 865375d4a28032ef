#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_KEYS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_KEYS_H_

#include "include/views/cef_button.h"
#include "include/views/cef_menu_button.h"
#include "include/views/cef_textfield.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/views_overlay_browser.h"

namespace client {

// The window's keys: its accelerators, the keys the window sees before the
// page, the address field's Return and Escape, Alt to the menu button and
// back, and the native toolbar's buttons. The window stays the delegate CEF
// calls and hands these over. Owned by the window; UI thread.
class ViewsWindowKeys {
 public:
  // What the keys need of their window.
  class Host {
   public:
    // Null until the window is created and after it is gone.
    virtual CefRefPtr<CefWindow> GetWindow() const = 0;
    // A dialog or DevTools window closes on its own keys.
    virtual WindowType GetWindowType() const = 0;
    // A window with controls runs the window's key commands.
    virtual bool HasControls() const = 0;
    virtual bool IsTabsEnabled() const = 0;
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    // Views that see keys before the window; each may be null.
    virtual CefRefPtr<PennyloomOmnibar> GetNativeOmnibar() const = 0;
    virtual CefRefPtr<ViewsOverlayBrowser> GetOverlayBrowser() const = 0;
    // The button Alt moves the focus to; may be null.
    virtual CefRefPtr<CefMenuButton> GetMenuButton() const = 0;
    virtual CefRefPtr<CefBrowser> GetActiveBrowser() = 0;
    // Hands the keys to the active page.
    virtual void RequestBrowserFocus() = 0;

    // The commands the keys run.
    virtual bool ExecuteKeyCommand(int command_id) = 0;
    virtual void SelectNeighbourTab(int step) = 0;
    // The user asked to quit.
    virtual void RequestExit() = 0;

   protected:
    virtual ~Host() = default;
  };

  explicit ViewsWindowKeys(Host& host);
  ViewsWindowKeys(const ViewsWindowKeys&) = delete;
  ViewsWindowKeys& operator=(const ViewsWindowKeys&) = delete;

  // Registers the window accelerators of the command table.
  void AddAccelerators();
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id);
  // Whether a held key's repeats run the accelerator |command_id| again.
  bool IsAcceleratorRepeatable(int command_id) const;
  bool OnWindowKeyEvent(const CefKeyEvent& event);
  // The window's key commands, for a page that lets them act before it.
  bool RunWindowKeyBeforePage(const CefKeyEvent& event);
  // The same before the omnibar's page, which has Escape first.
  bool RunWindowKeyBeforeOmnibar(const CefKeyEvent& event);
  bool OnAddressKeyEvent(CefRefPtr<CefTextfield> textfield,
                         const CefKeyEvent& event);
  void OnButtonPressed(CefRefPtr<CefButton> button);
  // A view of the window took the focus.
  void OnFocus(int view_id);

 private:
  // Runs the window key command |command_id| for |event|; true when the
  // key is taken.
  bool RunKeyCommand(int command_id, const CefKeyEvent& event);
  // Alt moves the focus to the menu button and back.
  void ToggleMenuFocus();
  void SetMenuFocusable(bool focusable);

  Host& host_;
  // Focus bookkeeping for the Alt key.
  bool menu_has_focus_ = false;
  int last_focused_view_ = 0;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_KEYS_H_
