// The desktop's virtual key codes as the windowless view reports them in
// CefKeyEvent::native_key_code (the codes of the platform the product was
// first written for), and their toolkit keys.
#ifndef PENNYLOOM_PLATFORM_MAC_KEY_CODES_H_
#define PENNYLOOM_PLATFORM_MAC_KEY_CODES_H_

namespace platform {

// The virtual key code of a toolkit key (Qt::Key); -1 when it has none.
// |keypad| picks the numeric keypad's keys.
int MacKeyCodeForQtKey(int qt_key, bool keypad);

// The toolkit key of a virtual key code; 0 when unknown. |keypad| tells
// whether the code is one of the numeric keypad's.
int QtKeyForMacKeyCode(int key_code, bool* keypad = nullptr);

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_MAC_KEY_CODES_H_
