/*
 * Floats one view over a window and keeps it in its docked corner. Attach moves the view's widget
 * under the window's; after that, size and position changes pass through SetBounds or
 * UpdatePosition into Apply, which holds the docking arithmetic. The methods share window_ and
 * view_, and most check them through IsValid first. Destroy clears both, after which bounds read
 * as empty and SetBounds and SetVisible do nothing.
 */
#include "qt/views/overlay_controller_impl.h"

#include "include/wrapper/cef_helpers.h"
#include "qt/views/view_impl.h"
#include "qt/views/window_impl.h"

namespace cefqt {

// Only stores its arguments; the view isn't touched until Attach.
OverlayControllerImpl::OverlayControllerImpl(WindowImpl* window,
                                             CefRefPtr<CefView> view,
                                             cef_docking_mode_t docking_mode,
                                             bool can_activate)
    : window_(window),
      view_(view),
      docking_mode_(docking_mode),
      can_activate_(can_activate) {}

void OverlayControllerImpl::Attach() {
  ViewImplBase* impl = ToImpl(view_);
  QWidget* widget = impl->widget();
  // Recorded before PropagateWindowChanged below, so the view already knows its overlay window
  // when it hears of the change.
  impl->set_overlay_window(window_);
  widget->setParent(window_->widget());
  if (!can_activate_)
    widget->setFocusPolicy(Qt::NoFocus);
  // Overlays start hidden at their preferred size, as CEF's do.
  CefSize size = impl->PreferredSize();
  widget->resize(size.width, size.height);
  widget->hide();
  impl->PropagateWindowChanged(true);
  impl->PropagateThemeChanged();
  // Comes after the resize, because docking to the right or bottom edge counts back from the
  // overlay's size. A custom overlay isn't moved here.
  UpdatePosition();
}

// The parts can go separately: Destroy nulls the pointers, the view can lose its widget, and the
// window can close while this object is still referenced.
bool OverlayControllerImpl::IsValid() {
  ViewImplBase* impl = ToImpl(view_);
  return window_ && impl && impl->widget() && !window_->IsClosed();
}

bool OverlayControllerImpl::IsSame(CefRefPtr<CefOverlayController> that) {
  return that.get() == this;
}

CefRefPtr<CefView> OverlayControllerImpl::GetContentsView() {
  return IsValid() ? view_ : nullptr;
}

CefRefPtr<CefWindow> OverlayControllerImpl::GetWindow() {
  return IsValid() ? window_ : nullptr;
}

// Undoes Attach and then tells the window. A second call returns at once because window_ is
// already null.
void OverlayControllerImpl::Destroy() {
  CEF_REQUIRE_UI_THREAD();
  if (!window_)
    return;
  // The window may drop its reference in OnOverlayDestroyed, which must not free this object while
  // the method is still running.
  CefRefPtr<OverlayControllerImpl> keep_alive = this;
  WindowImpl* window = window_;
  if (ViewImplBase* impl = ToImpl(view_)) {
    // Sent while the widget is still inside the window, and skipped once the window has closed.
    if (impl->widget() && !window->IsClosed())
      impl->PropagateWindowChanged(false);
    impl->set_overlay_window(nullptr);
    if (QWidget* widget = impl->widget()) {
      widget->hide();
      // Without a parent, the widget is no longer deleted along with the window's widget.
      widget->setParent(nullptr);
    }
  }
  // Cleared before the window is called, so anything that reaches back into this object finds it
  // invalid.
  window_ = nullptr;
  view_ = nullptr;
  window->OnOverlayDestroyed(this);
}

// Docked modes overwrite x and y and keep the size. With an 800x600 host, a 200x50 overlay and
// insets of 10 right and 20 bottom, bottom right gives x = 800 - 200 - 10 = 590 and y = 600 - 50 -
// 20 = 530.
void OverlayControllerImpl::Apply(CefRect bounds) {
  ViewImplBase* impl = ToImpl(view_);
  QWidget* host = window_ ? window_->widget() : nullptr;
  if (!impl || !impl->widget() || !host)
    return;
  const int width = host->width();
  const int height = host->height();
  switch (docking_mode_) {
    case CEF_DOCKING_MODE_TOP_LEFT:
      bounds.x = insets_.left;
      bounds.y = insets_.top;
      break;
    case CEF_DOCKING_MODE_TOP_RIGHT:
      bounds.x = width - bounds.width - insets_.right;
      bounds.y = insets_.top;
      break;
    case CEF_DOCKING_MODE_BOTTOM_LEFT:
      bounds.x = insets_.left;
      bounds.y = height - bounds.height - insets_.bottom;
      break;
    case CEF_DOCKING_MODE_BOTTOM_RIGHT:
      bounds.x = width - bounds.width - insets_.right;
      bounds.y = height - bounds.height - insets_.bottom;
      break;
    // The caller's position is used as given, and the insets play no part.
    case CEF_DOCKING_MODE_CUSTOM:
      break;
  }
  impl->widget()->setGeometry(ToQRect(bounds));
  // Raised on each placement, so siblings added or raised since then don't cover the overlay.
  impl->widget()->raise();
  impl->BoundsSetByLayout();
}

// Passes the current bounds back in for their size alone. If the host widens from 800 to 1000, a
// 200 wide overlay with a right inset of 10 moves from x = 590 to 790.
void OverlayControllerImpl::UpdatePosition() {
  if (IsValid() && docking_mode_ != CEF_DOCKING_MODE_CUSTOM)
    Apply(GetBounds());
}

void OverlayControllerImpl::SetBounds(const CefRect& bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsValid())
    return;
  if (docking_mode_ == CEF_DOCKING_MODE_CUSTOM) {
    Apply(bounds);
    return;
  }
  // A docked overlay keeps its corner: only the size counts.
  Apply(CefRect(0, 0, bounds.width, bounds.height));
}

// In the coordinates of the window's widget, as the view's widget is its child.
CefRect OverlayControllerImpl::GetBounds() {
  ViewImplBase* impl = ToImpl(view_);
  if (!IsValid())
    return CefRect();
  return ToCefRect(impl->widget()->geometry());
}

CefRect OverlayControllerImpl::GetBoundsInScreen() {
  if (!IsValid())
    return CefRect();
  QWidget* widget = ToImpl(view_)->widget();
  QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  return CefRect(origin.x(), origin.y(), widget->width(), widget->height());
}

// Passes the old position along, which matters only in custom mode; SetBounds drops it for a
// docked overlay.
void OverlayControllerImpl::SetSize(const CefSize& size) {
  CefRect bounds = GetBounds();
  SetBounds(CefRect(bounds.x, bounds.y, size.width, size.height));
}

CefSize OverlayControllerImpl::GetSize() {
  CefRect bounds = GetBounds();
  return CefSize(bounds.width, bounds.height);
}

// Ignored for docked overlays, whose corner and insets decide the position.
void OverlayControllerImpl::SetPosition(const CefPoint& position) {
  if (docking_mode_ != CEF_DOCKING_MODE_CUSTOM)
    return;
  CefRect bounds = GetBounds();
  SetBounds(CefRect(position.x, position.y, bounds.width, bounds.height));
}

CefPoint OverlayControllerImpl::GetPosition() {
  CefRect bounds = GetBounds();
  return CefPoint(bounds.x, bounds.y);
}

// Stored in custom mode too, where they don't move anything.
void OverlayControllerImpl::SetInsets(const CefInsets& insets) {
  insets_ = insets;
  UpdatePosition();
}

void OverlayControllerImpl::SizeToPreferredSize() {
  if (!IsValid())
    return;
  SetSize(ToImpl(view_)->PreferredSize());
}

void OverlayControllerImpl::SetVisible(bool visible) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsValid())
    return;
  // Keeps what was asked for, apart from whether the window itself is on screen; IsDrawn combines
  // the two.
  visible_ = visible;
  ViewImplBase* impl = ToImpl(view_);
  impl->widget()->setVisible(visible);
  if (visible)
    impl->widget()->raise();
}

bool OverlayControllerImpl::IsVisible() {
  return IsValid() && visible_;
}

bool OverlayControllerImpl::IsDrawn() {
  return IsVisible() && window_->IsVisible();
}

}  // namespace cefqt
