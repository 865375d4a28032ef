#include "support/window_manager_requests.h"

#include <cstdlib>

// Last: Xlib's macros (None, Status, True, ...) stay out of the headers above.
#include <X11/Xlib.h>

namespace test_support {

bool AskWindowManagerToClose(const std::string& display,
                             const std::string& window_id) {
  char* end = nullptr;
  const unsigned long window = std::strtoul(window_id.c_str(), &end, 10);
  if (window_id.empty() || *end != '\0' || window == 0)
    return false;
  Display* x = XOpenDisplay(display.c_str());
  if (!x)
    return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  // The request comes from a pager or taskbar, on the user's word.
  event.xclient.data.l[1] = 2;
  const bool sent =
      XSendEvent(x, DefaultRootWindow(x), False,
                 SubstructureRedirectMask | SubstructureNotifyMask,
                 &event) != 0;
  XSync(x, False);
  XCloseDisplay(x);
  return sent;
}

}  // namespace test_support
