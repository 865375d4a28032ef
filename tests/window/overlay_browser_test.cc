// The overlay browser of a real window: a second browser floating over the
// page, which Ctrl+Shift+O moves into a window of its own and back.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/views/cef_window.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/window/views_overlay_browser.h"
#include "pennyloom/browser/window/views_window.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr uint32_t kCtrlShift = EVENTFLAG_CONTROL_DOWN | EVENTFLAG_SHIFT_DOWN;
constexpr int kKeyO = 'O';

// A window whose own browser and overlay browser both show one page.
class OverlayBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    OpenWindowWith({"show-overlay-browser", "disable-tabs", "disable-sidebar"});
  }

  void OpenWindowWith(const std::vector<std::string>& switches) {
    url_ = PageUrl("OverlayPage");
    auto config = std::make_unique<RootWindowConfig>(CommandLineWith(switches));
    config->url = url_;
    window_ = std::make_unique<OpenWindow>(std::move(config));
    ASSERT_TRUE(window_->ready());
    overlay_ = window_->views_window()->GetOverlayBrowser();
    ASSERT_TRUE(overlay_);
    ASSERT_TRUE(overlay_->browser_view());
    ASSERT_TRUE(RunUntil([this] {
      return ShowsLoaded(overlay_->browser_view()->GetBrowser(), url_);
    }));
    browser_ = overlay_->browser_view()->GetBrowser();
  }

  // Resizes the window and waits until the overlay shows or hides.
  void ResizeWindow(int width, int height, bool shown) {
    CefRefPtr<CefWindow> window = window_->window();
    window->SetSize(CefSize(width, height));
    ASSERT_TRUE(RunUntil([&] {
      const CefRect bounds = window->GetBounds();
      return bounds.width == width && bounds.height == height &&
             overlay_->controller()->IsVisible() == shown;
    })) << width
        << "x" << height;
  }

  void TearDown() override {
    overlay_ = nullptr;
    browser_ = nullptr;
    if (window_ && !window_->closed()) {
      EXPECT_TRUE(window_->CloseAndWait());
    }
  }

  // The pop-out window's browser view, or null.
  CefRefPtr<CefBrowserView> PoppedOutView() {
    CefRefPtr<CefWindow> popout = overlay_->popout_window();
    if (!popout || popout->GetChildViewCount() != 1) {
      return nullptr;
    }
    return popout->GetChildViewAt(0)->AsBrowserView();
  }

  bool IsPoppedIn() {
    return overlay_->browser_view() && overlay_->controller() &&
           overlay_->controller()->IsValid() && !overlay_->popout_window();
  }

  std::string url_;
  std::unique_ptr<OpenWindow> window_;
  CefRefPtr<ViewsOverlayBrowser> overlay_;
  CefRefPtr<CefBrowser> browser_;
};

TEST_F(OverlayBrowserTest, FloatsTwoHundredPixelsInFromEveryEdge) {
  EXPECT_EQ("OverlayPage", PageText(browser_));
  EXPECT_NE(browser_->GetIdentifier(), window_->browser()->GetIdentifier());

  CefRefPtr<CefOverlayController> controller = overlay_->controller();
  // Below 600 pixels either way less than the minimum 200 x 200 is left.
  const struct {
    int width;
    int height;
    bool shown;
  } kCases[] = {
      {900, 700, true}, {600, 600, true}, {599, 700, false}, {700, 599, false}};
  for (const auto& c : kCases) {
    ResizeWindow(c.width, c.height, c.shown);
    if (c.shown) {
      EXPECT_EQ(CefRect(200, 200, c.width - 400, c.height - 400),
                controller->GetBounds());
    }
    // While shown, the overlay is no place to drag the window by.
    std::vector<CefDraggableRegion> regions;
    overlay_->UpdateDraggableRegions(regions);
    ASSERT_EQ(c.shown ? 1u : 0u, regions.size());
    if (c.shown) {
      EXPECT_FALSE(regions[0].draggable);
      EXPECT_EQ(controller->GetBounds(), regions[0].bounds);
    }
  }
}

TEST_F(OverlayBrowserTest, CtrlShiftOPopsThePageOutAndBackIn) {
  ResizeWindow(900, 700, /*shown=*/true);

  // Out: the same browser, page and all, in a window of its own.
  window_->window()->SendKeyPress(kKeyO, kCtrlShift);
  ASSERT_TRUE(RunUntil([&] { return PoppedOutView() != nullptr; }));
  EXPECT_FALSE(overlay_->controller());
  EXPECT_FALSE(overlay_->browser_view());
  EXPECT_TRUE(overlay_->IsValid());
  CefRefPtr<CefWindow> popout = overlay_->popout_window();
  EXPECT_TRUE(RunUntil([&] { return popout->IsVisible(); }));
  EXPECT_TRUE(PoppedOutView()->GetBrowser()->IsSame(browser_));
  EXPECT_EQ("OverlayPage", PageText(browser_));

  // In again by the same key in the pop-out window, where it was placed.
  popout->SendKeyPress(kKeyO, kCtrlShift);
  ASSERT_TRUE(RunUntil([&] { return IsPoppedIn(); }));
  EXPECT_TRUE(RunUntil([&] { return popout->IsClosed(); }));
  EXPECT_TRUE(overlay_->browser_view()->GetBrowser()->IsSame(browser_));
  EXPECT_TRUE(RunUntil([&] { return overlay_->controller()->IsVisible(); }));
  EXPECT_EQ(CefRect(200, 200, 500, 300), overlay_->controller()->GetBounds());
  EXPECT_EQ("OverlayPage", PageText(browser_));

  // Closing the pop-out window returns the page too.
  ASSERT_TRUE(window_->views_window()->OnAccelerator(window_->window(),
                                                     commands::kPopOutOverlay));
  ASSERT_TRUE(RunUntil([&] { return PoppedOutView() != nullptr; }));
  popout = overlay_->popout_window();
  popout->Close();
  EXPECT_TRUE(RunUntil([&] { return IsPoppedIn() && popout->IsClosed(); }));
  EXPECT_TRUE(browser_->IsValid());
  EXPECT_EQ("OverlayPage", PageText(browser_));
}

// A tabbed window keeps its own browser view hidden: the overlay follows
// the window all the same, and its page is the window's first tab's too.
class TabbedOverlayBrowserTest : public OverlayBrowserTest {
 protected:
  void SetUp() override { OpenWindowWith({"show-overlay-browser"}); }
};

TEST_F(TabbedOverlayBrowserTest, FollowsTheWindowSize) {
  ResizeWindow(1000, 800, /*shown=*/true);
  EXPECT_EQ(CefRect(200, 200, 600, 400), overlay_->controller()->GetBounds());
  ResizeWindow(580, 800, /*shown=*/false);
  CefRefPtr<ViewsWindow> views_window = window_->views_window();
  EXPECT_TRUE(RunUntil([&] {
    CefRefPtr<CefBrowser> tab = views_window->GetActiveBrowser();
    return tab && ShowsLoaded(tab, url_);
  }));
}

TEST_F(OverlayBrowserTest, ClosingTheWindowClosesThePoppedOutPage) {
  window_->window()->SendKeyPress(kKeyO, kCtrlShift);
  ASSERT_TRUE(RunUntil([&] { return PoppedOutView() != nullptr; }));
  CefRefPtr<CefWindow> popout = overlay_->popout_window();

  ASSERT_TRUE(window_->CloseAndWait());
  // The page does not come back: its window and browser end with the window.
  EXPECT_TRUE(RunUntil([&] { return popout->IsClosed(); }));
  EXPECT_TRUE(RunUntil([&] { return !browser_->IsValid(); }));
  EXPECT_FALSE(overlay_->IsValid());
}

TEST_F(OverlayBrowserTest, APageThatClosesItselfLeavesTheWindowOpen) {
  browser_->GetMainFrame()->ExecuteJavaScript("window.close();", url_, 0);
  ASSERT_TRUE(RunUntil([&] { return !browser_->IsValid(); }));
  EXPECT_TRUE(RunUntil([&] { return !overlay_->controller(); }));
  EXPECT_FALSE(overlay_->IsValid());
  // The key does nothing any more; the window and its own page stay.
  EXPECT_FALSE(window_->views_window()->OnAccelerator(
      window_->window(), commands::kPopOutOverlay));
  EXPECT_FALSE(window_->closed());
  EXPECT_TRUE(window_->WaitForPage(url_));
}

}  // namespace
}  // namespace client::window_test
