// Box and fill layouts place children as CEF does.
#include <gtest/gtest.h>

#include <vector>

#include "include/views/cef_panel.h"
#include "views_test_util.h"

using views_test::SizedViewDelegate;

namespace {

// One child view of a table row. Rows fill the fields by position, so their order matters; visible
// comes last with a default, and a row names it only to hide a child.
struct ChildSpec {
  CefSize preferred;
  int flex;  // -1: leave the layout's default.
  bool visible = true;
};

// One row of the table: a panel of a given size, its children, and the rectangles they should get.
// A hidden child has no entry in expected, so three children with one hidden need two rectangles.
struct BoxCase {
  const char* name;
  CefBoxLayoutSettings settings;
  CefSize panel_size;
  std::vector<ChildSpec> children;
  std::vector<CefRect> expected;  // For the visible children, in order.
};

// Builds settings from the values a row cares about. With the defaults, children start at the near
// edge, stretch across the other axis and get no flex, so a child keeps its preferred length
// unless it is given a weight.
CefBoxLayoutSettings Settings(
    bool horizontal,
    int spacing,
    CefInsets insets = CefInsets(),
    cef_axis_alignment_t main = CEF_AXIS_ALIGNMENT_START,
    cef_axis_alignment_t cross = CEF_AXIS_ALIGNMENT_STRETCH,
    int default_flex = 0) {
  CefBoxLayoutSettings settings;
  settings.horizontal = horizontal;
  settings.between_child_spacing = spacing;
  settings.inside_border_insets = insets;
  settings.main_axis_alignment = main;
  settings.cross_axis_alignment = cross;
  settings.default_flex = default_flex;
  return settings;
}

// The rectangles follow from the space left after preferred sizes, gaps and insets. In the first
// row 400 - 150 - 2 * 2 leaves 246 for the flex child, which starts at 100 + 2 = 102; the last
// child starts at 102 + 246 + 2 = 350. In the second, insets leave a height of 190, and weights 1
// and 3 give 47.5 and 142.5. The expected heights are whole numbers, 47 and 143, which still add
// up to 190.
std::vector<BoxCase> BoxCases() {
  // In the centred row a run of 100 in 300 starts at 100, and a child 20 high in 100 starts at 40.
  // In the end-aligned row the run is 20 + 10 + 20 = 50, so it starts at 50 and the second child
  // at 80. A hidden child also drops its gap: 200 - 50 - 5 = 145. With a default flex of 1, the 80
  // left beside the fixed child is split into 40 and 40.
  return {
      {"flex child takes the space left by preferred sizes",
       Settings(true, 2),
       CefSize(400, 30),
       {{CefSize(100, 10), 0}, {CefSize(0, 10), 1}, {CefSize(50, 10), 0}},
       {CefRect(0, 0, 100, 30), CefRect(102, 0, 246, 30),
        CefRect(350, 0, 50, 30)}},
      {"flex shares in proportion inside the insets",
       Settings(false, 0, CefInsets(5, 5, 5, 5)),
       CefSize(100, 200),
       {{CefSize(0, 0), 1}, {CefSize(0, 0), 3}},
       {CefRect(5, 5, 90, 47), CefRect(5, 52, 90, 143)}},
      {"flex adds to the preferred size",
       Settings(true, 0),
       CefSize(300, 20),
       {{CefSize(100, 20), 1}, {CefSize(0, 20), 1}},
       {CefRect(0, 0, 200, 20), CefRect(200, 0, 100, 20)}},
      {"no flex: centred run, centred cross axis",
       Settings(true, 0, CefInsets(), CEF_AXIS_ALIGNMENT_CENTER,
                CEF_AXIS_ALIGNMENT_CENTER),
       CefSize(300, 100),
       {{CefSize(50, 20), 0}, {CefSize(50, 40), 0}},
       {CefRect(100, 40, 50, 20), CefRect(150, 30, 50, 40)}},
      {"end alignment on both axes",
       Settings(false, 10, CefInsets(), CEF_AXIS_ALIGNMENT_END,
                CEF_AXIS_ALIGNMENT_END),
       CefSize(100, 100),
       {{CefSize(30, 20), 0}, {CefSize(40, 20), 0}},
       {CefRect(70, 50, 30, 20), CefRect(60, 80, 40, 20)}},
      {"hidden children take no space",
       Settings(true, 5),
       CefSize(200, 10),
       {{CefSize(50, 10), 0}, {CefSize(50, 10), 0, false}, {CefSize(0, 10), 1}},
       {CefRect(0, 0, 50, 10), CefRect(55, 0, 145, 10)}},
      {"default flex applies to children without their own",
       Settings(true, 0, CefInsets(), CEF_AXIS_ALIGNMENT_START,
                CEF_AXIS_ALIGNMENT_STRETCH, 1),
       CefSize(100, 10),
       {{CefSize(0, 10), -1}, {CefSize(20, 10), 0}, {CefSize(0, 10), -1}},
       {CefRect(0, 0, 40, 10), CefRect(40, 0, 20, 10), CefRect(60, 0, 40, 10)}},
  };
}

TEST(ViewsLayoutTest, BoxLayoutPlacesChildren) {
  for (const BoxCase& test : BoxCases()) {
    // Names the row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(test.name);
    CefRefPtr<CefPanel> panel = CefPanel::CreatePanel(nullptr);
    CefRefPtr<CefBoxLayout> layout = panel->SetToBoxLayout(test.settings);
    std::vector<CefRefPtr<CefPanel>> visible_children;
    for (const ChildSpec& spec : test.children) {
      CefRefPtr<CefPanel> child =
          CefPanel::CreatePanel(new SizedViewDelegate("child", spec.preferred));
      panel->AddChildView(child);
      // A weight of 0 is set explicitly because it differs from no weight: in the default flex row
      // it holds the middle child at 20 while its neighbours grow.
      if (spec.flex >= 0)
        layout->SetFlexForView(child, spec.flex);
      child->SetVisible(spec.visible);
      if (spec.visible)
        visible_children.push_back(child);
    }
    panel->SetBounds(
        CefRect(0, 0, test.panel_size.width, test.panel_size.height));
    panel->Layout();
    // Stops the test on a mismatch, as the loop below uses one index for both vectors.
    ASSERT_EQ(visible_children.size(), test.expected.size());
    for (size_t i = 0; i < visible_children.size(); ++i) {
      CefRect bounds = visible_children[i]->GetBounds();
      EXPECT_EQ(test.expected[i], bounds)
          << "child " << i << ": " << bounds.x << "," << bounds.y << " "
          << bounds.width << "x" << bounds.height;
    }
  }
}

TEST(ViewsLayoutTest, PreferredSizeOfBoxLayoutSumsTheMainAxis) {
  CefRefPtr<CefPanel> panel = CefPanel::CreatePanel(nullptr);
  CefBoxLayoutSettings settings = Settings(true, 4, CefInsets(1, 2, 3, 4));
  // The tallest child is 20, so the minimum of 30 decides the cross size. The insets (top 1, left
  // 2, bottom 3, right 4) come on top of it, giving 34 high and 10 + 4 + 15 + 2 + 4 = 35 wide.
  settings.minimum_cross_axis_size = 30;
  panel->SetToBoxLayout(settings);
  panel->AddChildView(
      CefPanel::CreatePanel(new SizedViewDelegate("a", CefSize(10, 20))));
  panel->AddChildView(
      CefPanel::CreatePanel(new SizedViewDelegate("b", CefSize(15, 10))));
  EXPECT_EQ(CefSize(10 + 4 + 15 + 2 + 4, 30 + 1 + 3),
            panel->GetPreferredSize());
}

TEST(ViewsLayoutTest, FillLayoutIsTheDefaultAndFillsThePanel) {
  CefRefPtr<CefPanel> panel = CefPanel::CreatePanel(nullptr);
  ASSERT_TRUE(panel->GetLayout());
  EXPECT_TRUE(panel->GetLayout()->AsFillLayout());
  CefRefPtr<CefPanel> child =
      CefPanel::CreatePanel(new SizedViewDelegate("child", CefSize(5, 5)));
  panel->AddChildView(child);
  // Insets are given as top, left, bottom, right, so the child starts at (3, 2) and gets 100 - 3 -
  // 5 = 92 by 50 - 2 - 4 = 44. Its preferred 5 by 5 plays no part.
  panel->SetInsets(CefInsets(2, 3, 4, 5));
  panel->SetBounds(CefRect(0, 0, 100, 50));
  panel->Layout();
  EXPECT_EQ(CefRect(3, 2, 92, 44), child->GetBounds());
}

TEST(ViewsLayoutTest, ReplacedLayoutIsNoLongerValid) {
  CefRefPtr<CefPanel> panel = CefPanel::CreatePanel(nullptr);
  // Keeping this reference lets the test question the old layout after the panel has replaced it.
  CefRefPtr<CefLayout> fill = panel->GetLayout();
  CefRefPtr<CefBoxLayout> box = panel->SetToBoxLayout(CefBoxLayoutSettings());
  EXPECT_FALSE(fill->IsValid());
  EXPECT_TRUE(box->IsValid());
  EXPECT_TRUE(panel->GetLayout()->AsBoxLayout());
}

TEST(ViewsLayoutTest, ChildOrderFollowsAddReorderAndRemove) {
  CefRefPtr<CefPanel> panel = CefPanel::CreatePanel(nullptr);
  CefRefPtr<CefPanel> a = CefPanel::CreatePanel(nullptr);
  CefRefPtr<CefPanel> b = CefPanel::CreatePanel(nullptr);
  CefRefPtr<CefPanel> c = CefPanel::CreatePanel(nullptr);
  a->SetID(1);
  b->SetID(2);
  c->SetID(3);
  panel->AddChildView(a);
  panel->AddChildView(c);
  // Inserting at 1 pushes c back and gives a, b, c, so the IDs read 1, 2, 3.
  panel->AddChildViewAt(b, 1);
  ASSERT_EQ(3u, panel->GetChildViewCount());
  EXPECT_EQ(2, panel->GetChildViewAt(1)->GetID());
  // An index of -1 means the end: the order becomes b, c, a, with ID 1 now at index 2.
  panel->ReorderChildView(a, -1);
  EXPECT_EQ(1, panel->GetChildViewAt(2)->GetID());
  EXPECT_TRUE(panel->GetViewForID(3)->IsSame(c));
  EXPECT_TRUE(c->GetParentView()->IsSame(panel));
  // Removal detaches the view but does not destroy it, as the test still holds a reference.
  // Lookups by its ID then find nothing, and an index past the two remaining children gives null.
  panel->RemoveChildView(c);
  EXPECT_FALSE(c->IsAttached());
  EXPECT_TRUE(c->IsValid());
  EXPECT_FALSE(panel->GetViewForID(3));
  EXPECT_FALSE(panel->GetChildViewAt(5));
  panel->RemoveAllChildViews();
  EXPECT_EQ(0u, panel->GetChildViewCount());
}

}  // namespace
