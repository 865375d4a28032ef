#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_KEYS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_KEYS_H_

#include "include/views/cef_button.h"
#include "include/views/cef_textfield.h"
#include "include/views/cef_window.h"

namespace client {

class ViewsWindow;

// The window's keys: its accelerators, the keys the window sees before the
// page, the address field's Return and Escape, Alt to the menu button and
// back, and the native toolbar's buttons. The window stays the delegate CEF
// calls and hands these over. Owned by the window; UI thread.
class ViewsWindowKeys {
 public:
  explicit ViewsWindowKeys(ViewsWindow& owner);
  ViewsWindowKeys(const ViewsWindowKeys&) = delete;
  ViewsWindowKeys& operator=(const ViewsWindowKeys&) = delete;

  // Registers the window accelerators of the command table.
  void AddAccelerators();
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id);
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
  // Alt moves the focus to the menu button and back.
  void ToggleMenuFocus();
  void SetMenuFocusable(bool focusable);

  ViewsWindow& owner_;
  // Focus bookkeeping for the Alt key.
  bool menu_has_focus_ = false;
  int last_focused_view_ = 0;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_KEYS_H_
