// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Windows virtual key codes, as key events and accelerators carry them
// (CefKeyEvent::windows_key_code): one list for the command table, the menu
// bar, the window's keys, the find bar and the omnibar.
#ifndef PENNYLOOM_BROWSER_COMMANDS_KEY_CODES_H_
#define PENNYLOOM_BROWSER_COMMANDS_KEY_CODES_H_

namespace client::key_codes {

inline constexpr int kKeyTab = 9;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyAlt = 18;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyPageUp = 33;
inline constexpr int kKeyPageDown = 34;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKey0 = 48;
inline constexpr int kKey1 = 49;
inline constexpr int kKey9 = 57;
inline constexpr int kKeyA = 65;
inline constexpr int kKeyD = 68;
inline constexpr int kKeyF = 70;
inline constexpr int kKeyG = 71;
inline constexpr int kKeyH = 72;
inline constexpr int kKeyI = 73;
inline constexpr int kKeyL = 76;
inline constexpr int kKeyM = 77;
inline constexpr int kKeyN = 78;
inline constexpr int kKeyO = 79;
inline constexpr int kKeyP = 80;
inline constexpr int kKeyQ = 81;
inline constexpr int kKeyR = 82;
inline constexpr int kKeyS = 83;
inline constexpr int kKeyT = 84;
inline constexpr int kKeyW = 87;
inline constexpr int kKeyX = 88;
inline constexpr int kKeyY = 89;
inline constexpr int kKeyZ = 90;
inline constexpr int kKeyNumpad0 = 96;
inline constexpr int kKeyNumpadAdd = 107;
inline constexpr int kKeyNumpadSubtract = 109;
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF3 = 114;
inline constexpr int kKeyF5 = 116;
inline constexpr int kKeyF11 = 122;
inline constexpr int kKeyF12 = 123;
inline constexpr int kKeyPlus = 187;  // "=" and "+"
inline constexpr int kKeyMinus = 189;
inline constexpr int kKeyOpenBracket = 219;
inline constexpr int kKeyCloseBracket = 221;

}  // namespace client::key_codes

#endif  // PENNYLOOM_BROWSER_COMMANDS_KEY_CODES_H_
