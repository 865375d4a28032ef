#include "pennyloom/browser/window/views_window_mac.h"

#include "pennyloom/browser/window/views_window.h"

namespace client {

void NudgeNativeWindow(CefRefPtr<CefWindow> window) {
  if (!window || window->IsMaximized() || window->IsMinimized() ||
      window->IsFullscreen()) {
    return;
  }
  CefRect bounds = window->GetBounds();
  bounds.width += 1;
  window->SetBounds(bounds);
  bounds.width -= 1;
  window->SetBounds(bounds);
}

void ViewsWindow::NudgeWindow() {
  NudgeNativeWindow(window_);
}

}  // namespace client
