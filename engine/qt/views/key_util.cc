/*
 * Translates key codes, modifier bits and whole key events between Qt and CEF, which uses Windows
 * virtual key codes. Both key code directions first try arithmetic ranges for letters, digits and
 * function keys, then search one shared table, so the order of its rows decides the reverse
 * mapping. ToCefKeyEvent builds on the forward key and modifier conversions. Nothing here keeps
 * state between calls.
 */
#include "qt/views/key_util.h"

#include <QKeyEvent>

namespace cefqt {

namespace {

// One row of a many-to-one mapping: several Qt keys may share a Windows code, but a Qt key has a
// single row.
struct KeyPair {
  int qt_key;
  int windows_key;
};

// Keys whose Windows code is not their character code.
constexpr KeyPair kKeyTable[] = {
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0x12},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    // Shifted digits on a US layout.
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

}  // namespace

int WindowsKeyCodeForQtKey(int qt_key, bool keypad) {
  // The keypad test must come before the plain digit test, since Qt reports the same key value for
  // both: Key_5 gives 0x65 with |keypad| set and 0x35 without.
  if (keypad && qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
    return 0x60 + (qt_key - Qt::Key_0);
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
    return qt_key;  // 'A'..'Z' share their codes.
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
    return qt_key;
  // Relies on F1 to F24 being consecutive in both numberings: F5 gives 0x70 + 4 = 0x74.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
    return 0x70 + (qt_key - Qt::Key_F1);
  for (const KeyPair& pair : kKeyTable) {
    if (pair.qt_key == qt_key)
      return pair.windows_key;
  }
  return 0;
}

int QtKeyForWindowsKeyCode(int key_code) {
  // Digits return here, so the table's shifted-digit rows serve only the forward direction: '1'
  // gives Key_1, not Key_Exclam.
  if ((key_code >= 'A' && key_code <= 'Z') ||
      (key_code >= '0' && key_code <= '9')) {
    return key_code;
  }
  // The keypad origin is lost: 0x65 gives plain Key_5, and a caller that needs the difference must
  // carry the keypad modifier itself.
  if (key_code >= 0x60 && key_code <= 0x69)
    return Qt::Key_0 + (key_code - 0x60);
  if (key_code >= 0x70 && key_code <= 0x87)
    return Qt::Key_F1 + (key_code - 0x70);
  // Row order matters here: Tab stands before Backtab and Return before Enter, so 0x09 gives
  // Key_Tab and 0x0D gives Key_Return.
  for (const KeyPair& pair : kKeyTable) {
    if (pair.windows_key == key_code)
      return pair.qt_key;  // The first entry is the unshifted key.
  }
  return Qt::Key_unknown;
}

uint32_t CefFlagsFromQtModifiers(Qt::KeyboardModifiers modifiers) {
  uint32_t flags = EVENTFLAG_NONE;
  if (modifiers & Qt::ShiftModifier)
    flags |= EVENTFLAG_SHIFT_DOWN;
  if (modifiers & Qt::ControlModifier)
    flags |= EVENTFLAG_COMMAND_DOWN;
  if (modifiers & Qt::AltModifier)
    flags |= EVENTFLAG_ALT_DOWN;
  if (modifiers & Qt::KeypadModifier)
    flags |= EVENTFLAG_IS_KEY_PAD;
  return flags;
}

Qt::KeyboardModifiers QtModifiersFromCefFlags(uint32_t flags) {
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  if (flags & EVENTFLAG_SHIFT_DOWN)
    modifiers |= Qt::ShiftModifier;
  // Wider than the forward direction, which sets only the command flag, so a control flag put
  // through both conversions comes back as command.
  if (flags & (EVENTFLAG_COMMAND_DOWN | EVENTFLAG_CONTROL_DOWN))
    modifiers |= Qt::ControlModifier;
  if (flags & EVENTFLAG_ALT_DOWN)
    modifiers |= Qt::AltModifier;
  if (flags & EVENTFLAG_IS_KEY_PAD)
    modifiers |= Qt::KeypadModifier;
  return modifiers;
}

CefKeyEvent ToCefKeyEvent(const QKeyEvent& event) {
  CefKeyEvent result;
  result.type =
      event.type() == QEvent::KeyRelease ? KEYEVENT_KEYUP : KEYEVENT_RAWKEYDOWN;
  // Qt marks keypad keys through a modifier, not through the key value, so it has to be read
  // before the key code is looked up.
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  result.windows_key_code = WindowsKeyCodeForQtKey(event.key(), keypad);
  result.native_key_code = static_cast<int>(event.nativeScanCode());
  uint32_t flags = CefFlagsFromQtModifiers(event.modifiers());
  // Auto-repeat is a property of the Qt event and not one of its modifiers, so
  // CefFlagsFromQtModifiers cannot supply it.
  if (event.isAutoRepeat())
    flags |= EVENTFLAG_IS_REPEAT;
  result.modifiers = flags;
  QString text = event.text();
  // Keys such as Shift produce no text; reading position 0 would then be out of range, so both
  // character fields keep their defaults.
  if (!text.isEmpty()) {
    result.character = text.at(0).unicode();
    result.unmodified_character = text.at(0).unicode();
  }
  return result;
}

}  // namespace cefqt
