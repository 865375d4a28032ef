// Box and fill layouts. A layout computes the bounds of its panel's visible
// children; the panel applies them to the children's widgets.
//
// The box layout is our own computation rather than QBoxLayout's: CEF gives
// flex children their preferred size plus a share of the space left over,
// and leaves flex-0 children at their preferred size, while QBoxLayout's
// stretch splits the whole length and grows every child.

#ifndef CEFQT_VIEWS_LAYOUT_IMPL_H_
#define CEFQT_VIEWS_LAYOUT_IMPL_H_

#include <map>
#include <vector>

#include "include/views/cef_box_layout.h"
#include "include/views/cef_fill_layout.h"
#include "include/views/cef_layout.h"
#include "include/views/cef_views_types.h"

namespace cefqt {

class ViewImplBase;

// What a layout needs of a child.
struct LayoutChild {
  ViewImplBase* view = nullptr;
  CefSize preferred;
  CefSize minimum;
  int flex = 0;
};

// Behaviour shared by the layouts; the panel owns one at a time.
class LayoutImplBase {
 public:
  virtual ~LayoutImplBase() = default;
  // Bounds of |children| inside |area| (the panel's content area, already
  // less the panel's insets), in the order given.
  virtual std::vector<CefRect> Compute(const std::vector<LayoutChild>& children,
                                       const CefRect& area) = 0;
  // Preferred size of the contents (without the panel's insets).
  virtual CefSize PreferredSize(const std::vector<LayoutChild>& children) = 0;
  // Flex of |view| (box layouts only).
  virtual int FlexFor(ViewImplBase* view) { return 0; }
  virtual void Invalidate() { valid_ = false; }
  virtual void Forget(ViewImplBase* view) {}

 protected:
  bool valid_ = true;
};

class BoxLayoutImpl : public CefBoxLayout, public LayoutImplBase {
 public:
  BoxLayoutImpl(ViewImplBase* host, const CefBoxLayoutSettings& settings);

  // CefLayout:
  CefRefPtr<CefBoxLayout> AsBoxLayout() override { return this; }
  CefRefPtr<CefFillLayout> AsFillLayout() override { return nullptr; }
  bool IsValid() override { return valid_; }
  // CefBoxLayout:
  void SetFlexForView(CefRefPtr<CefView> view, int flex) override;
  void ClearFlexForView(CefRefPtr<CefView> view) override;

  // LayoutImplBase:
  std::vector<CefRect> Compute(const std::vector<LayoutChild>& children,
                               const CefRect& area) override;
  CefSize PreferredSize(const std::vector<LayoutChild>& children) override;
  int FlexFor(ViewImplBase* view) override;
  void Forget(ViewImplBase* view) override { flex_.erase(view); }

  const CefBoxLayoutSettings& settings() const { return settings_; }

 private:
  CefRect InnerArea(const CefRect& area) const;
  int MainSize(const CefSize& size) const;
  int CrossSize(const CefSize& size) const;

  ViewImplBase* host_;
  CefBoxLayoutSettings settings_;
  std::map<ViewImplBase*, int> flex_;

  IMPLEMENT_REFCOUNTING(BoxLayoutImpl);
};

class FillLayoutImpl : public CefFillLayout, public LayoutImplBase {
 public:
  FillLayoutImpl() = default;

  CefRefPtr<CefBoxLayout> AsBoxLayout() override { return nullptr; }
  CefRefPtr<CefFillLayout> AsFillLayout() override { return this; }
  bool IsValid() override { return valid_; }

  std::vector<CefRect> Compute(const std::vector<LayoutChild>& children,
                               const CefRect& area) override;
  CefSize PreferredSize(const std::vector<LayoutChild>& children) override;

 private:
  IMPLEMENT_REFCOUNTING(FillLayoutImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_LAYOUT_IMPL_H_
