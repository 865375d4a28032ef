// Delegate of a menu button.

#ifndef CEF_INCLUDE_VIEWS_CEF_MENU_BUTTON_DELEGATE_H_
#define CEF_INCLUDE_VIEWS_CEF_MENU_BUTTON_DELEGATE_H_

#include "include/views/cef_button_delegate.h"

class CefMenuButton;

// Keeps a menu button drawn as pressed while a reference to it exists.
class CefMenuButtonPressedLock : public virtual CefBaseRefCounted {};

class CefMenuButtonDelegate : public CefButtonDelegate {
 public:
  // |menu_button| was pressed at |screen_point|; show its menu from here.
  // The button stays pressed while |button_pressed_lock| is held.
  virtual void OnMenuButtonPressed(
      CefRefPtr<CefMenuButton> menu_button,
      const CefPoint& screen_point,
      CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_MENU_BUTTON_DELEGATE_H_
