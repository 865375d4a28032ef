// The sidebar takes its room beside the page, and the page lays itself out
// in what is left: on the demo shop's product pages nothing (the title, the
// price overlay's buttons) runs past the page's right edge.

#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "include/views/cef_browser_view.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

// The page's width, and whether every element of its content ends inside
// it.
constexpr char kWidthScript[] = "document.documentElement.clientWidth";
constexpr char kOverflowScript[] =
    "Array.from(document.querySelectorAll('main, main *')).filter(function(e)"
    "{return e.getBoundingClientRect().right>"
    "document.documentElement.clientWidth+0.5;})"
    ".map(function(e){return e.tagName+(e.id?'#'+e.id:'');}).join()";

class SidebarRoomTest : public TabbedWindowTest {
 protected:
  // The page's width in pixels; 0 when the page gave no answer.
  static int Width(CefRefPtr<CefFrame> page) {
    return std::atoi(Evaluate(page, kWidthScript).c_str());
  }
};

TEST_F(SidebarRoomTest, AProductPageFitsBesideTheSidebar) {
  for (const std::string product :
       {"https://tests/product/kettle", "https://tests/product/teapot",
        "https://tests/product/headphones"}) {
    if (views_->IsSidebarPanelVisible()) {
      views_->ToggleSidebar();
    }
    tabs_->NavigateActiveTab(product);
    ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(product); })) << product;
    CefRefPtr<CefFrame> page = tabs_->GetActiveBrowser()->GetMainFrame();
    int full = 0;
    ASSERT_TRUE(RunUntil([&] { return (full = Width(page)) > 700; }))
        << product << " is " << full << " pixels wide";
    EXPECT_EQ("", Evaluate(page, kOverflowScript)) << product;

    views_->ToggleSidebar();
    int width = 0;
    ASSERT_TRUE(RunUntil([&] {
      width = Width(page);
      return width > 0 && width < full - 300;
    })) << product
        << ": the page did not narrow (" << width << " of " << full << ")";
    std::string overflowing;
    EXPECT_TRUE(RunUntil([&] {
      overflowing = Evaluate(page, kOverflowScript);
      return overflowing.empty();
    })) << product
        << " at " << width << " pixels: " << overflowing;
  }
}

}  // namespace
}  // namespace client::window_test
