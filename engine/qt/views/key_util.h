// Conversion between Qt key events and CEF key events. Ctrl plays the
// Command key: it is reported as EVENTFLAG_COMMAND_DOWN, not as control.

#ifndef CEFQT_VIEWS_KEY_UTIL_H_
#define CEFQT_VIEWS_KEY_UTIL_H_

#include <Qt>

#include "include/cef_base.h"

class QKeyEvent;

namespace cefqt {

// Windows virtual key code of a Qt key (US layout for shifted symbols);
// 0 when there is none.
int WindowsKeyCodeForQtKey(int qt_key, bool keypad);
// The Qt key for a Windows key code; Qt::Key_unknown when there is none.
int QtKeyForWindowsKeyCode(int key_code);

uint32_t CefFlagsFromQtModifiers(Qt::KeyboardModifiers modifiers);
// Both the command and the control flag map to Ctrl.
Qt::KeyboardModifiers QtModifiersFromCefFlags(uint32_t flags);

// A raw key down for a press, a key up for a release.
CefKeyEvent ToCefKeyEvent(const QKeyEvent& event);

}  // namespace cefqt

#endif  // CEFQT_VIEWS_KEY_UTIL_H_
