// The part of every view that does not depend on its CEF interface: its Qt
// widget, delegate, ids, place in the view tree and the notifications CEF
// sends as views join and leave parents and windows.

#ifndef CEFQT_VIEWS_VIEW_IMPL_H_
#define CEFQT_VIEWS_VIEW_IMPL_H_

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/views/cef_view.h"
#include "include/views/cef_window.h"

namespace cefqt {

class LayoutImplBase;
class WindowImpl;

// Shared state and behaviour of views. Each concrete view derives from its
// CEF interface (through ViewImpl<>) and from this class.
class ViewImplBase {
 public:
  ViewImplBase(CefRefPtr<CefViewDelegate> delegate, const char* type_name);
  virtual ~ViewImplBase();

  ViewImplBase(const ViewImplBase&) = delete;
  ViewImplBase& operator=(const ViewImplBase&) = delete;

  // The CEF interface of this object.
  virtual CefView* AsCefView() = 0;
  virtual WindowImpl* AsWindowImpl() { return nullptr; }
  virtual bool IsPanel() const { return false; }

  // Sizes of the view itself, used when the delegate answers none.
  virtual CefSize CalculatePreferredSize();
  virtual CefSize CalculateMinimumSize();

  // Hooks run when the view joins or leaves a window, before the delegate
  // hears of it (a browser view creates its browser here).
  virtual void AddedToWindow() {}
  virtual void RemovedFromWindow() {}
  // The widget tree of the view is about to be deleted by its window or
  // parent: let go of what lives in it.
  virtual void WidgetDestroying() {}
  // The widget that takes focus for the view.
  virtual QWidget* FocusWidget() { return widget_; }
  virtual void ApplyBackgroundColor();

  QWidget* widget() const { return widget_; }
  ViewImplBase* parent() const { return parent_; }
  const std::vector<CefRefPtr<CefView>>& children() const { return children_; }
  CefRefPtr<CefViewDelegate> delegate() const { return delegate_; }
  int id() const { return id_; }
  const char* type_name() const { return type_name_; }

  // The window the view is in: its own window, the window of its root, or
  // the window it overlays. Null when detached.
  WindowImpl* GetWindowImpl();
  bool IsInWindow() { return GetWindowImpl() != nullptr; }

  // Sizes as CEF defines them: the delegate's answer first.
  CefSize PreferredSize();
  CefSize MinimumSize();
  CefSize MaximumSize();
  int HeightForWidth(int width);

  // Views that are not visible take no space in layouts.
  bool IsVisibleInLayout() const;

  // Called by the parent's layout after it placed this view; tells the
  // delegate when the bounds changed and lays the children out.
  void BoundsSetByLayout();
  void NotifyLayoutChangedIfNeeded();
  virtual void LayoutChildren() {}

  // Tree changes, with CEF's notifications.
  void AttachChild(CefRefPtr<CefView> child, int index);
  void DetachChild(CefRefPtr<CefView> child);
  int IndexOfChild(ViewImplBase* child) const;
  void MoveChild(ViewImplBase* child, int index);

  // Sends OnWindowChanged (and the add/remove hooks) to this view and its
  // descendants, children first as CEF does.
  void PropagateWindowChanged(bool added);
  // Sends OnThemeChanged to descendants, then this view.
  void PropagateThemeChanged();

  // The window's widget is going away: drop widgets and children.
  void Invalidate();

  void set_overlay_window(WindowImpl* window) { overlay_window_ = window; }
  WindowImpl* overlay_window() const { return overlay_window_; }

  // Geometry helpers in window coordinates.
  QPoint MapToWindow(const QPoint& point);

  // State read by the CEF methods of ViewImpl<>.
  QPointer<QWidget> widget_;
  CefRefPtr<CefViewDelegate> delegate_;
  int id_ = 0;
  int group_id_ = -1;
  CefInsets insets_;
  cef_color_t background_color_ = 0;
  bool has_background_color_ = false;
  bool visible_ = true;
  bool focusable_ = false;
  CefRect last_notified_bounds_;
  bool bounds_notified_ = false;

 protected:
  void SetWidget(QWidget* widget);
  ViewImplBase* parent_ = nullptr;
  std::vector<CefRefPtr<CefView>> children_;

 private:
  const char* type_name_;
  WindowImpl* overlay_window_ = nullptr;
};

// The implementation behind a CEF view reference, or null for views this
// engine did not make.
ViewImplBase* ToImpl(CefRefPtr<CefView> view);
ViewImplBase* ToImpl(CefView* view);
// The view that owns |widget|, or the nearest ancestor widget's view.
ViewImplBase* ViewForWidget(QWidget* widget);

CefRect ToCefRect(const QRect& rect);
QRect ToQRect(const CefRect& rect);
QColor ToQColor(cef_color_t color);

// The CefView methods, shared by every view type.
template <class Interface, class Base = ViewImplBase>
class ViewImpl : public Interface, public Base {
 public:
  using Base::background_color_;
  using Base::delegate_;
  using Base::focusable_;
  using Base::group_id_;
  using Base::has_background_color_;
  using Base::id_;
  using Base::insets_;
  using Base::parent_;
  using Base::visible_;
  using Base::widget_;

  ViewImpl(CefRefPtr<CefViewDelegate> delegate, const char* type_name)
      : Base(delegate, type_name) {}

  CefView* AsCefView() override { return this; }

  CefRefPtr<CefBrowserView> AsBrowserView() override { return nullptr; }
  CefRefPtr<CefButton> AsButton() override { return nullptr; }
  CefRefPtr<CefPanel> AsPanel() override { return nullptr; }
  CefRefPtr<CefScrollView> AsScrollView() override { return nullptr; }
  CefRefPtr<CefTextfield> AsTextfield() override { return nullptr; }

  CefString GetTypeString() override { return this->type_name(); }
  CefString ToString(bool include_children) override {
    return DescribeView(this, include_children, 0);
  }
  bool IsValid() override { return !widget_.isNull(); }
  bool IsAttached() override { return parent_ != nullptr; }
  bool IsSame(CefRefPtr<CefView> that) override {
    return that.get() == static_cast<CefView*>(this);
  }
  CefRefPtr<CefViewDelegate> GetDelegate() override { return delegate_; }
  CefRefPtr<CefWindow> GetWindow() override;
  int GetID() override { return id_; }
  void SetID(int id) override { id_ = id; }
  int GetGroupID() override { return group_id_; }
  void SetGroupID(int group_id) override {
    if (group_id_ == -1 && group_id != -1)
      group_id_ = group_id;
  }
  CefRefPtr<CefView> GetParentView() override {
    return parent_ ? parent_->AsCefView() : nullptr;
  }
  CefRefPtr<CefView> GetViewForID(int id) override {
    return FindViewForID(this, id);
  }

  void SetBounds(const CefRect& bounds) override;
  CefRect GetBounds() override;
  CefRect GetBoundsInScreen() override;
  void SetSize(const CefSize& size) override {
    CefRect bounds = GetBounds();
    SetBounds(CefRect(bounds.x, bounds.y, size.width, size.height));
  }
  CefSize GetSize() override {
    CefRect bounds = GetBounds();
    return CefSize(bounds.width, bounds.height);
  }
  void SetPosition(const CefPoint& position) override {
    CefRect bounds = GetBounds();
    SetBounds(CefRect(position.x, position.y, bounds.width, bounds.height));
  }
  CefPoint GetPosition() override {
    CefRect bounds = GetBounds();
    return CefPoint(bounds.x, bounds.y);
  }
  void SetInsets(const CefInsets& insets) override;
  CefInsets GetInsets() override { return insets_; }

  CefSize GetPreferredSize() override { return this->PreferredSize(); }
  void SizeToPreferredSize() override { SetSize(this->PreferredSize()); }
  CefSize GetMinimumSize() override { return this->MinimumSize(); }
  CefSize GetMaximumSize() override { return this->MaximumSize(); }
  int GetHeightForWidth(int width) override {
    return this->HeightForWidth(width);
  }
  void InvalidateLayout() override;

  void SetVisible(bool visible) override;
  bool IsVisible() override { return IsValid() && visible_; }
  bool IsDrawn() override;

  void SetEnabled(bool enabled) override {
    if (widget_)
      widget_->setEnabled(enabled);
  }
  bool IsEnabled() override { return widget_ && widget_->isEnabled(); }

  void SetFocusable(bool focusable) override;
  bool IsFocusable() override { return IsValid() && focusable_; }
  bool IsAccessibilityFocusable() override { return IsFocusable(); }
  bool HasFocus() override;
  void RequestFocus() override;

  void SetBackgroundColor(cef_color_t color) override {
    background_color_ = color;
    has_background_color_ = true;
    this->ApplyBackgroundColor();
  }
  cef_color_t GetBackgroundColor() override { return background_color_; }
  cef_color_t GetThemeColor(int color_id) override;

  bool ConvertPointToScreen(CefPoint& point) override;
  bool ConvertPointFromScreen(CefPoint& point) override;
  bool ConvertPointToWindow(CefPoint& point) override;
  bool ConvertPointFromWindow(CefPoint& point) override;
  bool ConvertPointToView(CefRefPtr<CefView> view, CefPoint& point) override;
  bool ConvertPointFromView(CefRefPtr<CefView> view, CefPoint& point) override;

 private:
  static CefString DescribeView(ViewImplBase* view,
                                bool include_children,
                                int depth);
  static CefRefPtr<CefView> FindViewForID(ViewImplBase* view, int id);
};

// Non-template helpers behind ViewImpl<>.
CefRefPtr<CefWindow> WindowOf(ViewImplBase* view);
void SetViewBounds(ViewImplBase* view, const CefRect& bounds);
CefRect GetViewBounds(ViewImplBase* view);
CefRect GetViewBoundsInScreen(ViewImplBase* view);
void SetViewInsets(ViewImplBase* view, const CefInsets& insets);
void InvalidateViewLayout(ViewImplBase* view);
void SetViewVisible(ViewImplBase* view, bool visible);
bool IsViewDrawn(ViewImplBase* view);
void SetViewFocusable(ViewImplBase* view, bool focusable);
bool ViewHasFocus(ViewImplBase* view);
void RequestViewFocus(ViewImplBase* view);
cef_color_t ViewThemeColor(ViewImplBase* view, int color_id);
bool ConvertViewPointToScreen(ViewImplBase* view, CefPoint& point);
bool ConvertViewPointFromScreen(ViewImplBase* view, CefPoint& point);
bool ConvertViewPointToWindow(ViewImplBase* view, CefPoint& point);
bool ConvertViewPointFromWindow(ViewImplBase* view, CefPoint& point);
std::string DescribeViewTree(ViewImplBase* view,
                             bool include_children,
                             int depth);
CefRefPtr<CefView> FindViewWithID(ViewImplBase* view, int id);

template <class Interface, class Base>
CefRefPtr<CefWindow> ViewImpl<Interface, Base>::GetWindow() {
  return WindowOf(this);
}
template <class Interface, class Base>
void ViewImpl<Interface, Base>::SetBounds(const CefRect& bounds) {
  SetViewBounds(this, bounds);
}
template <class Interface, class Base>
CefRect ViewImpl<Interface, Base>::GetBounds() {
  return GetViewBounds(this);
}
template <class Interface, class Base>
CefRect ViewImpl<Interface, Base>::GetBoundsInScreen() {
  return GetViewBoundsInScreen(this);
}
template <class Interface, class Base>
void ViewImpl<Interface, Base>::SetInsets(const CefInsets& insets) {
  SetViewInsets(this, insets);
}
template <class Interface, class Base>
void ViewImpl<Interface, Base>::InvalidateLayout() {
  InvalidateViewLayout(this);
}
template <class Interface, class Base>
void ViewImpl<Interface, Base>::SetVisible(bool visible) {
  SetViewVisible(this, visible);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::IsDrawn() {
  return IsViewDrawn(this);
}
template <class Interface, class Base>
void ViewImpl<Interface, Base>::SetFocusable(bool focusable) {
  SetViewFocusable(this, focusable);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::HasFocus() {
  return ViewHasFocus(this);
}
template <class Interface, class Base>
void ViewImpl<Interface, Base>::RequestFocus() {
  RequestViewFocus(this);
}
template <class Interface, class Base>
cef_color_t ViewImpl<Interface, Base>::GetThemeColor(int color_id) {
  return ViewThemeColor(this, color_id);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::ConvertPointToScreen(CefPoint& point) {
  return ConvertViewPointToScreen(this, point);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::ConvertPointFromScreen(CefPoint& point) {
  return ConvertViewPointFromScreen(this, point);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::ConvertPointToWindow(CefPoint& point) {
  return ConvertViewPointToWindow(this, point);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::ConvertPointFromWindow(CefPoint& point) {
  return ConvertViewPointFromWindow(this, point);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::ConvertPointToView(CefRefPtr<CefView> view,
                                                   CefPoint& point) {
  ViewImplBase* other = ToImpl(view);
  if (!other || !ConvertViewPointToScreen(this, point))
    return false;
  return ConvertViewPointFromScreen(other, point);
}
template <class Interface, class Base>
bool ViewImpl<Interface, Base>::ConvertPointFromView(CefRefPtr<CefView> view,
                                                     CefPoint& point) {
  ViewImplBase* other = ToImpl(view);
  if (!other || !ConvertViewPointToScreen(other, point))
    return false;
  return ConvertViewPointFromScreen(this, point);
}
template <class Interface, class Base>
CefString ViewImpl<Interface, Base>::DescribeView(ViewImplBase* view,
                                                  bool include_children,
                                                  int depth) {
  return DescribeViewTree(view, include_children, depth);
}
template <class Interface, class Base>
CefRefPtr<CefView> ViewImpl<Interface, Base>::FindViewForID(ViewImplBase* view,
                                                            int id) {
  return FindViewWithID(view, id);
}

}  // namespace cefqt

#endif  // CEFQT_VIEWS_VIEW_IMPL_H_
