#ifndef CEF_INCLUDE_CEF_KEYBOARD_HANDLER_H_
#define CEF_INCLUDE_CEF_KEYBOARD_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"

// Keyboard events of a browser; UI thread. Ctrl is reported as
// EVENTFLAG_COMMAND_DOWN (it plays the Command key on this platform).
class CefKeyboardHandler : public virtual CefBaseRefCounted {
 public:
  // Before the page sees the key. Return true when the event was handled; set
  // is_keyboard_shortcut when it would be one and is left to OnKeyEvent.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                             const CefKeyEvent& event,
                             CefEventHandle os_event,
                             bool* is_keyboard_shortcut) {
    return false;
  }
  // After the page did not handle the key.
  virtual bool OnKeyEvent(CefRefPtr<CefBrowser> browser,
                          const CefKeyEvent& event,
                          CefEventHandle os_event) {
    return false;
  }
};

#endif  // CEF_INCLUDE_CEF_KEYBOARD_HANDLER_H_
