// The desktop platform's plain top-level window: a titled, resizable window
// with an optional toolbar (Back, Forward, Reload, Stop and an address
// field) above a content view that hosts one browser view. It plays the
// part of a Cocoa window: geometry is given and reported in Cocoa screen
// coordinates (origin at the bottom left of the display), converted to the
// toolkit's at this edge.

#ifndef PENNYLOOM_PLATFORM_NATIVE_WINDOW_H_
#define PENNYLOOM_PLATFORM_NATIVE_WINDOW_H_

#include <memory>
#include <optional>
#include <string>

#include "include/internal/cef_types.h"
#include "include/internal/cef_types_wrappers.h"

namespace platform {

class NativeWindowWidget;

// The window's delegate: close requests, focus, size, position and
// minimising. Main thread.
class NativeWindowDelegate {
 public:
  virtual ~NativeWindowDelegate() = default;

  // The user or the program asked to close; false refuses.
  virtual bool WindowShouldClose() = 0;
  virtual void WindowDidBecomeKey() {}
  virtual void WindowDidResignKey() {}
  virtual void WindowDidMiniaturize() {}
  virtual void WindowDidDeminiaturize() {}
  virtual void WindowDidResize() {}
  virtual void WindowDidMove() {}

  // Toolbar actions.
  virtual void GoBack() {}
  virtual void GoForward() {}
  virtual void Reload() {}
  virtual void StopLoading() {}
  virtual void TakeURLStringValue(const std::string& text) {}
};

enum class ToolbarButton { kBack, kForward, kReload, kStop };

class NativeWindow {
 public:
  // Height of the toolbar in points.
  static constexpr int kToolbarHeight = 32;

  // A hidden window whose content area is |content_rect| (Cocoa screen
  // coordinates). A borderless window has no title bar.
  static std::unique_ptr<NativeWindow> Create(const CefRect& content_rect,
                                              bool borderless = false);

  // The window that shows |view| (a content view or any view inside one),
  // or null.
  static NativeWindow* ForView(cef_window_handle_t view);

  // Height the window's title bar adds to its content (0 when the desktop
  // draws no frame the program can know of).
  static int TitleBarHeight();
  static CefRect FrameRectForContentRect(const CefRect& content);
  static CefRect ContentRectForFrameRect(const CefRect& frame);

  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  void SetDelegate(NativeWindowDelegate* delegate);

  void SetTitle(const std::string& title);
  std::string Title() const;
  void SetBackgroundColor(cef_color_t color);

  // Frame and content rectangles in Cocoa screen coordinates.
  void SetFrame(const CefRect& frame);
  void SetFrameOrigin(int x, int y);
  CefRect Frame() const;

  // The bounds as a top-left-origin screen rectangle, when the window is in
  // its normal state (none while minimised, zoomed or full screen).
  std::optional<CefRect> GetWindowBoundsInScreen() const;

  // The view that holds the browser (below the toolbar when there is one).
  cef_window_handle_t ContentView() const;
  int ContentWidth() const;
  int ContentHeight() const;
  // Replaces the browser area with an empty one, letting go of the views in
  // it.
  void ClearContentView();

  bool IsVisible() const;
  bool IsMiniaturized() const;
  bool IsZoomed() const;
  bool IsKeyWindow() const;

  void MakeKeyAndOrderFront();
  void OrderOut();
  void Miniaturize();
  void Deminiaturize();
  // Toggles between zoomed and the earlier size.
  void Zoom();
  // Asks the delegate, then closes.
  void PerformClose();
  // Closes without asking.
  void Close();

  // Builds the toolbar in the top kToolbarHeight points; buttons and field
  // start disabled.
  void AddToolbar();
  bool HasToolbar() const;
  void SetButtonEnabled(ToolbarButton button, bool enabled);
  bool IsButtonEnabled(ToolbarButton button) const;
  void SetAddressText(const std::string& text);
  std::string AddressText() const;
  void SetAddressEnabled(bool enabled);

  // The toolkit's widget (for the platform layer and tests).
  void* widget() const;

 private:
  explicit NativeWindow(NativeWindowWidget* widget);

  NativeWindowWidget* widget_;
};

// Moves |view| (a browser view) into |parent| (a content view) and sizes it
// to |width| by |height|.
void MoveViewToParent(cef_window_handle_t view,
                      cef_window_handle_t parent,
                      int width,
                      int height);

// Whether assistive technology (a screen reader) is in use.
bool AssistiveTechnologyActive();

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_NATIVE_WINDOW_H_
