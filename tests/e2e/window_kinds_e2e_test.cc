// Every kind of window behaves as a window under a window manager (openbox),
// driven with real clicks and keys: a window that can't find in its page
// greys the Edit menu's find items, native and windowless windows open with
// their title bar on the screen and close on Ctrl+W, and a new window opens
// below and right of the last one instead of over it.

#include <stdlib.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

namespace {

constexpr char kPageTitle[] = "Window Kinds Page";
constexpr char kPage[] =
    "<!DOCTYPE html><html><head><title>Window Kinds Page</title></head>"
    "<body>kinds</body></html>";

// Where "Edit" stands in the menu bar at the window's top.
constexpr int kEditMenuX = 137;
constexpr int kMenuBarY = 8;

// The size of the private display.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// How far a new window opens below and right of the last one.
constexpr int kCascadeStep = 30;

class WindowKindsTest : public test_support::DesktopTest {
 protected:
  WindowKindsTest() : DesktopTest("window-kinds", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "page.html", kPage);
  }

  void Start(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {
        "--url=file://" + (home_ / "page.html").string(), "--disable-gpu"};
    args.insert(args.end(), switches.begin(), switches.end());
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, args, home_ / "browser.log");
    ASSERT_GT(pid_, 0);
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  std::set<std::string> VisibleWindows() {
    std::set<std::string> ids;
    std::istringstream lines(RunOnDisplay(
        "xdotool search --onlyvisible --pid " + std::to_string(pid_)));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty())
        ids.insert(line);
    }
    return ids;
  }

  // The values xwininfo gives for |window| (its own area: "Absolute
  // upper-left X", "Relative upper-left Y" for its place in the frame the
  // window manager drew around it, "Width", ...).
  std::map<std::string, int> WindowInfo(const std::string& window) {
    std::map<std::string, int> info;
    std::istringstream lines(RunOnDisplay("xwininfo -id " + window));
    for (std::string line; std::getline(lines, line);) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos)
        continue;
      const size_t start = line.find_first_not_of(' ');
      info[line.substr(start, colon - start)] = atoi(line.c_str() + colon + 1);
    }
    return info;
  }

  // The number of dark pixels (text in black) the menu |window| shows, once
  // it is drawn (most of it light); -1 while it is not.
  long DarkPixelsOfDrawnMenu(const std::string& window) {
    const std::string shot = (home_ / "menu.png").string();
    RunOnDisplay("import -window " + window + " " + shot);
    const std::string gray = "convert " + shot + " -colorspace Gray ";
    const double light =
        atof(RunOnDisplay(gray + "-threshold 80% -format '%[fx:mean]' info:")
                 .c_str());
    if (light < 0.5)
      return -1;
    return atol(RunOnDisplay(gray + "-threshold 45% -negate "
                                    "-format '%[fx:round(mean*w*h)]' info:")
                    .c_str());
  }
};

struct FindItemsCase {
  const char* name;
  std::vector<std::string> switches;
  bool greyed;
};

class FindItemsTest : public WindowKindsTest,
                      public testing::WithParamInterface<FindItemsCase> {};

// The Edit menu, opened with a click on the menu bar: Find, Find Next and
// Find Previous are greyed in the window that has no find bar, and black in
// the tabbed window, which finds in its pages.
TEST_P(FindItemsTest, FindItemsAreGreyedWhereTheWindowCantFind) {
  Start(GetParam().switches);
  const std::string window = FindWindow(kPageTitle);
  ASSERT_FALSE(window.empty()) << Log();
  const std::set<std::string> before = VisibleWindows();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " " +
                      std::to_string(kEditMenuX) + " " +
                      std::to_string(kMenuBarY) + " click 1"));
  std::string menu;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& id : VisibleWindows()) {
      if (!before.count(id))
        menu = id;
    }
    return !menu.empty();
  })) << "the Edit menu did not open\n"
      << Log();
  // Greyed text is lighter than the threshold; black text is not.
  long dark = -1;
  ASSERT_TRUE(WaitFor([&] {
    return (dark = DarkPixelsOfDrawnMenu(menu)) >= 0;
  })) << "the menu was not drawn";
  if (GetParam().greyed) {
    EXPECT_LT(dark, 10) << "the find items are not greyed";
  } else {
    EXPECT_GT(dark, 100) << "the find items are greyed";
  }
  EXPECT_TRUE(XdoTool("key Escape"));
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    FindItemsTest,
    testing::Values(FindItemsCase{"DisableTabs", {"--disable-tabs"}, true},
                    FindItemsCase{"Tabbed", {}, false}),
    [](const testing::TestParamInfo<FindItemsCase>& info) {
      return std::string(info.param.name);
    });

struct WindowKind {
  const char* name;
  const char* window_switch;
};

class NativeWindowKindsTest : public WindowKindsTest,
                              public testing::WithParamInterface<WindowKind> {};

// A native and a windowless window, opened with no place of their own (a
// fresh profile): the title bar the window manager puts above the window is
// on the screen, and so is the whole window; Ctrl+W closes it (the last
// window, so the browser ends).
TEST_P(NativeWindowKindsTest, OpensOnTheScreenAndClosesOnCtrlW) {
  Start({GetParam().window_switch});
  const std::string window = FindWindow(kPageTitle);
  ASSERT_FALSE(window.empty()) << Log();
  std::map<std::string, int> info;
  // The window manager has framed the window once the window sits inside
  // its frame.
  ASSERT_TRUE(WaitFor([&] {
    info = WindowInfo(window);
    return info["Relative upper-left Y"] > 0;
  })) << "no title bar";
  const int frame_left =
      info["Absolute upper-left X"] - info["Relative upper-left X"];
  const int frame_top =
      info["Absolute upper-left Y"] - info["Relative upper-left Y"];
  EXPECT_GE(frame_left, 0);
  EXPECT_GE(frame_top, 0) << "the title bar is above the screen";
  EXPECT_LE(info["Absolute upper-left X"] + info["Width"], kScreenWidth);
  EXPECT_LE(info["Absolute upper-left Y"] + info["Height"], kScreenHeight);

  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " 300 300 click 1"));
  ASSERT_TRUE(XdoTool("key ctrl+w"));
  int code = -1;
  EXPECT_TRUE(test_support::WaitForExit(pid_, std::chrono::seconds(60), &code))
      << "Ctrl+W did not close the window\n"
      << Log();
  pid_ = -1;
  EXPECT_EQ(0, code);
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    NativeWindowKindsTest,
    testing::Values(WindowKind{"Native", "--use-native"},
                    WindowKind{"Windowless", "--off-screen-rendering-enabled"}),
    [](const testing::TestParamInfo<WindowKind>& info) {
      return std::string(info.param.name);
    });

// Ctrl+N in a tabbed window: the new window opens one step below and right
// of it, not over it.
TEST_F(WindowKindsTest, NewWindowOpensBelowAndRightOfTheLastOne) {
  Start({});
  const std::string first = FindWindow(kPageTitle);
  ASSERT_FALSE(first.empty()) << Log();
  const std::map<std::string, int> at = WindowInfo(first);
  ASSERT_TRUE(XdoTool("windowactivate --sync " + first + " key ctrl+n"));
  std::string second;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& id : VisibleWindows()) {
      if (id != first && WindowInfo(id)["Width"] == at.at("Width"))
        second = id;
    }
    return !second.empty();
  })) << "no new window\n"
      << Log();
  std::map<std::string, int> placed;
  EXPECT_TRUE(WaitFor([&] {
    placed = WindowInfo(second);
    return placed["Absolute upper-left X"] ==
               at.at("Absolute upper-left X") + kCascadeStep &&
           placed["Absolute upper-left Y"] ==
               at.at("Absolute upper-left Y") + kCascadeStep;
  })) << "first at "
      << at.at("Absolute upper-left X") << "," << at.at("Absolute upper-left Y")
      << ", new window at " << placed["Absolute upper-left X"] << ","
      << placed["Absolute upper-left Y"];
}

}  // namespace
