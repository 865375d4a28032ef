#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_MAC_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_MAC_H_

#include "include/views/cef_window.h"

namespace client {

// Makes the native window lay itself out again, as after a user resize: it
// grows by one pixel and shrinks back. Needed after the title-bar height of
// a frameless window changes, which the window manager does not notice;
// the window is then asked for a new layout in any state.
void NudgeNativeWindow(CefRefPtr<CefWindow> window);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_MAC_H_
