// Where a new window opens when nothing asked for its place: below and right
// of the last active window, as desktop browsers cascade theirs, inside the
// work area, and never exactly over another open window.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/window_placement.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

using window_placement::kCascadeStep;

// Writes a rectangle as "x,y widthxheight", so (100, 120, 640, 480) becomes "100,120 640x480".
// Comparing these strings makes a failed expectation print both places in readable form.
std::string Text(const CefRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height);
}

struct CascadeCase {
  const char* name;
  CefRect previous;
  CefRect work_area;
  CefRect expected;
};

TEST(WindowPlacementTest, CascadesOneStepInsideTheWorkArea) {
  const CefRect screen(0, 0, 1600, 1000);
  // This work area starts 24 below the top and still ends at 1000, so a placement that ignored its
  // origin would put the title bar under the panel.
  const CefRect below_a_panel(0, 24, 1600, 976);
  // The sizes make each edge case overflow by a little. With a step of 30, which the literals in
  // the next test fit, 790 + 30 + 800 = 1620 passes the right edge at 1600, and 390 + 30 + 600 =
  // 1020 passes the bottom at 1000. Either overflow sends both coordinates back, not just the one
  // that ran out. An empty work area means no limits: the step is added and nothing wraps or
  // shrinks.
  const CascadeCase kCases[] = {
      {"one step down and right", CefRect(400, 200, 800, 600), screen,
       CefRect(400 + kCascadeStep, 200 + kCascadeStep, 800, 600)},
      {"past the right edge: back to the top left", CefRect(790, 100, 800, 600),
       screen, CefRect(kCascadeStep, kCascadeStep, 800, 600)},
      {"past the bottom edge: back to the top left",
       CefRect(100, 390, 800, 600), screen,
       CefRect(kCascadeStep, kCascadeStep, 800, 600)},
      {"larger than the work area", CefRect(0, 0, 2000, 1200), screen,
       CefRect(kCascadeStep, kCascadeStep, 1600 - kCascadeStep,
               1000 - kCascadeStep)},
      {"under a panel, the title bar stays below it", CefRect(0, 0, 800, 600),
       below_a_panel, CefRect(kCascadeStep, 24 + kCascadeStep, 800, 600)},
      {"no work area known", CefRect(10, 20, 300, 200), CefRect(),
       CefRect(10 + kCascadeStep, 20 + kCascadeStep, 300, 200)},
  };
  for (const CascadeCase& c : kCases) {
    EXPECT_EQ(Text(c.expected),
              Text(window_placement::CascadeFrom(c.previous, c.work_area)))
        << c.name;
  }
}

TEST(WindowPlacementTest, StepsPastWindowsAlreadyThere) {
  const CefRect screen(0, 0, 1600, 1000);
  const CefRect active(100, 100, 640, 480);
  // The active window is itself in the list. The window at 160,160 has another size but still
  // blocks that corner, so the search goes 130, 160, 190. The one at 400,400 lies off the path and
  // must not matter.
  const std::vector<CefRect> taken = {active, CefRect(130, 130, 640, 480),
                                      CefRect(160, 160, 500, 300),
                                      CefRect(400, 400, 640, 480)};
  EXPECT_EQ(Text(CefRect(190, 190, 640, 480)),
            Text(window_placement::Beside(active, taken, screen)));
}

TEST(WindowPlacementTest, CentresInTheWorkArea) {
  // Half of the free space goes on each side, counted from the work area's origin: x is (1600 -
  // 800) / 2 = 400, y is 24 + (976 - 600) / 2 = 212.
  EXPECT_EQ(Text(CefRect(400, 212, 800, 600)),
            Text(window_placement::CenteredIn(CefSize(800, 600),
                                              CefRect(0, 24, 1600, 976))));
  // A size larger than the area is cut down to it, rather than centred with negative coordinates.
  EXPECT_EQ(Text(CefRect(0, 0, 640, 480)),
            Text(window_placement::CenteredIn(CefSize(800, 600),
                                              CefRect(0, 0, 640, 480))));
}

// The OpenWindow constructor has already waited, so readiness is final here; null lets the caller
// stop with ASSERT_TRUE.
std::unique_ptr<OpenWindow> OpenDefaultWindow() {
  auto window = std::make_unique<OpenWindow>(
      std::make_unique<RootWindowConfig>(CommandLineWith({})));
  return window->ready() ? std::move(window) : nullptr;
}

// Where the window is on the screen, once it is shown there.
std::optional<CefRect> ShownBounds(const OpenWindow& window) {
  CefRefPtr<CefWindow> cef_window = window.window();
  if (!cef_window || !RunUntil([&] { return cef_window->IsVisible(); })) {
    return std::nullopt;
  }
  return cef_window->GetBoundsInScreen();
}

// New windows, each opened with nothing said about its place, as Ctrl+N and
// a second launch open them.
TEST(NewWindowPlacementTest, NewWindowsOpenBesideTheActiveOne) {
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  std::unique_ptr<OpenWindow> first = OpenDefaultWindow();
  ASSERT_TRUE(first);
  const CefRect first_bounds(100, 120, 640, 480);
  first->window()->SetBounds(first_bounds);
  // The new bounds may not apply at once, and every place expected below is counted from them, so
  // the test goes on only when the window reports them.
  ASSERT_TRUE(RunUntil([&] {
    return first->window()->GetBoundsInScreen() == first_bounds;
  })) << Text(first->window()->GetBoundsInScreen());
  // Tells the manager directly, so that the result does not hang on which window the desktop gives
  // focus to.
  manager->OnRootWindowActivated(first->root());

  std::unique_ptr<OpenWindow> second = OpenDefaultWindow();
  ASSERT_TRUE(second);
  const CefRect beside_first(100 + kCascadeStep, 120 + kCascadeStep, 640, 480);
  std::optional<CefRect> shown = ShownBounds(*second);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Text(beside_first), Text(*shown));

  // Opened before the second became the active window: past it, not over
  // it.
  std::unique_ptr<OpenWindow> third = OpenDefaultWindow();
  ASSERT_TRUE(third);
  shown = ShownBounds(*third);
  ASSERT_TRUE(shown);
  // The second window holds the place one step from the first, so the third lands two steps away.
  EXPECT_EQ(
      Text(CefRect(100 + 2 * kCascadeStep, 120 + 2 * kCascadeStep, 640, 480)),
      Text(*shown));

  // The next one beside the window the user works in.
  manager->OnRootWindowActivated(second->root());
  std::unique_ptr<OpenWindow> fourth = OpenDefaultWindow();
  ASSERT_TRUE(fourth);
  shown = ShownBounds(*fourth);
  ASSERT_TRUE(shown);
  // One step from the second window is where the third stands, so the fourth goes one further,
  // three steps from the first. All earlier windows must stay open until here to keep their places
  // taken.
  EXPECT_EQ(
      Text(CefRect(100 + 3 * kCascadeStep, 120 + 3 * kCascadeStep, 640, 480)),
      Text(*shown));
}

}  // namespace
}  // namespace client::window_test
