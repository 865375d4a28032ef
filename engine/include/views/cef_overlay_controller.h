// Controls a view shown over a window's contents.

#ifndef CEF_INCLUDE_VIEWS_CEF_OVERLAY_CONTROLLER_H_
#define CEF_INCLUDE_VIEWS_CEF_OVERLAY_CONTROLLER_H_

#include "include/cef_base.h"
#include "include/views/cef_views_types.h"

class CefView;
class CefWindow;

// An overlay created by CefWindow::AddOverlayView. A docked overlay keeps
// its corner as the window resizes; the insets say how far from the edges.
// Invalid after Destroy() or once its window is gone.
class CefOverlayController : public CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual bool IsSame(CefRefPtr<CefOverlayController> that) = 0;
  virtual CefRefPtr<CefView> GetContentsView() = 0;
  virtual CefRefPtr<CefWindow> GetWindow() = 0;
  virtual cef_docking_mode_t GetDockingMode() = 0;
  // Removes the overlay from its window.
  virtual void Destroy() = 0;

  // Bounds in window coordinates. For a docked overlay only the size counts;
  // the position follows from the docking mode and the insets.
  virtual void SetBounds(const CefRect& bounds) = 0;
  virtual CefRect GetBounds() = 0;
  virtual CefRect GetBoundsInScreen() = 0;
  virtual void SetSize(const CefSize& size) = 0;
  virtual CefSize GetSize() = 0;
  virtual void SetPosition(const CefPoint& position) = 0;
  virtual CefPoint GetPosition() = 0;
  virtual void SetInsets(const CefInsets& insets) = 0;
  virtual CefInsets GetInsets() = 0;
  virtual void SizeToPreferredSize() = 0;

  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsDrawn() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_OVERLAY_CONTROLLER_H_
