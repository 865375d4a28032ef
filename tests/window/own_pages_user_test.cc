// The browser's own pages in a small window, used with real input through
// the X server: the start page's top stays in reach of the wheel once it
// lists the history, and the omnibar's sidebar button says why it opens
// nothing on these pages.

#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "include/views/cef_browser_view.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kStartPage[] = "pennyloom://app/startpage";
constexpr char kStartPageTitle[] = "Pennyloom";
constexpr char kNoSidebarNote[] = "The sidebar works on shops' pages only";

// Runs xdotool on the test's display; the window's events are handled
// afterwards, in order, by the waits of the test.
bool XdoTool(const std::string& args) {
  const std::string command = "timeout 30 xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

class OwnPagesUserTest : public TabbedWindowTest {
 protected:
  CefRefPtr<CefFrame> ActivePage() {
    CefRefPtr<CefBrowser> browser = tabs_->GetActiveBrowser();
    return browser ? browser->GetMainFrame() : nullptr;
  }

  void Load(const std::string& url) {
    tabs_->NavigateActiveTab(url);
    ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(url); })) << url;
  }

  // Makes the window 800 x 600 and waits until it is.
  void MakeWindowSmall() {
    CefRefPtr<CefWindow> window = window_->window();
    window->SetSize(CefSize(800, 600));
    ASSERT_TRUE(RunUntil([&] { return window->GetBounds().width == 800; }));
  }

  // The window titled |title| is found (it reaches the X server as the test
  // lets it handle events) and |actions| run on it.
  bool OnWindow(const std::string& title, const std::string& actions) {
    const std::string search = "search --onlyvisible --name '^" + title + "$'";
    return RunUntil([&] { return XdoTool(search); }) &&
           XdoTool(search + " " + actions);
  }
};

TEST_F(OwnPagesUserTest, TheStartPagesTopIsInReachWithItsListsShown) {
  // Eight pages visited, for the start page's list.
  for (int i = 0; i < 8; ++i) {
    ASSERT_NO_FATAL_FAILURE(
        Load("https://tests/other_tests?visit=" + std::to_string(i)));
  }
  ASSERT_NO_FATAL_FAILURE(MakeWindowSmall());
  const char kTiles[] = "document.querySelectorAll('#recent a').length";
  // History is written in order but not at once: the list may come short.
  std::string tiles;
  ASSERT_TRUE(RunUntil([&] {
    Load(kStartPage);
    tiles = Evaluate(ActivePage(), kTiles);
    return tiles == "8";
  })) << tiles;
  // The page is taller than the window, once the page has the window's
  // new size.
  ASSERT_TRUE(RunUntil([&] {
    return Evaluate(ActivePage(),
                    "document.scrollingElement.scrollHeight > "
                    "innerHeight + 40") == "true";
  })) << Evaluate(ActivePage(), "document.scrollingElement.scrollHeight")
      << " " << Evaluate(ActivePage(), "innerHeight");

  // Wheel down, then up again as far as it goes: the logo is in view. A
  // wheel that reaches the page before it takes input is lost, so the page
  // is wheeled until it moves.
  EXPECT_TRUE(RunUntil([&] {
    OnWindow(kStartPageTitle,
             "mousemove --window %1 400 400 click --repeat 10 --delay 40 5");
    return Evaluate(ActivePage(), "scrollY > 0") == "true";
  })) << "the wheel did not scroll the page";
  ASSERT_TRUE(OnWindow(kStartPageTitle,
                       "mousemove --window %1 400 400 click --repeat 20 "
                       "--delay 40 4"));
  const char kLogoShown[] =
      "(function(){var r=document.querySelector('h1').getBoundingClientRect();"
      "return scrollY===0&&r.top>=0&&r.bottom<=innerHeight;})()";
  std::string shown;
  EXPECT_TRUE(RunUntil([&] {
    shown = Evaluate(ActivePage(), kLogoShown);
    return shown == "true";
  })) << "logo at "
      << Evaluate(ActivePage(),
                  "document.querySelector('h1').getBoundingClientRect().top");
}

TEST_F(OwnPagesUserTest, TheSidebarButtonSaysWhyItOpensNothingOnOwnPages) {
  ASSERT_NO_FATAL_FAILURE(Load(kStartPage));
  CefRefPtr<PennyloomOmnibarHtml> omnibar = views_->GetOmnibarHtml();
  ASSERT_TRUE(omnibar && omnibar->GetBrowser());
  CefRefPtr<CefFrame> bar = omnibar->GetBrowser()->GetMainFrame();
  const char kTitle[] = "document.getElementById('sidebar').title";
  ASSERT_TRUE(RunUntil([&] { return Evaluate(bar, kTitle) == kNoSidebarNote; }))
      << Evaluate(bar, kTitle);

  // Clicked, the button says so in the bar, and the sidebar stays shut.
  const std::string center = Evaluate(
      bar,
      "(function(){var r=document.getElementById('sidebar')."
      "getBoundingClientRect();return Math.round(r.left+r.width/2)+' '+"
      "Math.round(r.top+r.height/2);})()");
  const size_t space = center.find(' ');
  ASSERT_NE(std::string::npos, space) << center;
  const CefRect view = omnibar->GetBrowserView()->GetBoundsInScreen();
  const int x = view.x + std::stoi(center.substr(0, space));
  const int y = view.y + std::stoi(center.substr(space + 1));
  ASSERT_TRUE(XdoTool("mousemove " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1"));
  EXPECT_TRUE(RunUntil([&] {
    return PageText(omnibar->GetBrowser()).find(kNoSidebarNote) !=
           std::string::npos;
  })) << PageText(omnibar->GetBrowser());
  EXPECT_FALSE(views_->IsSidebarPanelVisible());

  // On a web page the button is the plain toggle again.
  ASSERT_NO_FATAL_FAILURE(Load("https://tests/other_tests"));
  EXPECT_TRUE(RunUntil([&] { return Evaluate(bar, kTitle) == "Sidebar"; }));
  EXPECT_EQ(std::string::npos,
            PageText(omnibar->GetBrowser()).find(kNoSidebarNote));
}

}  // namespace
}  // namespace client::window_test
