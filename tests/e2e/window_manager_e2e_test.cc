// The real browser under a window manager, which draws frames and keeps the
// maximised and full-screen states: where windows reopen, which state they
// come back to, and the window test page moving the window that shows it.

#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

namespace {

constexpr char kOpenerPage[] = R"html(<!DOCTYPE html>
<html><head><title>Opener</title></head><body style="margin:0">
<button style="width:100%;height:300px"
        onclick="window.open('popup.html', 'small', 'width=300,height=200')">
open</button></body></html>)html";

constexpr char kPopupPage[] = R"html(<!DOCTYPE html>
<html><head><title>Small</title></head><body>small</body></html>)html";

constexpr char kFullscreenPage[] = R"html(<!DOCTYPE html>
<html><head><title>Windowed</title></head><body style="margin:0">
<button style="width:100%;height:300px"
        onclick="document.documentElement.requestFullscreen()">full</button>
<script>
  document.addEventListener('fullscreenchange', () => {
    document.title =
        document.fullscreenElement ? 'InFullscreen' : 'LeftFullscreen';
  });
</script></body></html>)html";

class WindowManagerTest : public test_support::DesktopTest {
 protected:
  WindowManagerTest() : DesktopTest("wm", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "opener.html", kOpenerPage);
    test_support::WriteFile(home_ / "popup.html", kPopupPage);
    test_support::WriteFile(home_ / "fullscreen.html", kFullscreenPage);
  }

  void Start(const std::string& page, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--url=file://" + (home_ / page).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, args, home_ / "browser.log");
    ASSERT_GT(pid_, 0);
  }

  // The id of the visible window whose whole title is |title|.
  std::string WindowNamed(const std::string& title) {
    return FindWindow(title);
  }

  // The browser's visible top-level window.
  std::string WindowOfBrowser() {
    return FindWindowMatching("--pid " + std::to_string(pid_));
  }

  std::vector<std::string> VisibleWindowsOfBrowser() {
    std::vector<std::string> ids;
    const std::string list = RunOnDisplay(
        "xdotool search --onlyvisible --pid " + std::to_string(pid_));
    size_t start = 0;
    while (start < list.size()) {
      const size_t end = list.find('\n', start);
      ids.push_back(list.substr(start, end - start));
      start = end == std::string::npos ? list.size() : end + 1;
    }
    return ids;
  }

  bool WaitUntilGone(const std::string& title) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (RunOnDisplay("xdotool search --onlyvisible --name '^" + title + "$'")
              .empty())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // X, Y, WIDTH and HEIGHT of the window's own area, as the server has it.
  std::map<std::string, int> Geometry(const std::string& window) {
    std::map<std::string, int> geometry;
    const std::string shell =
        RunOnDisplay("xdotool getwindowgeometry --shell " + window);
    size_t start = 0;
    while (start < shell.size()) {
      const size_t end = shell.find('\n', start);
      const std::string line = shell.substr(start, end - start);
      const size_t equals = line.find('=');
      const std::string key = line.substr(0, equals);
      if (key == "X" || key == "Y" || key == "WIDTH" || key == "HEIGHT")
        geometry[key] = atoi(line.c_str() + equals + 1);
      start = end == std::string::npos ? shell.size() : end + 1;
    }
    return geometry;
  }

  // The window manager's state atoms of |window|.
  std::string WmState(const std::string& window) {
    return RunOnDisplay("xprop -id " + window + " _NET_WM_STATE");
  }

  // Waits until the window manager's state of |window| holds |present| and
  // not |absent| (state atom names, e.g. "FULLSCREEN"; |absent| may be null).
  bool WaitForWmState(const std::string& window,
                      const char* present,
                      const char* absent,
                      std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string state = WmState(window);
      if (state.find(present) != std::string::npos &&
          (!absent || state.find(absent) == std::string::npos)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  bool CloseAndWaitForExit(const std::string& window) {
    if (!XdoTool("windowactivate --sync " + window + " key ctrl+w"))
      return false;
    int code = -1;
    if (!test_support::WaitForExit(pid_, std::chrono::seconds(60), &code))
      return false;
    pid_ = -1;
    return code == 0;
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // The drag regions the browser last gave its window, as its log has them.
  std::string LastDragRegions() {
    const std::string log = Log();
    const size_t last = log.rfind("SetDraggableRegions - ");
    return last == std::string::npos ? std::string() : log.substr(last);
  }

  // Whether the drag regions the browser last gave its window make the point
  // |x|, |y| of the window draggable: in a draggable region and in no hole.
  bool DragRegionsCover(int x, int y) {
    const std::string regions = LastDragRegions();
    bool draggable = false;
    bool hole = false;
    for (size_t at = regions.find("region["); at != std::string::npos;
         at = regions.find("region[", at + 1)) {
      const size_t fields = regions.find("]: ", at);
      int left = 0, top = 0, width = 0, height = 0, drag = 0;
      if (fields == std::string::npos ||
          sscanf(regions.c_str() + fields,
                 "]: x=%d y=%d w=%d h=%d draggable=%d", &left, &top, &width,
                 &height, &drag) != 5) {
        continue;
      }
      if (x >= left && x < left + width && y >= top && y < top + height)
        (drag ? draggable : hole) = true;
    }
    return draggable && !hole;
  }
};

// A window reopens with the size and place it closed with, however often the
// browser restarts, and a popup closed in between changes neither.
TEST_F(WindowManagerTest, WindowReopensWhereItClosed) {
  Start("opener.html", {"--disable-tabs"});
  std::string window = WindowNamed("Opener");
  ASSERT_FALSE(window.empty()) << Log();
  const std::map<std::string, int> first = Geometry(window);
  ASSERT_EQ(4u, first.size());

  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " 200 100 click 1"));
  const std::string popup = WindowNamed("Small");
  ASSERT_FALSE(popup.empty()) << Log();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + popup + " key ctrl+w"));
  ASSERT_TRUE(WaitUntilGone("Small"));
  ASSERT_TRUE(CloseAndWaitForExit(window)) << Log();

  for (int restart = 0; restart < 2; ++restart) {
    Start("opener.html", {"--disable-tabs"});
    window = WindowNamed("Opener");
    ASSERT_FALSE(window.empty()) << Log();
    EXPECT_EQ(first, Geometry(window)) << "restart " << restart;
    ASSERT_TRUE(CloseAndWaitForExit(window)) << Log();
  }
}

// Where the drawn buttons of a tabbed window sit (their centres, below the
// menu bar), a point of the tab strip's empty, draggable band from the right
// edge, and a point of the first tab.
constexpr int kCloseButtonX = 19;
constexpr int kMinimizeButtonX = 39;
constexpr int kZoomButtonX = 59;
constexpr int kWindowButtonsY = 36;
constexpr int kDragBandFromRight = 60;
constexpr int kDragBandY = 40;
constexpr int kFirstTabX = 150;
constexpr int kFirstTabY = 45;

// The drawn window buttons lie in the tab strip's drag band and still work
// as buttons; a double click on the band zooms the window and gives it
// back, as a title bar does.
TEST_F(WindowManagerTest, TabStripButtonsAndDoubleClickWork) {
  Start("opener.html", {});
  const std::string window = WindowOfBrowser();
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_FALSE(WindowNamed("Opener").empty()) << Log();
  auto click = [&](int x, int y, const std::string& clicks) {
    return XdoTool("windowactivate --sync " + window + " mousemove --window " +
                   window + " " + std::to_string(x) + " " + std::to_string(y) +
                   " " + clicks);
  };
  // A double click on the band, from the window's right edge as it is now.
  // The band is the tab strip page's: after a zoom the page lays itself out
  // again and reports its band anew, which on a busy machine comes a while
  // after the window has its new size; a double click before that meets no
  // band. So the click waits until the browser has the band at that point.
  auto double_click_band = [&](const char* present, const char* absent) {
    const int x = Geometry(window).at("WIDTH") - kDragBandFromRight;
    const std::string at = std::to_string(x) + "," + std::to_string(kDragBandY);
    if (!WaitFor([&] { return DragRegionsCover(x, kDragBandY); },
                 std::chrono::seconds(60))) {
      return "no band at " + at + "; the browser's last drag regions:\n" +
             LastDragRegions();
    }
    if (!click(x, kDragBandY, "click --repeat 2 --delay 60 1"))
      return "xdotool failed at " + at;
    if (!WaitForWmState(window, present, absent))
      return "a double click at " + at + " left the state " + WmState(window);
    return std::string();
  };

  ASSERT_TRUE(click(kZoomButtonX, kWindowButtonsY, "click 1")) << "zoom";
  ASSERT_TRUE(WaitForWmState(window, "MAXIMIZED_VERT", nullptr))
      << "zoom: " << WmState(window);
  ASSERT_TRUE(click(kZoomButtonX, kWindowButtonsY, "click 1")) << "unzoom";
  ASSERT_TRUE(WaitForWmState(window, "", "MAXIMIZED_VERT"))
      << "unzoom: " << WmState(window);

  EXPECT_EQ("", double_click_band("MAXIMIZED_VERT", nullptr))
      << "double click to zoom";
  EXPECT_EQ("", double_click_band("", "MAXIMIZED_VERT"))
      << "double click to unzoom";

  ASSERT_TRUE(click(kMinimizeButtonX, kWindowButtonsY, "click 1"))
      << "minimize";
  EXPECT_TRUE(WaitForWmState(window, "HIDDEN", nullptr))
      << "minimize: " << WmState(window);
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window)) << "activate";
  EXPECT_TRUE(WaitForWmState(window, "", "HIDDEN"))
      << "activate: " << WmState(window);

  ASSERT_TRUE(click(kCloseButtonX, kWindowButtonsY, "click 1")) << "close";
  int code = -1;
  ASSERT_TRUE(test_support::WaitForExit(pid_, std::chrono::seconds(60), &code))
      << "close: the browser is still running\n"
      << Log();
  pid_ = -1;
  EXPECT_EQ(0, code);
}

// A menu that opens over the tab strip's drag band is a window of its own:
// a click on its item chooses the item, it does not move the window.
TEST_F(WindowManagerTest, MenuItemOverTheDragBandIsChosen) {
  Start("opener.html", {});
  const std::string window = WindowOfBrowser();
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_FALSE(WindowNamed("Opener").empty()) << Log();
  const std::map<std::string, int> before = Geometry(window);
  const size_t windows = VisibleWindowsOfBrowser().size();
  // The tab's menu opens at the pointer; its first item, "New Tab to the
  // Right", lies where the window's band would be in the menu's own
  // coordinates.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " " +
                      std::to_string(kFirstTabX) + " " +
                      std::to_string(kFirstTabY) + " click 3"));
  ASSERT_TRUE(WaitFor([&] {
    return VisibleWindowsOfBrowser().size() > windows;
  })) << "no menu";
  ASSERT_TRUE(XdoTool("mousemove_relative --sync 30 10 click 1"));
  // The new tab's start page is active.
  EXPECT_FALSE(WindowNamed("Pennyloom").empty()) << Log();
  EXPECT_EQ(before, Geometry(window));
}

struct FullscreenCase {
  const char* name;
  std::vector<std::string> switches;
  // The page asks for full screen on a click and leaves on Escape; else the
  // user presses F11 twice.
  bool by_page;
};

class MaximisedFullscreenTest
    : public WindowManagerTest,
      public testing::WithParamInterface<FullscreenCase> {
 protected:
  bool Enter(const std::string& window) {
    if (!GetParam().by_page)
      return PressF11Until(window, "FULLSCREEN", nullptr);
    // A real click gives the page the user activation full screen needs.
    return XdoTool("windowactivate --sync " + window + " mousemove --window " +
                   window + " 300 200 click 1") &&
           !WindowNamed("InFullscreen").empty();
  }

  bool Leave(const std::string& window) {
    if (!GetParam().by_page)
      return PressF11Until(window, "MAXIMIZED_VERT", "FULLSCREEN");
    return XdoTool("key Escape") && !WindowNamed("LeftFullscreen").empty();
  }

  // Presses F11 in |window| until the window manager's state has |present|
  // and not |absent|. The key goes once more only when the state has not
  // changed for long: the first press was lost while the window took the
  // focus (a late one would turn full screen back).
  bool PressF11Until(const std::string& window,
                     const char* present,
                     const char* absent) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!XdoTool("windowactivate --sync " + window + " key F11"))
        continue;
      if (WaitForWmState(window, present, absent, std::chrono::seconds(45)))
        return true;
    }
    return false;
  }

  // Waits until |window| has |geometry| again: the window manager sets the
  // state before the window has been given its size back.
  bool WaitForGeometry(const std::string& window,
                       const std::map<std::string, int>& geometry) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Geometry(window) != geometry) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }
};

// Full screen entered from a maximised window ends in the maximised window
// again, every time.
TEST_P(MaximisedFullscreenTest, LeavingFullscreenReturnsToTheMaximisedWindow) {
  std::vector<std::string> switches = GetParam().switches;
  switches.push_back("--initial-show-state=maximized");
  Start("fullscreen.html", switches);
  // By the process, not the title: this is about the window, whatever the
  // page in its tab is doing.
  const std::string window = WindowOfBrowser();
  ASSERT_FALSE(window.empty()) << Log();
  if (GetParam().by_page)
    ASSERT_EQ(window, WindowNamed("Windowed")) << Log();
  ASSERT_TRUE(WaitForWmState(window, "MAXIMIZED_VERT", "FULLSCREEN"))
      << WmState(window);
  const std::map<std::string, int> maximised = Geometry(window);

  for (int cycle = 0; cycle < 2; ++cycle) {
    ASSERT_TRUE(Enter(window)) << cycle << " " << WmState(window);
    EXPECT_TRUE(WaitForWmState(window, "FULLSCREEN", nullptr))
        << WmState(window);
    ASSERT_TRUE(Leave(window)) << cycle << " " << WmState(window);
    EXPECT_TRUE(WaitForWmState(window, "MAXIMIZED_VERT", "FULLSCREEN"))
        << WmState(window);
    EXPECT_TRUE(WaitForGeometry(window, maximised)) << "cycle " << cycle;
    EXPECT_EQ(maximised, Geometry(window)) << "cycle " << cycle;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    MaximisedFullscreenTest,
    testing::Values(FullscreenCase{"OwnBrowserPage", {"--disable-tabs"}, true},
                    FullscreenCase{"OwnBrowserKey", {"--disable-tabs"}, false},
                    FullscreenCase{"TabbedKey", {}, false},
                    FullscreenCase{"TabbedPage", {}, true}),
    [](const testing::TestParamInfo<FullscreenCase>& info) {
      return std::string(info.param.name);
    });

// The window test page in a tab of the default window moves, sizes,
// maximises, restores and minimises that window, as its buttons are pressed
// from the keyboard.
TEST_F(WindowManagerTest, WindowTestPageInATabMovesItsWindow) {
  pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                     home_, {"--url=https://tests/window"},
                                     home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const std::string window = WindowOfBrowser();
  ASSERT_FALSE(window.empty()) << Log();
  // The page has loaded once the window shows its title. The search is
  // tried again when a window goes away while it looks (the window's later
  // pages are made once the tab's page has loaded).
  ASSERT_FALSE(FindWindow(".*Window Test.*").empty()) << Log();
  const std::map<std::string, int> before = Geometry(window);
  ASSERT_EQ(4u, before.size());

  auto wait_for = [&](auto wanted) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::map<std::string, int> geometry;
    while (std::chrono::steady_clock::now() < deadline) {
      geometry = Geometry(window);
      if (geometry.size() == 4 && wanted(geometry))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "geometry " << geometry["X"] << "," << geometry["Y"] << " "
                  << geometry["WIDTH"] << "x" << geometry["HEIGHT"];
    return false;
  };

  // Into the page below its controls, then through its fields: X, Y, width,
  // height and the position button.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " " +
                      std::to_string(before.at("WIDTH") / 2) + " " +
                      std::to_string(before.at("HEIGHT") - 30) + " click 1"));
  for (const char* value : {"40", "50", "640", "480"}) {
    ASSERT_TRUE(XdoTool(std::string("key Tab ctrl+a type ") + value));
  }
  ASSERT_TRUE(XdoTool("key Tab space"));
  EXPECT_TRUE(wait_for([](std::map<std::string, int>& g) {
    // The window manager may keep the frame's top-left at the point asked
    // for, or the window's own area.
    return g["WIDTH"] == 640 && g["HEIGHT"] == 480 && g["X"] >= 40 &&
           g["X"] <= 60 && g["Y"] >= 50 && g["Y"] <= 100;
  })) << Log();

  // Minimize, Maximize, Restore follow.
  ASSERT_TRUE(XdoTool("key Tab Tab space"));
  EXPECT_TRUE(WaitForWmState(window, "MAXIMIZED_VERT", nullptr))
      << WmState(window);
  EXPECT_TRUE(wait_for([](std::map<std::string, int>& g) {
    return g["WIDTH"] > 900 && g["HEIGHT"] > 600;
  }));
  ASSERT_TRUE(XdoTool("key Tab space"));
  EXPECT_TRUE(wait_for([](std::map<std::string, int>& g) {
    return g["WIDTH"] == 640 && g["HEIGHT"] == 480;
  }));
  EXPECT_EQ(std::string::npos, WmState(window).find("MAXIMIZED"));
  ASSERT_TRUE(XdoTool("key shift+Tab shift+Tab space"));
  EXPECT_TRUE(WaitForWmState(window, "HIDDEN", nullptr)) << WmState(window);
}

}  // namespace
