/*
 * Holds a panel's children and places them through its current layout. A resize of PanelWidget or
 * a call to DoLayout reaches LayoutChildren, which collects the visible children, has the layout
 * compute one rectangle for each and applies these to the widgets. The Do methods carry out the
 * public panel calls, check their arguments and leave attaching, moving and detaching to the base
 * class. Layout work needs both a widget and a layout, so PanelImpl sets them up in that order.
 */
#include "qt/views/panel_impl.h"

#include <algorithm>

#include "include/wrapper/cef_helpers.h"

namespace cefqt {

PanelWidget::PanelWidget(ViewImplBase* view, QWidget* parent)
    : QWidget(parent), view_(view) {}

// The base class handles the event first. After Detach there is no view left to lay out.
void PanelWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (view_)
    view_->LayoutChildren();
}

PanelImplBase::PanelImplBase(CefRefPtr<CefViewDelegate> delegate,
                             const char* type_name)
    : ViewImplBase(delegate, type_name) {}

// The layout is reference counted and may be held elsewhere after the panel is gone, so it is
// invalidated. The cast gives null if the widget has gone or is of another class, and then there
// is nothing to detach.
PanelImplBase::~PanelImplBase() {
  if (layout_impl_)
    layout_impl_->Invalidate();
  if (auto* panel_widget = dynamic_cast<PanelWidget*>(widget_.data()))
    panel_widget->Detach();
}

QRect PanelImplBase::ContentRect() {
  if (!widget_)
    return QRect();
  // A window keeps its top margin for the menu bar.
  QRect rect = widget_->contentsRect();
  // A 300x200 contents area with insets of 10 on each side leaves 280x180 at an offset of (10,
  // 10).
  return rect.adjusted(insets_.left, insets_.top, -insets_.right,
                       -insets_.bottom);
}

std::vector<LayoutChild> PanelImplBase::VisibleChildren() {
  std::vector<LayoutChild> result;
  for (const auto& child : children_) {
    ViewImplBase* impl = ToImpl(child);
    // Children skipped here get no space and no new geometry.
    if (!impl || !impl->IsVisibleInLayout())
      continue;
    LayoutChild entry;
    entry.view = impl;
    entry.preferred = impl->PreferredSize();
    entry.minimum = impl->MinimumSize();
    // Flex belongs to the layout, not the view, so it is 0 while no layout is set.
    entry.flex = layout_impl_ ? layout_impl_->FlexFor(impl) : 0;
    result.push_back(entry);
  }
  return result;
}

// Without a layout, only the insets count. If the layout wants 100x40 and the insets are 5 on each
// side, the result is 110x50.
CefSize PanelImplBase::CalculatePreferredSize() {
  CefSize size;
  if (layout_impl_)
    size = layout_impl_->PreferredSize(VisibleChildren());
  size.width += insets_.left + insets_.right;
  size.height += insets_.top + insets_.bottom;
  return size;
}

void PanelImplBase::LayoutChildren() {
  if (!widget_ || !layout_impl_)
    return;
  std::vector<LayoutChild> children = VisibleChildren();
  std::vector<CefRect> bounds =
      layout_impl_->Compute(children, ToCefRect(ContentRect()));
  // Relies on Compute returning its rectangles in the order of the children, one for each.
  for (size_t i = 0; i < children.size(); ++i) {
    if (QWidget* child_widget = children[i].view->widget())
      child_widget->setGeometry(ToQRect(bounds[i]));
  }
  // A second pass, so that all siblings have their new geometry before any view is told of its
  // bounds.
  for (const LayoutChild& child : children)
    child.view->BoundsSetByLayout();
}

void PanelImplBase::ReplaceLayout(CefRefPtr<CefLayout> layout,
                                  LayoutImplBase* impl) {
  // The old layout is invalidated before layout_ is reassigned, since that may release the last
  // reference to it.
  if (layout_impl_)
    layout_impl_->Invalidate();
  layout_ = layout;
  layout_impl_ = impl;
  InvalidateViewLayout(this);
}

CefRefPtr<CefFillLayout> PanelImplBase::DoSetToFillLayout() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<FillLayoutImpl> layout = new FillLayoutImpl();
  ReplaceLayout(layout.get(), layout.get());
  return layout;
}

CefRefPtr<CefBoxLayout> PanelImplBase::DoSetToBoxLayout(
    const CefBoxLayoutSettings& settings) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BoxLayoutImpl> layout = new BoxLayoutImpl(this, settings);
  ReplaceLayout(layout.get(), layout.get());
  return layout;
}

void PanelImplBase::DoLayout() {
  CEF_REQUIRE_UI_THREAD();
  LayoutChildren();
  NotifyLayoutChangedIfNeeded();
}

void PanelImplBase::DoAddChildViewAt(CefRefPtr<CefView> view, int index) {
  CEF_REQUIRE_UI_THREAD();
  ViewImplBase* child = ToImpl(view);
  // Debug builds stop here on misuse; the check below makes release builds ignore the call
  // instead.
  DCHECK(child && view->IsValid());
  DCHECK(!view->IsAttached());
  if (!child || !view->IsValid() || view->IsAttached() || !widget_)
    return;
  // A window can't be a child of a panel.
  if (child->AsWindowImpl())
    return;
  // With three children, -1 becomes 0 and 9 becomes 3, which appends.
  index = std::clamp(index, 0, static_cast<int>(children_.size()));
  AttachChild(view, index);
}

void PanelImplBase::DoReorderChildView(CefRefPtr<CefView> view, int index) {
  CEF_REQUIRE_UI_THREAD();
  ViewImplBase* child = ToImpl(view);
  if (!child || child->parent() != this)
    return;
  // Any index out of range means the last place: with three children, both -1 and 3 become 2. The
  // parent check above ensures there is at least one child.
  if (index < 0 || index >= static_cast<int>(children_.size()))
    index = static_cast<int>(children_.size()) - 1;
  MoveChild(child, index);
}

void PanelImplBase::DoRemoveChildView(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  ViewImplBase* child = ToImpl(view);
  if (!child || child->parent() != this)
    return;
  // The layout drops what it holds for this child before the child leaves the panel.
  if (layout_impl_)
    layout_impl_->Forget(child);
  DetachChild(view);
}

void PanelImplBase::DoRemoveAllChildViews() {
  CEF_REQUIRE_UI_THREAD();
  // The argument is passed by value, so the view stays referenced while its entry leaves
  // children_.
  while (!children_.empty())
    DoRemoveChildView(children_.back());
}

CefRefPtr<CefView> PanelImplBase::DoGetChildViewAt(int index) {
  if (index < 0 || index >= static_cast<int>(children_.size()))
    return nullptr;
  return children_[index];
}

// A new panel starts with a fill layout, so it can place children without further setup.
PanelImpl::PanelImpl(CefRefPtr<CefPanelDelegate> delegate)
    : PanelImplT<CefPanel>(delegate, "Panel") {
  SetWidget(new PanelWidget(this));
  DoSetToFillLayout();
}

}  // namespace cefqt

// static
CefRefPtr<CefPanel> CefPanel::CreatePanel(
    CefRefPtr<CefPanelDelegate> delegate) {
  CEF_REQUIRE_UI_THREAD();
  return new cefqt::PanelImpl(delegate);
}
