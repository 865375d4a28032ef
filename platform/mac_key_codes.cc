/*
 * Translates between Qt key values and Mac virtual key codes, in both directions, through one
 * constant table scanned from the top. Going to a Mac code, a shifted symbol is first folded onto
 * its unshifted key, then matched together with the keypad flag, and then by key alone. Going
 * back, the first row with the code wins, so row order matters wherever two rows share a code. The
 * functions keep no state, and a round trip can change the key: Backtab gives 0x30, which comes
 * back as Tab.
 */
#include "platform/mac_key_codes.h"

#include <Qt>

namespace platform {

namespace {

// One row of the table. The pair of key and keypad flag is unique, but a Mac code may repeat:
// 0x30, 0x4C and 0x72 each have two rows, and the upper one answers the reverse lookup.
struct KeyCode {
  int qt_key;
  // Tells apart keys that Qt gives the same value: Key_1 is 0x12 in the main block and 0x53 on the
  // keypad.
  bool keypad;
  int mac_code;
};

// Ctrl plays the Command key on this platform, and the Meta key Control.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_A, false, 0x00},
    {Qt::Key_S, false, 0x01},
    {Qt::Key_D, false, 0x02},
    {Qt::Key_F, false, 0x03},
    {Qt::Key_H, false, 0x04},
    {Qt::Key_G, false, 0x05},
    {Qt::Key_Z, false, 0x06},
    {Qt::Key_X, false, 0x07},
    {Qt::Key_C, false, 0x08},
    {Qt::Key_V, false, 0x09},
    {Qt::Key_B, false, 0x0B},
    {Qt::Key_Q, false, 0x0C},
    {Qt::Key_W, false, 0x0D},
    {Qt::Key_E, false, 0x0E},
    {Qt::Key_R, false, 0x0F},
    {Qt::Key_Y, false, 0x10},
    {Qt::Key_T, false, 0x11},
    {Qt::Key_1, false, 0x12},
    {Qt::Key_2, false, 0x13},
    {Qt::Key_3, false, 0x14},
    {Qt::Key_4, false, 0x15},
    {Qt::Key_6, false, 0x16},
    {Qt::Key_5, false, 0x17},
    {Qt::Key_Equal, false, 0x18},
    {Qt::Key_9, false, 0x19},
    {Qt::Key_7, false, 0x1A},
    {Qt::Key_Minus, false, 0x1B},
    {Qt::Key_8, false, 0x1C},
    {Qt::Key_0, false, 0x1D},
    {Qt::Key_BracketRight, false, 0x1E},
    {Qt::Key_O, false, 0x1F},
    {Qt::Key_U, false, 0x20},
    {Qt::Key_BracketLeft, false, 0x21},
    {Qt::Key_I, false, 0x22},
    {Qt::Key_P, false, 0x23},
    {Qt::Key_Return, false, 0x24},
    {Qt::Key_L, false, 0x25},
    {Qt::Key_J, false, 0x26},
    {Qt::Key_Apostrophe, false, 0x27},
    {Qt::Key_K, false, 0x28},
    {Qt::Key_Semicolon, false, 0x29},
    {Qt::Key_Backslash, false, 0x2A},
    {Qt::Key_Comma, false, 0x2B},
    {Qt::Key_Slash, false, 0x2C},
    {Qt::Key_N, false, 0x2D},
    {Qt::Key_M, false, 0x2E},
    {Qt::Key_Period, false, 0x2F},
    {Qt::Key_Tab, false, 0x30},
    {Qt::Key_Backtab, false, 0x30},
    {Qt::Key_Space, false, 0x31},
    {Qt::Key_QuoteLeft, false, 0x32},
    {Qt::Key_Backspace, false, 0x33},
    {Qt::Key_Escape, false, 0x35},
    {Qt::Key_Control, false, 0x37},
    {Qt::Key_Shift, false, 0x38},
    {Qt::Key_CapsLock, false, 0x39},
    {Qt::Key_Alt, false, 0x3A},
    {Qt::Key_Meta, false, 0x3B},
    {Qt::Key_AltGr, false, 0x3D},
    {Qt::Key_F17, false, 0x40},
    {Qt::Key_Period, true, 0x41},
    {Qt::Key_Asterisk, true, 0x43},
    {Qt::Key_Plus, true, 0x45},
    {Qt::Key_Clear, true, 0x47},
    {Qt::Key_VolumeUp, false, 0x48},
    {Qt::Key_VolumeDown, false, 0x49},
    {Qt::Key_VolumeMute, false, 0x4A},
    {Qt::Key_Slash, true, 0x4B},
    {Qt::Key_Enter, true, 0x4C},
    {Qt::Key_Enter, false, 0x4C},
    {Qt::Key_Minus, true, 0x4E},
    {Qt::Key_F18, false, 0x4F},
    {Qt::Key_F19, false, 0x50},
    {Qt::Key_Equal, true, 0x51},
    {Qt::Key_0, true, 0x52},
    {Qt::Key_1, true, 0x53},
    {Qt::Key_2, true, 0x54},
    {Qt::Key_3, true, 0x55},
    {Qt::Key_4, true, 0x56},
    {Qt::Key_5, true, 0x57},
    {Qt::Key_6, true, 0x58},
    {Qt::Key_7, true, 0x59},
    {Qt::Key_F20, false, 0x5A},
    {Qt::Key_8, true, 0x5B},
    {Qt::Key_9, true, 0x5C},
    {Qt::Key_F5, false, 0x60},
    {Qt::Key_F6, false, 0x61},
    {Qt::Key_F7, false, 0x62},
    {Qt::Key_F3, false, 0x63},
    {Qt::Key_F8, false, 0x64},
    {Qt::Key_F9, false, 0x65},
    {Qt::Key_F11, false, 0x67},
    {Qt::Key_F13, false, 0x69},
    {Qt::Key_F16, false, 0x6A},
    {Qt::Key_F14, false, 0x6B},
    {Qt::Key_F10, false, 0x6D},
    {Qt::Key_F12, false, 0x6F},
    {Qt::Key_F15, false, 0x71},
    {Qt::Key_Help, false, 0x72},
    {Qt::Key_Insert, false, 0x72},
    {Qt::Key_Home, false, 0x73},
    {Qt::Key_PageUp, false, 0x74},
    {Qt::Key_Delete, false, 0x75},
    {Qt::Key_F4, false, 0x76},
    {Qt::Key_End, false, 0x77},
    {Qt::Key_F2, false, 0x78},
    {Qt::Key_PageDown, false, 0x79},
    {Qt::Key_F1, false, 0x7A},
    {Qt::Key_Left, false, 0x7B},
    {Qt::Key_Right, false, 0x7C},
    {Qt::Key_Down, false, 0x7D},
    {Qt::Key_Up, false, 0x7E},
};

}  // namespace

// Returns the Mac code, or -1 when no row has the key. Zero can't signal failure because it is the
// code of the A key. Check for -1 before storing the result in an unsigned field such as Event's
// key_code, where it would become 65535.
int MacKeyCodeForQtKey(int qt_key, bool keypad) {
  // Keys typed with Shift arrive as their shifted symbols; they share the
  // code of their unshifted key.
  switch (qt_key) {
    // The pairs follow the US layout, where Shift+1 types an exclamation mark: Key_Exclam becomes
    // Key_1 and then 0x12.
    case Qt::Key_Exclam:
      qt_key = Qt::Key_1;
      break;
    case Qt::Key_At:
      qt_key = Qt::Key_2;
      break;
    case Qt::Key_NumberSign:
      qt_key = Qt::Key_3;
      break;
    case Qt::Key_Dollar:
      qt_key = Qt::Key_4;
      break;
    case Qt::Key_Percent:
      qt_key = Qt::Key_5;
      break;
    case Qt::Key_AsciiCircum:
      qt_key = Qt::Key_6;
      break;
    case Qt::Key_Ampersand:
      qt_key = Qt::Key_7;
      break;
    case Qt::Key_ParenLeft:
      qt_key = Qt::Key_9;
      break;
    case Qt::Key_ParenRight:
      qt_key = Qt::Key_0;
      break;
    case Qt::Key_Underscore:
      qt_key = Qt::Key_Minus;
      break;
    case Qt::Key_Colon:
      qt_key = Qt::Key_Semicolon;
      break;
    case Qt::Key_QuoteDbl:
      qt_key = Qt::Key_Apostrophe;
      break;
    case Qt::Key_Less:
      qt_key = Qt::Key_Comma;
      break;
    case Qt::Key_Greater:
      qt_key = Qt::Key_Period;
      break;
    case Qt::Key_Question:
      qt_key = Qt::Key_Slash;
      break;
    case Qt::Key_AsciiTilde:
      qt_key = Qt::Key_QuoteLeft;
      break;
    case Qt::Key_BraceLeft:
      qt_key = Qt::Key_BracketLeft;
      break;
    case Qt::Key_BraceRight:
      qt_key = Qt::Key_BracketRight;
      break;
    case Qt::Key_Bar:
      qt_key = Qt::Key_Backslash;
      break;
    default:
      break;
  }
  // Asterisk and plus have keypad rows of their own, so they are folded only without the flag.
  // Asterisk gives 0x1C, the code of 8, from the main block but 0x43 from the keypad. Unfolded,
  // the second loop below would return the keypad code for both.
  if (!keypad && qt_key == Qt::Key_Asterisk)
    qt_key = Qt::Key_8;
  if (!keypad && qt_key == Qt::Key_Plus)
    qt_key = Qt::Key_Equal;
  for (const KeyCode& entry : kKeyCodes) {
    if (entry.qt_key == qt_key && entry.keypad == keypad)
      return entry.mac_code;
  }
  // Keys that exist on the keypad only keep their code without the flag.
  for (const KeyCode& entry : kKeyCodes) {
    // Also serves the opposite case, a key flagged as keypad that has only a main-block row:
    // Key_Left with the flag still gives 0x7B.
    if (entry.qt_key == qt_key)
      return entry.mac_code;
  }
  return -1;
}

// Finds the Qt key for a Mac code and reports through the optional |keypad| whether its row is a
// keypad one. Shared codes resolve to the upper row: 0x72 gives Key_Help, not Key_Insert, and 0x4C
// gives Key_Enter with the flag set.
int QtKeyForMacKeyCode(int key_code, bool* keypad) {
  for (const KeyCode& entry : kKeyCodes) {
    if (entry.mac_code == key_code) {
      if (keypad)
        *keypad = entry.keypad;
      return entry.qt_key;
    }
  }
  // The flag is written on failure too, so a caller never reads a stale value.
  if (keypad)
    *keypad = false;
  // No row has 0 as its Qt key, so 0 clearly means an unknown code here, unlike in the other
  // direction.
  return 0;
}

}  // namespace platform
