#include "pennyloom/browser/window/views_window_mac.h"

#include "pennyloom/browser/window/views_window.h"

namespace client {

void NudgeNativeWindow(CefRefPtr<CefWindow> window) {
  if (!window) {
    return;
  }
  if (!window->IsMaximized() && !window->IsMinimized() &&
      !window->IsFullscreen()) {
    CefRect bounds = window->GetBounds();
    bounds.width += 1;
    window->SetBounds(bounds);
    bounds.width -= 1;
    window->SetBounds(bounds);
  }
  // The window manager may fold the two resizes into none, and a maximised
  // window keeps its size: the layout is asked for in any case.
  window->Layout();
}

void ViewsWindow::NudgeWindow() {
  NudgeNativeWindow(window_);
}

}  // namespace client
