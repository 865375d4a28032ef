// Every kind of window behaves as a window under a window manager (openbox),
// driven with real clicks and keys: a window that can't find in its page
// greys the Edit menu's find items, one without tabs greys its sidebar item
// and leaves the tab and sidebar keys to its page, a dialog window closes on
// a dialog's keys, native and windowless windows open with their title bar
// on the screen and close on Ctrl+W, and a new window opens below and right
// of the last one instead of over it.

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

// Where "Edit", "View" and "Tests" stand in the menu bar at the window's
// top, and the Tests menu's "Dialog Window" below it.
constexpr int kEditMenuX = 137;
constexpr int kViewMenuX = 178;
constexpr int kTestsMenuX = 447;
constexpr int kMenuBarY = 8;
constexpr int kDialogWindowItemX = 501;
constexpr int kDialogWindowItemY = 141;

// A page that names in its title the keys with Ctrl and Shift it gets.
constexpr char kKeysPageTitle[] = "Keys";
constexpr char kKeysPage[] =
    "<!DOCTYPE html><html><head><title>Keys</title></head>"
    "<body style='margin:0;background:#fff'>keys<script>"
    "addEventListener('keydown', function (event) {"
    " if (event.ctrlKey && event.shiftKey && event.key.length === 1)"
    " document.title += ' ' + event.key.toUpperCase(); });"
    "</script></body></html>";
// The colour of an empty sidebar panel.
constexpr char kEmptyPanel[] = "#efefef";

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
    test_support::WriteFile(home_ / "keys.html", kKeysPage);
  }

  void Start(const std::vector<std::string>& switches,
             const std::string& page = "page.html") {
    std::vector<std::string> args = {"--url=file://" + (home_ / page).string(),
                                     "--disable-gpu"};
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

  // The visible window of the browser that was not in |before|, once one
  // came; empty when none did.
  std::string NewWindow(const std::set<std::string>& before) {
    std::string found;
    WaitFor([&] {
      for (const std::string& id : VisibleWindows()) {
        if (!before.count(id))
          found = id;
      }
      return !found.empty();
    });
    return found;
  }

  // The pixels of |window| in |area| whose colour is |colour|.
  long PixelsOf(const std::string& window,
                const std::string& area,
                const std::string& colour) {
    const std::string shot = (home_ / "window.png").string();
    RunOnDisplay("import -window " + window + " " + shot);
    return atol(RunOnDisplay("convert " + shot + " -crop " + area +
                             " +repage -fill black +opaque '" + colour +
                             "' -fill white -opaque '" + colour +
                             "' -format '%[fx:round(mean*w*h)]' info:")
                    .c_str());
  }
};

struct MenuItemsCase {
  const char* name;
  std::vector<std::string> switches;
  // The menu, all of whose items are greyed or black.
  int menu_x;
  bool greyed;
};

class MenuItemsTest : public WindowKindsTest,
                      public testing::WithParamInterface<MenuItemsCase> {};

// A menu opened with a click on the menu bar. The Edit menu: Find, Find
// Next and Find Previous are greyed in the window that has no find bar, and
// black in the tabbed window, which finds in its pages. The View menu: Show
// Sidebar is greyed in the window without tabs, which has no sidebar.
TEST_P(MenuItemsTest, ItemsAreGreyedWhereTheWindowCantDoThem) {
  Start(GetParam().switches);
  const std::string window = FindWindow(kPageTitle);
  ASSERT_FALSE(window.empty()) << Log();
  const std::set<std::string> before = VisibleWindows();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " " +
                      std::to_string(GetParam().menu_x) + " " +
                      std::to_string(kMenuBarY) + " click 1"));
  std::string menu;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& id : VisibleWindows()) {
      if (!before.count(id))
        menu = id;
    }
    return !menu.empty();
  })) << "the menu did not open\n"
      << Log();
  // Greyed text is lighter than the threshold; black text is not.
  long dark = -1;
  ASSERT_TRUE(WaitFor([&] {
    return (dark = DarkPixelsOfDrawnMenu(menu)) >= 0;
  })) << "the menu was not drawn";
  if (GetParam().greyed) {
    EXPECT_LT(dark, 10) << "the items are not greyed";
  } else {
    EXPECT_GT(dark, 100) << "the items are greyed";
  }
  EXPECT_TRUE(XdoTool("key Escape"));
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    MenuItemsTest,
    testing::Values(
        MenuItemsCase{"FindDisableTabs", {"--disable-tabs"}, kEditMenuX, true},
        MenuItemsCase{"FindTabbed", {}, kEditMenuX, false},
        MenuItemsCase{"SidebarDisableTabs",
                      {"--disable-tabs"},
                      kViewMenuX,
                      true},
        MenuItemsCase{"SidebarTabbed", {}, kViewMenuX, false}),
    [](const testing::TestParamInfo<MenuItemsCase>& info) {
      return std::string(info.param.name);
    });

// In a window without tabs, Ctrl+Shift+S (the sidebar) and Ctrl+Shift+T
// (reopen a closed tab) find nothing to do: they go on to the page, and no
// empty sidebar panel takes the window's right side.
TEST_F(WindowKindsTest, AWindowWithoutTabsLeavesItsTabAndSidebarKeysAlone) {
  Start({"--disable-tabs"}, "keys.html");
  const std::string window = FindWindow(kKeysPageTitle);
  ASSERT_FALSE(window.empty()) << Log();
  const std::set<std::string> before = VisibleWindows();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window +
                      " 300 300 click 1 key ctrl+shift+s ctrl+shift+t"));
  EXPECT_TRUE(WindowTitled("Keys S T")) << "the window took a key\n" << Log();
  EXPECT_EQ(0, PixelsOf(window, "200x200+550+200", kEmptyPanel))
      << "an empty sidebar panel came";
  EXPECT_EQ(before, VisibleWindows());
}

// In a window without the sidebar (whose address field is a plain text
// field), a new tab's field is empty and takes what is typed, whether the
// address comes after the start page has loaded or at once after Ctrl+T.
TEST_F(WindowKindsTest, ANewTabOfAWindowWithoutSidebarTakesTheTypedAddress) {
  Start({"--disable-sidebar"});
  const std::string window = FindWindow(kPageTitle);
  ASSERT_FALSE(window.empty()) << Log();
  const std::string keys_page = "file://" + (home_ / "keys.html").string();
  for (const bool at_once : {false, true}) {
    SCOPED_TRACE(at_once ? "typed at once" : "typed on the start page");
    const std::string type = "type --delay 20 '" + keys_page + "'";
    ASSERT_TRUE(KeyboardAfter("search --onlyvisible --name '^" +
                                  std::string(kPageTitle) +
                                  "$' windowactivate --sync",
                              "key ctrl+t " + (at_once ? type : "")));
    if (!at_once) {
      ASSERT_TRUE(WindowTitled("Pennyloom")) << Log();
      ASSERT_TRUE(XdoTool(type));
    }
    ASSERT_TRUE(XdoTool("key Return"));
    EXPECT_TRUE(WindowTitled(kKeysPageTitle))
        << "the typed address did not load";
    ASSERT_TRUE(XdoTool("key ctrl+w"));
    ASSERT_TRUE(WindowTitled(kPageTitle)) << Log();
  }
}

// Tests > Dialog Window: a dialog window over its parent closes on Escape
// and on Ctrl+W (the parent keeps its tab), and Ctrl+Q in it quits.
TEST_F(WindowKindsTest, ADialogWindowClosesOnADialogsKeysAndCtrlQQuits) {
  Start({});
  const std::string parent = FindWindow(kPageTitle);
  ASSERT_FALSE(parent.empty()) << Log();
  const std::set<std::string> before = VisibleWindows();
  for (const char* keys : {"Escape", "ctrl+w", "ctrl+q"}) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(XdoTool("windowactivate --sync " + parent +
                        " mousemove --window " + parent + " " +
                        std::to_string(kTestsMenuX) + " " +
                        std::to_string(kMenuBarY) + " click 1"));
    ASSERT_TRUE(XdoTool("mousemove --window " + parent + " " +
                        std::to_string(kDialogWindowItemX) + " " +
                        std::to_string(kDialogWindowItemY) + " click 1"));
    const std::string dialog = NewWindow(before);
    ASSERT_FALSE(dialog.empty()) << "no dialog window\n" << Log();
    // The keys are the dialog's once the desktop has made it active.
    ASSERT_TRUE(WaitFor([&] {
      return RunOnDisplay("xdotool getactivewindow") == dialog + "\n";
    })) << "the dialog window was not made active";
    ASSERT_TRUE(XdoTool(std::string("key ") + keys));
    if (std::string(keys) == "ctrl+q") {
      int code = -1;
      EXPECT_TRUE(
          test_support::WaitForExit(pid_, std::chrono::seconds(60), &code))
          << "Ctrl+Q did not quit\n"
          << Log();
      pid_ = -1;
      EXPECT_EQ(0, code);
      break;
    }
    EXPECT_TRUE(WaitFor([&] { return VisibleWindows() == before; }))
        << "the dialog window did not close\n"
        << Log();
    EXPECT_TRUE(WindowTitled(kPageTitle)) << "the parent lost its page";
  }
}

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
