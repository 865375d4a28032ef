// Many tabs in a small window, driven as a person does under a window
// manager: the tabs shrink and then scroll with the wheel, the active tab is
// brought into view, "+" stays in reach and pinned tabs stay at the start.
// Every step is a real key, click or wheel turn; the test reads what the
// window shows (its title) and what the browser logged.

#include <chrono>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"

namespace {

constexpr char kFirstPage[] = R"html(<!DOCTYPE html>
<html><head><title>Strip First</title></head><body>first</body></html>)html";
constexpr char kSecondPage[] = R"html(<!DOCTYPE html>
<html><head><title>Strip Second</title></head><body>second</body></html>)html";
constexpr char kStartPageTitle[] = "Pennyloom";

constexpr int kTabCount = 32;

// The window is made 800 x 600. Points in it, on the row of tabs: the
// strip leaves room for the window buttons at its start (78 pixels), "+"
// sits at its end, and the tabs take what lies between.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTabRowY = 50;
constexpr int kFirstTabX = 90;       // the first tab (or the pinned one)
constexpr int kLastShownTabX = 728;  // the tab just before "+"
constexpr int kNewTabButtonX = 786;  // "+"

class TabStripEndToEndTest : public test_support::DesktopTest {
 protected:
  TabStripEndToEndTest() : DesktopTest("tab-strip", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "first.html", kFirstPage);
    test_support::WriteFile(home_ / "second.html", kSecondPage);
  }

  std::string PageUrl(const std::string& name) {
    return "file://" + (home_ / name).string();
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }
  // Waits until the tab strip was last given |count| tabs.
  bool TabCountIs(int count) {
    const std::string line =
        "Synced tab state (" + std::to_string(count) + " tabs";
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(90);
    do {
      const std::string log = Log();
      const size_t last = log.rfind("Synced tab state (");
      if (last != std::string::npos &&
          log.compare(last, line.size(), line) == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Waits until the window titled |title| draws the active tab (white) at
  // (x, y): the strip page shows what the browser did a little later.
  bool ActiveTabDrawnAt(const std::string& title, int x, int y) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      const std::string geometry =
          XdoToolOutput("search --onlyvisible --name '^" + title +
                        "$' getwindowgeometry --shell");
      const size_t at_x = geometry.find("\nX=");
      const size_t at_y = geometry.find("\nY=");
      if (at_x != std::string::npos && at_y != std::string::npos &&
          RunOnDisplay(
              "import -window root -crop 1x1+" +
              std::to_string(std::stoi(geometry.substr(at_x + 3)) + x) + "+" +
              std::to_string(std::stoi(geometry.substr(at_y + 3)) + y) +
              " txt:-")
                  .find("#FFFFFF") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // The window titled |title| is activated and the pointer put at (x, y)
  // in it; then |actions| (xdotool commands) follow.
  bool AtPoint(const std::string& title,
               int x,
               int y,
               const std::string& actions) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync mousemove --window %1 " +
                   std::to_string(x) + " " + std::to_string(y) + " " + actions);
  }

  // Turns the wheel over the tabs of the window titled |title|, |turns|
  // notches, towards the end of the strip or its start.
  bool Wheel(const std::string& title, bool to_end, int turns) {
    return AtPoint(title, 400, kTabRowY,
                   "click --repeat " + std::to_string(turns) + " --delay 30 " +
                       (to_end ? "5" : "4"));
  }
};

TEST_F(TabStripEndToEndTest, ManyTabsStayReachableAtEightHundredPixels) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + PageUrl("first.html"), "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WindowTitled("Strip First")) << Log();
  ASSERT_TRUE(XdoTool(
      "search --onlyvisible --name '^Strip First$' windowsize --sync %1 " +
      std::to_string(kWidth) + " " + std::to_string(kHeight)));

  // The second tab on a page of its own (typed once its start page is
  // there, so that the start page cannot come after it), then 30 tabs on
  // the start page.
  ASSERT_TRUE(XdoTool("key ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle));
  ASSERT_TRUE(XdoTool("key ctrl+l"));
  ASSERT_TRUE(XdoTool("type --delay 5 '" + PageUrl("second.html") + "'"));
  ASSERT_TRUE(XdoTool("key Return"));
  ASSERT_TRUE(WindowTitled("Strip Second"));
  for (int count = 3; count <= kTabCount; ++count) {
    ASSERT_TRUE(XdoTool("key ctrl+t")) << count;
    ASSERT_TRUE(TabCountIs(count)) << count;
  }
  ASSERT_TRUE(WindowTitled(kStartPageTitle));

  // The strip followed the new tabs to its end, where the second tab is out
  // of sight; made active, it is brought into view: at the strip's start,
  // where the first tab was.
  ASSERT_TRUE(XdoTool("key ctrl+2"));
  ASSERT_TRUE(WindowTitled("Strip Second"));
  EXPECT_TRUE(ActiveTabDrawnAt("Strip Second", kFirstTabX, kTabRowY));
  ASSERT_TRUE(AtPoint("Strip Second", kFirstTabX, kTabRowY, "click 1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(WindowTitled("Strip Second")) << "the active tab is not in view";

  // The wheel reaches the first tab, and the last.
  ASSERT_TRUE(Wheel("Strip Second", /*to_end=*/true, 60));
  ASSERT_TRUE(Wheel("Strip Second", /*to_end=*/false, 60));
  ASSERT_TRUE(AtPoint("Strip Second", kFirstTabX, kTabRowY, "click 1"));
  EXPECT_TRUE(WindowTitled("Strip First")) << "the first tab is not in reach";
  ASSERT_TRUE(Wheel("Strip First", /*to_end=*/true, 60));
  ASSERT_TRUE(AtPoint("Strip First", kLastShownTabX, kTabRowY, "click 1"));
  EXPECT_TRUE(WindowTitled(kStartPageTitle)) << "the last tab is not in reach";
  EXPECT_TRUE(TabCountIs(kTabCount));

  // Pinned from its context menu ("Pin" is its fourth item), the second tab
  // moves to the start, and stays there however the strip is scrolled.
  ASSERT_TRUE(XdoTool("key ctrl+2"));
  ASSERT_TRUE(WindowTitled("Strip Second"));
  ASSERT_TRUE(ActiveTabDrawnAt("Strip Second", kFirstTabX, kTabRowY));
  ASSERT_TRUE(AtPoint("Strip Second", kFirstTabX, kTabRowY, "click 3"));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ASSERT_TRUE(XdoTool("key --delay 100 Down Down Down Down Return"));
  ASSERT_TRUE(XdoTool("key ctrl+2"));
  ASSERT_TRUE(WindowTitled("Strip First")) << "the tab was not pinned";
  ASSERT_TRUE(Wheel("Strip First", /*to_end=*/true, 60));
  ASSERT_TRUE(AtPoint("Strip First", kFirstTabX, kTabRowY, "click 1"));
  EXPECT_TRUE(WindowTitled("Strip Second"))
      << "the pinned tab is not at the start";

  // "+" is in reach.
  ASSERT_TRUE(AtPoint("Strip Second", kNewTabButtonX, kTabRowY, "click 1"));
  EXPECT_TRUE(TabCountIs(kTabCount + 1));
  EXPECT_TRUE(WindowTitled(kStartPageTitle));
}

}  // namespace
