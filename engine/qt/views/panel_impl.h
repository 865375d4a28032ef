// Panels: views that hold children and lay them out. The window derives
// from the same classes.

#ifndef CEFQT_VIEWS_PANEL_IMPL_H_
#define CEFQT_VIEWS_PANEL_IMPL_H_

#include <QWidget>

#include "include/views/cef_panel.h"
#include "qt/views/layout_impl.h"
#include "qt/views/view_impl.h"

namespace cefqt {

// The widget of a panel: lays the children out whenever it is resized.
class PanelWidget : public QWidget {
 public:
  explicit PanelWidget(ViewImplBase* view, QWidget* parent = nullptr);
  // The widget can outlive its view; after this call its resizes no longer reach the view.
  void Detach() { view_ = nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Not owned; null after Detach.
  ViewImplBase* view_;
};

// The part of a panel that doesn't depend on the public interface. The Do methods hold the logic
// once, and PanelImplT forwards to them for whichever interface it is built on.
class PanelImplBase : public ViewImplBase {
 public:
  PanelImplBase(CefRefPtr<CefViewDelegate> delegate, const char* type_name);
  ~PanelImplBase() override;

  bool IsPanel() const override { return true; }
  CefSize CalculatePreferredSize() override;
  void LayoutChildren() override;

  // Replaces the current layout, which is invalidated, and returns the new one; the panel keeps
  // its own reference.
  CefRefPtr<CefFillLayout> DoSetToFillLayout();
  CefRefPtr<CefBoxLayout> DoSetToBoxLayout(
      const CefBoxLayoutSettings& settings);
  // Null until a layout has been set.
  CefRefPtr<CefLayout> DoGetLayout() { return layout_; }
  void DoLayout();
  void DoAddChildViewAt(CefRefPtr<CefView> view, int index);
  void DoReorderChildView(CefRefPtr<CefView> view, int index);
  void DoRemoveChildView(CefRefPtr<CefView> view);
  void DoRemoveAllChildViews();
  CefRefPtr<CefView> DoGetChildViewAt(int index);

  LayoutImplBase* layout_impl() const { return layout_impl_; }

 protected:
  // The area the layout fills, in widget coordinates.
  virtual QRect ContentRect();
  // The entries point at the views without holding references, so they are good only while the
  // children stay in the panel.
  std::vector<LayoutChild> VisibleChildren();

 private:
  // Both arguments must be the same object, seen through its public and its internal type.
  void ReplaceLayout(CefRefPtr<CefLayout> layout, LayoutImplBase* impl);

  // Owns the current layout; layout_impl_ points at the same object and is valid only as long as
  // this is, so the two change together.
  CefRefPtr<CefLayout> layout_;
  LayoutImplBase* layout_impl_ = nullptr;
};

// Interface must derive from CefPanel, or AsPanel couldn't return this. The calls below need
// "this->" because the base class depends on the template parameter and its names aren't looked up
// otherwise.
template <class Interface>
class PanelImplT : public ViewImpl<Interface, PanelImplBase> {
 public:
  PanelImplT(CefRefPtr<CefViewDelegate> delegate, const char* type_name)
      : ViewImpl<Interface, PanelImplBase>(delegate, type_name) {}

  CefRefPtr<CefPanel> AsPanel() override { return this; }
  // A plain panel reports that it isn't a window.
  CefRefPtr<CefWindow> AsWindow() override { return nullptr; }

  CefRefPtr<CefFillLayout> SetToFillLayout() override {
    return this->DoSetToFillLayout();
  }
  CefRefPtr<CefBoxLayout> SetToBoxLayout(
      const CefBoxLayoutSettings& settings) override {
    return this->DoSetToBoxLayout(settings);
  }
  CefRefPtr<CefLayout> GetLayout() override { return this->DoGetLayout(); }
  void Layout() override { this->DoLayout(); }
  void AddChildView(CefRefPtr<CefView> view) override {
    // The child count as index puts the view after the last child.
    this->DoAddChildViewAt(view, static_cast<int>(this->children().size()));
  }
  void AddChildViewAt(CefRefPtr<CefView> view, int index) override {
    this->DoAddChildViewAt(view, index);
  }
  void ReorderChildView(CefRefPtr<CefView> view, int index) override {
    this->DoReorderChildView(view, index);
  }
  void RemoveChildView(CefRefPtr<CefView> view) override {
    this->DoRemoveChildView(view);
  }
  void RemoveAllChildViews() override { this->DoRemoveAllChildViews(); }
  size_t GetChildViewCount() override { return this->children().size(); }
  CefRefPtr<CefView> GetChildViewAt(int index) override {
    return this->DoGetChildViewAt(index);
  }
};

// The concrete panel: it adds its widget, its default layout and the reference counting.
class PanelImpl final : public PanelImplT<CefPanel> {
 public:
  explicit PanelImpl(CefRefPtr<CefPanelDelegate> delegate);

 private:
  IMPLEMENT_REFCOUNTING(PanelImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_PANEL_IMPL_H_
