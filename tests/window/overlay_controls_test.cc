// The overlay controls of a frameless window without standard window
// buttons: the menu button, the location bar and the panel of window buttons
// float over the page.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "include/views/cef_label_button.h"
#include "pennyloom/browser/window/views_overlay_controls.h"
#include "pennyloom/browser/window/views_window.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

// Opens a frameless window with the controls switched to the bottom, then checks where they are
// placed and what the window buttons show. SetUp builds the window and keeps its controls object,
// which both tests read through controls_. Each test changes the window's size or state, waits
// with RunUntil for the change to arrive, and only then compares bounds or labels.
class BottomOverlayControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto config = std::make_unique<RootWindowConfig>(
        CommandLineWith({"hide-frame", "hide-controls", "disable-tabs",
                         "use-bottom-controls"}));
    config->with_controls = false;
    config->url = PageUrl("OverlayControls");
    window_ = std::make_unique<OpenWindow>(std::move(config));
    ASSERT_TRUE(window_->ready());
    // The controls may not exist yet when the window reports ready, so controls_ is fetched only
    // after this wait.
    ASSERT_TRUE(RunUntil([this] {
      return window_->views_window()->GetOverlayControls() != nullptr;
    }));
    controls_ = window_->views_window()->GetOverlayControls();
  }

  void TearDown() override {
    // The test's own reference goes before the window closes, so it does not outlive the window.
    controls_ = nullptr;
    EXPECT_TRUE(window_->CloseAndWait());
  }

  // Nothing in this chain is checked for null: the index must be that of a label button in the
  // panel.
  CefRefPtr<CefLabelButton> WindowButton(int index) {
    return controls_->panel()
        ->GetChildViewAt(index)
        ->AsButton()
        ->AsLabelButton();
  }

  std::unique_ptr<OpenWindow> window_;
  CefRefPtr<ViewsOverlayControls> controls_;
};

TEST_F(BottomOverlayControlsTest, ControlsSitAtTheBottom) {
  CefRefPtr<CefWindow> window = window_->window();
  window->SetSize(CefSize(700, 500));
  CefRefPtr<CefOverlayController> panel = controls_->panel_controller();
  CefRefPtr<CefOverlayController> menu = controls_->menu_controller();
  CefRefPtr<CefOverlayController> location = controls_->location_controller();
  ASSERT_TRUE(panel);
  // The window's width alone does not show that the controls were laid out again. The bar's does:
  // 700 less 100 on either side is 500.
  ASSERT_TRUE(RunUntil([&] {
    return window->GetBounds().width == 700 &&
           location->GetBounds().width == 500 && location->IsVisible();
  }));

  const CefRect panel_bounds = panel->GetBounds();
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_EQ(4, panel_bounds.x);
  // Here 500 is the window's height, so the panel's bottom edge is at 496.
  EXPECT_EQ(500 - 4, panel_bounds.y + panel_bounds.height);
  const CefRect menu_bounds = menu->GetBounds();
  EXPECT_EQ(700 - 4, menu_bounds.x + menu_bounds.width);
  EXPECT_EQ(500 - 4, menu_bounds.y + menu_bounds.height);
  const CefRect bar = location->GetBounds();
  EXPECT_EQ(100, bar.x);
  // With equal heights and both bottom edges at 496, bar and menu button line up.
  EXPECT_EQ(menu_bounds.height, bar.height);
  EXPECT_EQ(500 - bar.height - 4, bar.y);

  // Close, maximise and minimise, in that order.
  EXPECT_EQ("X", WindowButton(0)->GetText().ToString());
  EXPECT_EQ("o", WindowButton(1)->GetText().ToString());
  EXPECT_EQ("-", WindowButton(2)->GetText().ToString());
}

TEST_F(BottomOverlayControlsTest, TheMaximiseButtonShowsTheState) {
  CefRefPtr<CefWindow> window = window_->window();
  // Calls the press handler directly, without mouse input.
  controls_->OnButtonPressed(WindowButton(1));
  ASSERT_TRUE(RunUntil([&] { return window->IsMaximized(); }));
  EXPECT_EQ("O", WindowButton(1)->GetText().ToString());

  // Restored by other means, the label follows at the next layout.
  window->Restore();
  ASSERT_TRUE(RunUntil([&] { return !window->IsMaximized(); }));
  // This resize brings about that layout.
  window->SetSize(CefSize(650, 450));
  EXPECT_TRUE(RunUntil([&] { return WindowButton(1)->GetText() == "o"; }));
}

}  // namespace
}  // namespace client::window_test
