/*
 * Computes child rectangles and preferred sizes for a panel, either as a row or column with
 * flexible children or with the children stacked over the same area. The computations work from
 * the LayoutChild values passed in and only return results; they move no view. The box layout also
 * keeps flex values per child, and changing one invalidates the host's layout. Compute reads the
 * flex from its input, so a value stored here takes effect once the caller has copied it into
 * LayoutChild, for which FlexFor is the lookup.
 */
#include "qt/views/layout_impl.h"

#include <algorithm>

#include "qt/views/view_impl.h"

namespace cefqt {

BoxLayoutImpl::BoxLayoutImpl(ViewImplBase* host,
                             const CefBoxLayoutSettings& settings)
    : host_(host), settings_(settings) {}

void BoxLayoutImpl::SetFlexForView(CefRefPtr<CefView> view, int flex) {
  ViewImplBase* child = ToImpl(view);
  // The DCHECKs report misuse in debug builds; the test after them makes the same misuse a no-op
  // in release builds. It also covers a layout that Invalidate() has retired, whose host must not
  // be asked for a new layout.
  DCHECK(child && child->parent() == host_);
  DCHECK_GE(flex, 0);
  if (!valid_ || !child || child->parent() != host_ || flex < 0)
    return;
  flex_[child] = flex;
  InvalidateViewLayout(host_);
}

void BoxLayoutImpl::ClearFlexForView(CefRefPtr<CefView> view) {
  ViewImplBase* child = ToImpl(view);
  if (!valid_ || !child)
    return;
  // Erasing the entry returns the child to default_flex, which is not the same as storing 0.
  // Clearing a child that has no entry is harmless.
  flex_.erase(child);
  InvalidateViewLayout(host_);
}

int BoxLayoutImpl::FlexFor(ViewImplBase* view) {
  auto it = flex_.find(view);
  return it == flex_.end() ? settings_.default_flex : it->second;
}

int BoxLayoutImpl::MainSize(const CefSize& size) const {
  return settings_.horizontal ? size.width : size.height;
}

int BoxLayoutImpl::CrossSize(const CefSize& size) const {
  return settings_.horizontal ? size.height : size.width;
}

// Removes the border insets and the extra inside spacing from each side. With width 100, insets of
// 5 and horizontal spacing of 10, left and right are 15 each and 70 remains. An area smaller than
// its borders yields size 0, never a negative one.
CefRect BoxLayoutImpl::InnerArea(const CefRect& area) const {
  const CefInsets& in = settings_.inside_border_insets;
  int left = in.left + settings_.inside_border_horizontal_spacing;
  int right = in.right + settings_.inside_border_horizontal_spacing;
  int top = in.top + settings_.inside_border_vertical_spacing;
  int bottom = in.bottom + settings_.inside_border_vertical_spacing;
  return CefRect(area.x + left, area.y + top,
                 std::max(0, area.width - left - right),
                 std::max(0, area.height - top - bottom));
}

std::vector<CefRect> BoxLayoutImpl::Compute(
    const std::vector<LayoutChild>& children,
    const CefRect& area) {
  std::vector<CefRect> result(children.size());
  // Must precede the spacing sum below, where size() - 1 would wrap for an empty list.
  if (children.empty())
    return result;
  const CefRect inner = InnerArea(area);
  const bool horizontal = settings_.horizontal != 0;
  const int main_total = horizontal ? inner.width : inner.height;
  const int cross_total = horizontal ? inner.height : inner.width;

  // Free space along the main axis once every child has its preferred size.
  int used =
      settings_.between_child_spacing * static_cast<int>(children.size() - 1);
  int total_flex = 0;
  for (const LayoutChild& child : children) {
    used += MainSize(child.preferred);
    total_flex += child.flex;
  }
  const int free_space = main_total - used;

  // Flex children share the free space (or give it back when negative) in
  // proportion to their flex; rounding leftovers go to the later children.
  std::vector<int> main_sizes(children.size());
  int flex_seen = 0;
  // Each share is the difference of two cumulative quotients, so the shares add up to exactly
  // free_space. With 50 free and flex 1 and 2, the first child gets 50 * 1 / 3 = 16 and the second
  // 50 - 16 = 34. The child's minimum takes precedence over its share.
  for (size_t i = 0; i < children.size(); ++i) {
    int size = MainSize(children[i].preferred);
    if (total_flex > 0 && children[i].flex > 0) {
      int before = free_space * flex_seen / total_flex;
      flex_seen += children[i].flex;
      int after = free_space * flex_seen / total_flex;
      size = std::max(size + after - before, MainSize(children[i].minimum));
    }
    main_sizes[i] = std::max(0, size);
  }

  // Without flex, the main axis alignment places the whole run.
  int position = horizontal ? inner.x : inner.y;
  // With flex the free space is already handed out, and when the children don't fit the run stays
  // at the start edge. With 50 free, centre shifts it by 25 and end by 50.
  if (total_flex == 0 && free_space > 0) {
    if (settings_.main_axis_alignment == CEF_AXIS_ALIGNMENT_CENTER)
      position += free_space / 2;
    else if (settings_.main_axis_alignment == CEF_AXIS_ALIGNMENT_END)
      position += free_space;
  }

  const int cross_start = horizontal ? inner.y : inner.x;
  for (size_t i = 0; i < children.size(); ++i) {
    int cross_size = cross_total;
    int cross_pos = cross_start;
    // Stretch keeps the full cross extent set above; the other alignments use the preferred size,
    // capped so the child stays inside. With 40 available and 30 preferred, centre adds an offset
    // of 5.
    if (settings_.cross_axis_alignment != CEF_AXIS_ALIGNMENT_STRETCH) {
      cross_size = std::min(CrossSize(children[i].preferred), cross_total);
      if (settings_.cross_axis_alignment == CEF_AXIS_ALIGNMENT_CENTER)
        cross_pos += (cross_total - cross_size) / 2;
      else if (settings_.cross_axis_alignment == CEF_AXIS_ALIGNMENT_END)
        cross_pos += cross_total - cross_size;
    }
    result[i] = horizontal
                    ? CefRect(position, cross_pos, main_sizes[i], cross_size)
                    : CefRect(cross_pos, position, cross_size, main_sizes[i]);
    position += main_sizes[i] + settings_.between_child_spacing;
  }
  return result;
}

// The counterpart of Compute: at this size the free space is 0 and the children get their
// preferred sizes. Two 20x10 children in a row with spacing 10 need 50x10 before borders. Without
// children, the minimum cross size and the borders still count.
CefSize BoxLayoutImpl::PreferredSize(const std::vector<LayoutChild>& children) {
  int main = 0;
  int cross = 0;
  for (const LayoutChild& child : children) {
    main += MainSize(child.preferred);
    cross = std::max(cross, CrossSize(child.preferred));
  }
  if (!children.empty()) {
    main +=
        settings_.between_child_spacing * static_cast<int>(children.size() - 1);
  }
  // The minimum applies to the contents alone; insets and inside spacing are added on top of it.
  cross = std::max(cross, settings_.minimum_cross_axis_size);
  const CefInsets& in = settings_.inside_border_insets;
  int extra_w =
      in.left + in.right + 2 * settings_.inside_border_horizontal_spacing;
  int extra_h =
      in.top + in.bottom + 2 * settings_.inside_border_vertical_spacing;
  return settings_.horizontal ? CefSize(main + extra_w, cross + extra_h)
                              : CefSize(cross + extra_w, main + extra_h);
}

std::vector<CefRect> FillLayoutImpl::Compute(
    const std::vector<LayoutChild>& children,
    const CefRect& area) {
  // The children overlap completely, and their preferred and minimum sizes are ignored.
  return std::vector<CefRect>(children.size(), area);
}

CefSize FillLayoutImpl::PreferredSize(
    const std::vector<LayoutChild>& children) {
  // Width and height are maximised separately and may come from different children: 30x10 and
  // 20x40 give 30x40. No children give 0x0.
  CefSize size;
  for (const LayoutChild& child : children) {
    size.width = std::max(size.width, child.preferred.width);
    size.height = std::max(size.height, child.preferred.height);
  }
  return size;
}

}  // namespace cefqt
