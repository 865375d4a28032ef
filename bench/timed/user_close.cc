// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#include "timed/user_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <thread>

#include "timed/bench_process.h"

namespace bench {
namespace {

// The process that owns |window|, by its _NET_WM_PID; 0 when unknown.
pid_t WindowPid(Display* display, Window window, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  // The length of 1 counts 32-bit units, so at most one item is read. Xlib hands format 32 data
  // back as an array of longs, even where a long has 64 bits, hence the cast through unsigned
  // long.
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 1) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data)
    XFree(data);
  return pid;
}

// A shown window of |pid| at or below |window|, |depth| levels down at most
// (a window manager puts each top-level window in a frame of its own).
Window FindShownWindow(Display* display,
                       Window window,
                       pid_t pid,
                       Atom pid_atom,
                       int depth) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // A window that isn't viewable is skipped along with everything below it.
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    // The match is tried before going deeper, so the outermost window carrying the pid wins. With
    // |depth| 1 from the root, the root's children and their children are looked at, and nothing
    // further down.
    if (WindowPid(display, children[i], pid_atom) == pid)
      found = children[i];
    else if (depth > 0)
      found = FindShownWindow(display, children[i], pid, pid_atom, depth - 1);
  }
  if (children)
    XFree(children);
  return found;
}

}  // namespace

double CloseWindowAsUser(pid_t pid, std::chrono::milliseconds timeout) {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return 0;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  const auto deadline = Clock::now() + timeout;
  Window window = 0;
  // The search comes before the clock check, so even a zero |timeout| gets one look at the
  // windows.
  while (!(window = FindShownWindow(display, DefaultRootWindow(display), pid,
                                    pid_atom, 1)) &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  double sent = 0;
  if (window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Taken before the send, so that a time measured from it includes the delivery of the request.
    sent = EpochMs();
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request in Xlib's buffer; the flush sends it out right after the
    // time noted.
    XFlush(display);
  }
  XCloseDisplay(display);
  return sent;
}

}  // namespace bench
