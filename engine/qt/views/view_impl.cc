/*
 * Implements what views share: the link between a view and its Qt widget, the tree of parents and
 * children, and the delegate notifications sent as that tree, its bounds or the focus change.
 * SetWidget() stores the view's address in a widget property and ViewForWidget() reads it back,
 * which is how focus events and delayed layouts find their view. Tree changes call
 * InvalidateViewLayout(), which queues one layout at the root. Parents hold references to
 * children, while children point back with a raw pointer that must be cleared when the two
 * separate.
 */
#include "qt/views/view_impl.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QTimer>

#include <sstream>

#include "include/wrapper/cef_helpers.h"
#include "qt/views/window_impl.h"

namespace cefqt {

namespace {

constexpr char kViewProperty[] = "cefqt_view";

// Tells view delegates when focus moves between views.
class FocusTracker : public QObject {
 public:
  // Without a QApplication the static stays null and the next view constructed tries again;
  // afterwards one tracker, owned by qApp, serves all views.
  static void EnsureInstalled() {
    static FocusTracker* tracker = nullptr;
    if (tracker || !qApp)
      return;
    tracker = new FocusTracker(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, tracker,
                     [](QWidget* old_widget, QWidget* now_widget) {
                       Notify(old_widget, now_widget);
                     });
  }

 private:
  explicit FocusTracker(QObject* parent) : QObject(parent) {}

  // Either widget can be null, which gives a null view. Focus moving between two inner widgets of
  // one view is not reported; otherwise the blur goes out before the focus.
  static void Notify(QWidget* old_widget, QWidget* now_widget) {
    ViewImplBase* old_view = ViewForWidget(old_widget);
    ViewImplBase* now_view = ViewForWidget(now_widget);
    if (old_view == now_view)
      return;
    if (old_view && old_view->delegate())
      old_view->delegate()->OnBlur(old_view->AsCefView());
    if (now_view && now_view->delegate())
      now_view->delegate()->OnFocus(now_view->AsCefView());
  }
};

// The root of |view|'s tree.
ViewImplBase* RootOf(ViewImplBase* view) {
  while (view->parent())
    view = view->parent();
  return view;
}

// Runs one layout of |root|'s tree on the next turn of the loop, however
// many invalidations arrive before then.
void ScheduleRootLayout(ViewImplBase* root) {
  QWidget* widget = root->widget();
  if (!widget || widget->property("cefqt_layout_pending").toBool())
    return;
  widget->setProperty("cefqt_layout_pending", true);
  QPointer<QWidget> guard(widget);
  // The widget is the timer's context, so Qt drops the callback if the widget is destroyed first.
  // The view is looked up again when the timer fires because it may have let go of the widget by
  // then.
  QTimer::singleShot(0, widget, [guard]() {
    if (!guard)
      return;
    // Cleared before the layout runs, so an invalidation made during it schedules another pass
    // instead of being lost.
    guard->setProperty("cefqt_layout_pending", false);
    if (ViewImplBase* view = ViewForWidget(guard.data())) {
      view->LayoutChildren();
      view->NotifyLayoutChangedIfNeeded();
    }
  });
}

}  // namespace

ViewImplBase::ViewImplBase(CefRefPtr<CefViewDelegate> delegate,
                           const char* type_name)
    : delegate_(delegate), type_name_(type_name) {
  FocusTracker::EnsureInstalled();
}

ViewImplBase::~ViewImplBase() {
  if (widget_) {
    // Children's widgets die with ours: tell them first.
    for (const auto& child : children_) {
      ToImpl(child)->parent_ = nullptr;
      ToImpl(child)->Invalidate();
    }
    // Unlinked before the delete, so events raised while the widget goes down, such as a focus
    // change, cannot find this half-destroyed view.
    widget_->setProperty(kViewProperty, QVariant());
    delete widget_.data();
  }
}

void ViewImplBase::SetWidget(QWidget* widget) {
  widget_ = widget;
  // Must store the address as a ViewImplBase pointer, since ViewForWidget() casts the number
  // straight back to that type; views have several base classes, and another base's address could
  // differ.
  widget->setProperty(kViewProperty,
                      QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

CefSize ViewImplBase::CalculatePreferredSize() {
  if (!widget_)
    return CefSize();
  QSize hint = widget_->sizeHint();
  // Qt gives a negative hint when a widget has no preference, hence the clamp before insets are
  // added: a width hint of -1 with insets of 4 and 6 gives 10, and 100 gives 110.
  return CefSize(std::max(0, hint.width()) + insets_.left + insets_.right,
                 std::max(0, hint.height()) + insets_.top + insets_.bottom);
}

CefSize ViewImplBase::CalculateMinimumSize() {
  return CefSize();
}

void ViewImplBase::ApplyBackgroundColor() {
  if (!widget_ || !has_background_color_)
    return;
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Window, ToQColor(background_color_));
  palette.setColor(QPalette::Base, ToQColor(background_color_));
  palette.setColor(QPalette::Button, ToQColor(background_color_));
  widget_->setPalette(palette);
  widget_->setAutoFillBackground(true);
}

// Climbs to the root, which is either a window itself or may point at the window it overlays. A
// closed window counts as none, so views in it behave as detached.
WindowImpl* ViewImplBase::GetWindowImpl() {
  ViewImplBase* root = RootOf(this);
  if (WindowImpl* window = root->AsWindowImpl())
    return window->IsClosed() ? nullptr : window;
  WindowImpl* window = root->overlay_window();
  return window && !window->IsClosed() ? window : nullptr;
}

CefSize ViewImplBase::PreferredSize() {
  if (delegate_) {
    CefSize size = delegate_->GetPreferredSize(AsCefView());
    // A size with a zero or negative side counts as no answer: 200x0 falls through to the view's
    // own size.
    if (!size.IsEmpty())
      return size;
  }
  return CalculatePreferredSize();
}

CefSize ViewImplBase::MinimumSize() {
  if (delegate_) {
    CefSize size = delegate_->GetMinimumSize(AsCefView());
    if (!size.IsEmpty())
      return size;
  }
  return CalculateMinimumSize();
}

CefSize ViewImplBase::MaximumSize() {
  // Unlike the other two sizes, the delegate's answer is returned even when empty.
  if (delegate_)
    return delegate_->GetMaximumSize(AsCefView());
  return CefSize();
}

int ViewImplBase::HeightForWidth(int width) {
  if (delegate_) {
    int height = delegate_->GetHeightForWidth(AsCefView(), width);
    if (height > 0)
      return height;
  }
  return PreferredSize().height;
}

bool ViewImplBase::IsVisibleInLayout() const {
  return visible_ && !widget_.isNull();
}

void ViewImplBase::BoundsSetByLayout() {
  LayoutChildren();
  NotifyLayoutChangedIfNeeded();
}

void ViewImplBase::NotifyLayoutChangedIfNeeded() {
  if (!widget_)
    return;
  CefRect bounds = GetViewBounds(this);
  if (bounds_notified_ && bounds == last_notified_bounds_)
    return;
  // Recorded before the delegate is called, so a nested call with unchanged bounds returns early
  // instead of recursing.
  bounds_notified_ = true;
  last_notified_bounds_ = bounds;
  if (delegate_)
    delegate_->OnLayoutChanged(AsCefView(), bounds);
}

// index must lie between 0 and the current child count, and the child must have no other parent,
// since none is unlinked here.
void ViewImplBase::AttachChild(CefRefPtr<CefView> child, int index) {
  ViewImplBase* impl = ToImpl(child);
  children_.insert(children_.begin() + index, child);
  impl->parent_ = this;
  if (QWidget* child_widget = impl->widget()) {
    child_widget->setParent(widget_);
    // Keep the stacking order of siblings the order of the children.
    if (index + 1 < static_cast<int>(children_.size())) {
      if (QWidget* next = ToImpl(children_[index + 1])->widget())
        child_widget->stackUnder(next);
    }
    // Qt hides a widget when its parent changes, so the view's own flag is applied again.
    child_widget->setVisible(impl->visible_);
  }
  impl->bounds_notified_ = false;

  const bool in_window = IsInWindow();
  if (in_window) {
    for (const auto& grandchild : impl->children_)
      ToImpl(grandchild)->PropagateWindowChanged(true);
  }
  if (impl->delegate_)
    impl->delegate_->OnParentViewChanged(child, true, AsCefView());
  if (in_window) {
    impl->AddedToWindow();
    if (impl->delegate_)
      impl->delegate_->OnWindowChanged(child, true);
  }
  if (delegate_)
    delegate_->OnChildViewChanged(AsCefView(), true, child);
  // The callbacks above may have detached the child again, so its parent is checked once more.
  if (in_window && impl->parent_ == this)
    impl->PropagateThemeChanged();
  InvalidateViewLayout(this);
}

// The callbacks run while the child is still linked, so delegates can still reach its parent and
// window; the unlinking follows below.
void ViewImplBase::DetachChild(CefRefPtr<CefView> child) {
  ViewImplBase* impl = ToImpl(child);
  const bool in_window = IsInWindow();
  if (in_window) {
    for (const auto& grandchild : impl->children_)
      ToImpl(grandchild)->PropagateWindowChanged(false);
  }
  if (impl->delegate_)
    impl->delegate_->OnParentViewChanged(child, false, AsCefView());
  if (in_window) {
    impl->RemovedFromWindow();
    if (impl->delegate_)
      impl->delegate_->OnWindowChanged(child, false);
  }
  if (delegate_)
    delegate_->OnChildViewChanged(AsCefView(), false, child);

  int index = IndexOfChild(impl);
  if (index < 0)
    return;  // A delegate removed it already.
  CefRefPtr<CefView> keep_alive = child;
  children_.erase(children_.begin() + index);
  impl->parent_ = nullptr;
  if (QWidget* child_widget = impl->widget()) {
    child_widget->hide();
    child_widget->setParent(nullptr);
  }
  InvalidateViewLayout(this);
}

int ViewImplBase::IndexOfChild(ViewImplBase* child) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (ToImpl(children_[i]) == child)
      return static_cast<int>(i);
  }
  return -1;
}

// index is the final position, counted after the removal: moving A to 2 in [A, B, C, D] gives [B,
// C, A, D]. It must be below the child count.
void ViewImplBase::MoveChild(ViewImplBase* child, int index) {
  int from = IndexOfChild(child);
  if (from < 0 || from == index)
    return;
  CefRefPtr<CefView> view = children_[from];
  children_.erase(children_.begin() + from);
  children_.insert(children_.begin() + index, view);
  InvalidateViewLayout(this);
}

void ViewImplBase::PropagateWindowChanged(bool added) {
  // Holds a reference so this view survives its own callback; the loop walks a copy because a
  // delegate may add or remove children.
  CefRefPtr<CefView> self = AsCefView();
  for (const auto& child : std::vector<CefRefPtr<CefView>>(children_))
    ToImpl(child)->PropagateWindowChanged(added);
  if (added)
    AddedToWindow();
  else
    RemovedFromWindow();
  if (delegate_)
    delegate_->OnWindowChanged(self, added);
}

void ViewImplBase::PropagateThemeChanged() {
  for (const auto& child : std::vector<CefRefPtr<CefView>>(children_))
    ToImpl(child)->PropagateThemeChanged();
  if (delegate_)
    delegate_->OnThemeChanged(AsCefView());
}

// Leaves deletion of the widget to its owner. WidgetDestroying() runs first, while the widget and
// children are still reachable, and parents are handled before their children.
void ViewImplBase::Invalidate() {
  WidgetDestroying();
  std::vector<CefRefPtr<CefView>> children;
  children.swap(children_);
  for (const auto& child : children) {
    ViewImplBase* impl = ToImpl(child);
    impl->parent_ = nullptr;
    impl->Invalidate();
  }
  if (widget_) {
    widget_->setProperty(kViewProperty, QVariant());
    widget_ = nullptr;
  }
}

QPoint ViewImplBase::MapToWindow(const QPoint& point) {
  WindowImpl* window = GetWindowImpl();
  if (!window || !widget_ || !window->widget())
    return point;
  return widget_->mapTo(window->widget(), point);
}

ViewImplBase* ToImpl(CefView* view) {
  return view ? dynamic_cast<ViewImplBase*>(view) : nullptr;
}

ViewImplBase* ToImpl(CefRefPtr<CefView> view) {
  return ToImpl(view.get());
}

// Climbs past inner widgets that carry no property, so a child widget created by Qt inside a view
// still resolves to that view.
ViewImplBase* ViewForWidget(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant value = w->property(kViewProperty);
    if (value.isValid())
      return reinterpret_cast<ViewImplBase*>(value.value<quintptr>());
  }
  return nullptr;
}

CefRect ToCefRect(const QRect& rect) {
  return CefRect(rect.x(), rect.y(), rect.width(), rect.height());
}

QRect ToQRect(const CefRect& rect) {
  return QRect(rect.x, rect.y, rect.width, rect.height);
}

// Alpha sits in the top byte but goes last to QColor: 0x80FF0000 becomes red 255, green 0, blue 0,
// alpha 128.
QColor ToQColor(cef_color_t color) {
  return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                (color >> 24) & 0xFF);
}

CefRefPtr<CefWindow> WindowOf(ViewImplBase* view) {
  return view->GetWindowImpl();
}

void SetViewBounds(ViewImplBase* view, const CefRect& bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!view->widget())
    return;
  if (WindowImpl* window = view->AsWindowImpl()) {
    window->SetWindowBounds(bounds);
    return;
  }
  view->widget()->setGeometry(ToQRect(bounds));
  view->BoundsSetByLayout();
}

CefRect GetViewBounds(ViewImplBase* view) {
  if (!view->widget())
    return CefRect();
  if (WindowImpl* window = view->AsWindowImpl())
    return window->WindowBounds();
  return ToCefRect(view->widget()->geometry());
}

CefRect GetViewBoundsInScreen(ViewImplBase* view) {
  if (!view->widget())
    return CefRect();
  if (WindowImpl* window = view->AsWindowImpl())
    return window->WindowBounds();
  if (!view->IsInWindow())
    return CefRect();
  QWidget* widget = view->widget();
  QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  return CefRect(origin.x(), origin.y(), widget->width(), widget->height());
}

void SetViewInsets(ViewImplBase* view, const CefInsets& insets) {
  view->insets_ = insets;
  InvalidateViewLayout(view);
}

void InvalidateViewLayout(ViewImplBase* view) {
  // Forces one more OnLayoutChanged for this view even if its bounds stay the same. The layout
  // starts at the root, since a size change here can move siblings and ancestors.
  view->bounds_notified_ = false;
  ScheduleRootLayout(RootOf(view));
}

void SetViewVisible(ViewImplBase* view, bool visible) {
  CEF_REQUIRE_UI_THREAD();
  if (!view->widget() || view->visible_ == visible)
    return;
  // Kept even while detached; AttachChild() applies it once there is a parent.
  view->visible_ = visible;
  // A detached widget has no parent: showing it would open a window.
  if (view->widget()->parentWidget() || !visible)
    view->widget()->setVisible(visible);
  if (view->parent())
    InvalidateViewLayout(view->parent());
}

bool IsViewDrawn(ViewImplBase* view) {
  for (ViewImplBase* v = view; v; v = v->parent()) {
    if (!v->visible_ || !v->widget())
      return false;
  }
  return view->IsInWindow();
}

void SetViewFocusable(ViewImplBase* view, bool focusable) {
  view->focusable_ = focusable;
  if (QWidget* widget = view->FocusWidget())
    widget->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
}

bool ViewHasFocus(ViewImplBase* view) {
  QWidget* focus = QApplication::focusWidget();
  // Compares with the nearest view, so a panel does not have focus when a button inside it does.
  return focus && ViewForWidget(focus) == view;
}

void RequestViewFocus(ViewImplBase* view) {
  CEF_REQUIRE_UI_THREAD();
  if (!view->focusable_ || !view->IsInWindow())
    return;
  if (QWidget* widget = view->FocusWidget())
    widget->setFocus(Qt::OtherFocusReason);
}

cef_color_t ViewThemeColor(ViewImplBase* view, int color_id) {
  cef_color_t color = 0;
  if (WindowImpl* window = view->GetWindowImpl()) {
    if (window->ThemeColor(color_id, &color))
      return color;
  }
  return 0;
}

// point is overwritten in place on success and left alone on failure.
bool ConvertViewPointToScreen(ViewImplBase* view, CefPoint& point) {
  if (!view->widget() || !view->IsInWindow())
    return false;
  QPoint global = view->widget()->mapToGlobal(QPoint(point.x, point.y));
  point = CefPoint(global.x(), global.y());
  return true;
}

bool ConvertViewPointFromScreen(ViewImplBase* view, CefPoint& point) {
  if (!view->widget() || !view->IsInWindow())
    return false;
  QPoint local = view->widget()->mapFromGlobal(QPoint(point.x, point.y));
  point = CefPoint(local.x(), local.y());
  return true;
}

bool ConvertViewPointToWindow(ViewImplBase* view, CefPoint& point) {
  WindowImpl* window = view->GetWindowImpl();
  if (!view->widget() || !window || !window->widget())
    return false;
  QPoint mapped =
      view->widget()->mapTo(window->widget(), QPoint(point.x, point.y));
  point = CefPoint(mapped.x(), mapped.y());
  return true;
}

bool ConvertViewPointFromWindow(ViewImplBase* view, CefPoint& point) {
  WindowImpl* window = view->GetWindowImpl();
  if (!view->widget() || !window || !window->widget())
    return false;
  QPoint mapped =
      view->widget()->mapFrom(window->widget(), QPoint(point.x, point.y));
  point = CefPoint(mapped.x(), mapped.y());
  return true;
}

std::string DescribeViewTree(ViewImplBase* view,
                             bool include_children,
                             int depth) {
  std::ostringstream out;
  // Two spaces per level; children are each preceded by a newline, so the text ends without one.
  out << std::string(depth * 2, ' ') << view->type_name()
      << " id=" << view->id();
  CefRect bounds = GetViewBounds(view);
  out << " bounds=" << bounds.x << "," << bounds.y << " " << bounds.width << "x"
      << bounds.height;
  if (!view->visible_)
    out << " hidden";
  if (include_children) {
    for (const auto& child : view->children()) {
      out << "\n"
          << DescribeViewTree(ToImpl(child), include_children, depth + 1);
    }
  }
  return out.str();
}

// Searches depth-first, starting with the view itself, so the first match wins when ids repeat.
// Views start with id 0, so asking for 0 returns the first view still at that default.
CefRefPtr<CefView> FindViewWithID(ViewImplBase* view, int id) {
  if (view->id() == id)
    return view->AsCefView();
  for (const auto& child : view->children()) {
    if (CefRefPtr<CefView> found = FindViewWithID(ToImpl(child), id))
      return found;
  }
  return nullptr;
}

}  // namespace cefqt
