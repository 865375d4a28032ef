// Overlays: views shown over a window's contents as raised children of the
// window's widget, placed by docking mode and insets.

#ifndef CEFQT_VIEWS_OVERLAY_CONTROLLER_IMPL_H_
#define CEFQT_VIEWS_OVERLAY_CONTROLLER_IMPL_H_

#include "include/views/cef_overlay_controller.h"
#include "include/views/cef_view.h"

namespace cefqt {

class WindowImpl;

class OverlayControllerImpl : public CefOverlayController {
 public:
  OverlayControllerImpl(WindowImpl* window,
                        CefRefPtr<CefView> view,
                        cef_docking_mode_t docking_mode,
                        bool can_activate);

  // Puts the view into the window; called once by the window.
  void Attach();
  // Re-applies the docked position after the window resized.
  void UpdatePosition();

  bool IsValid() override;
  bool IsSame(CefRefPtr<CefOverlayController> that) override;
  CefRefPtr<CefView> GetContentsView() override;
  CefRefPtr<CefWindow> GetWindow() override;
  cef_docking_mode_t GetDockingMode() override { return docking_mode_; }
  void Destroy() override;
  void SetBounds(const CefRect& bounds) override;
  CefRect GetBounds() override;
  CefRect GetBoundsInScreen() override;
  void SetSize(const CefSize& size) override;
  CefSize GetSize() override;
  void SetPosition(const CefPoint& position) override;
  CefPoint GetPosition() override;
  void SetInsets(const CefInsets& insets) override;
  CefInsets GetInsets() override { return insets_; }
  void SizeToPreferredSize() override;
  void SetVisible(bool visible) override;
  bool IsVisible() override;
  bool IsDrawn() override;

 private:
  // Applies |bounds| to the view's widget, docking when not custom.
  void Apply(CefRect bounds);

  WindowImpl* window_;
  CefRefPtr<CefView> view_;
  cef_docking_mode_t docking_mode_;
  bool can_activate_;
  CefInsets insets_;
  bool visible_ = false;

  IMPLEMENT_REFCOUNTING(OverlayControllerImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_OVERLAY_CONTROLLER_IMPL_H_
