// Find in page on a real tabbed window, driven with real keys through the X
// server: Ctrl+F opens the find bar, typing searches, Enter and Shift+Enter
// step through the matches, Escape closes the bar.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "include/cef_command_ids.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/find_bar.h"
#include "pennyloom/browser/window/views_window.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kTitle[] = "Findable";

// A page with three matches of "kettle" and one of "teapot".
std::string FindablePageUrl() {
  const std::string path = std::string(getenv("HOME")) + "/findable.html";
  std::ofstream page(path);
  page << "<!DOCTYPE html><html><head><title>" << kTitle
       << "</title></head><body style=\"font-size:24px\">"
          "<p>kettle</p><p>teapot</p><p>kettle</p><p>kettle</p></body></html>";
  return "file://" + path;
}

class FindBarTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    auto config = std::make_unique<RootWindowConfig>();
    url_ = FindablePageUrl();
    config->url = url_;
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(std::move(config)));
    ASSERT_TRUE(RunUntil([this] { return ActiveTabShows(url_); }));
    find_bar_ = views_->GetFindBar();
    ASSERT_TRUE(find_bar_);
  }

  // Runs xdotool on the test's display; the window's events are handled
  // afterwards, in order, by the waits of the test.
  bool XdoTool(const std::string& args) {
    const std::string command =
        "timeout 30 xdotool " + args + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
  }

  // Clicks into the page, which gives the window the keys (the display has
  // no window manager), then presses |keys|.
  bool KeysInPage(const std::string& keys) {
    const std::string window =
        "search --onlyvisible --name '^" + std::string(kTitle) + "$'";
    // The window reaches the X server as the test lets it handle events.
    return RunUntil([&] { return XdoTool(window); }) &&
           XdoTool(window + " mousemove --window %1 500 500 click 1 key " +
                   keys);
  }

  bool MatchesShown(const std::string& text) {
    return RunUntil([&] { return find_bar_->GetMatchText() == text; });
  }

  std::string url_;
  CefRefPtr<FindBar> find_bar_;
};

TEST_F(FindBarTest, CtrlFFindsAndStepsThroughMatches) {
  EXPECT_FALSE(find_bar_->IsShown());
  ASSERT_TRUE(KeysInPage("ctrl+f"));
  ASSERT_TRUE(RunUntil([this] { return find_bar_->IsShown(); }));
  ASSERT_TRUE(XdoTool("type --delay 30 kettle"));
  EXPECT_TRUE(MatchesShown("1/3")) << find_bar_->GetMatchText();

  ASSERT_TRUE(XdoTool("key Return"));
  EXPECT_TRUE(MatchesShown("2/3")) << find_bar_->GetMatchText();
  ASSERT_TRUE(XdoTool("key Return"));
  EXPECT_TRUE(MatchesShown("3/3")) << find_bar_->GetMatchText();
  ASSERT_TRUE(XdoTool("key shift+Return"));
  EXPECT_TRUE(MatchesShown("2/3")) << find_bar_->GetMatchText();

  // A text without matches.
  ASSERT_TRUE(XdoTool("key ctrl+a type --delay 30 kettles"));
  EXPECT_TRUE(MatchesShown("0/0")) << find_bar_->GetMatchText();

  ASSERT_TRUE(XdoTool("key Escape"));
  EXPECT_TRUE(RunUntil([this] { return !find_bar_->IsShown(); }));
  EXPECT_EQ("", find_bar_->GetMatchText());
}

// The menu bar's find commands reach the window: Find shows the bar with
// its text, Find Next and Find Previous search again; another tab ends the
// search.
TEST_F(FindBarTest, FindCommandsOfTheMenuBarReachTheWindow) {
  ASSERT_TRUE(KeysInPage("ctrl+f"));
  ASSERT_TRUE(RunUntil([this] { return find_bar_->IsShown(); }));
  ASSERT_TRUE(XdoTool("type --delay 30 kettle"));
  EXPECT_TRUE(MatchesShown("1/3")) << find_bar_->GetMatchText();
  EXPECT_TRUE(views_->CommandDispatch(IDC_FIND_NEXT));
  EXPECT_TRUE(MatchesShown("2/3")) << find_bar_->GetMatchText();
  EXPECT_TRUE(views_->CommandDispatch(IDC_FIND_PREVIOUS));
  EXPECT_TRUE(MatchesShown("1/3")) << find_bar_->GetMatchText();

  // Closed, then found again by the menu: the bar comes back searching.
  ASSERT_TRUE(XdoTool("key Escape"));
  ASSERT_TRUE(RunUntil([this] { return !find_bar_->IsShown(); }));
  EXPECT_TRUE(views_->CommandDispatch(IDC_FIND));
  EXPECT_TRUE(find_bar_->IsShown());
  EXPECT_EQ("kettle", find_bar_->GetText());
  EXPECT_TRUE(MatchesShown("1/3")) << find_bar_->GetMatchText();

  ASSERT_GE(tabs_->CreateTab(PageUrl("another"), -1), 0);
  tabs_->ActivateTab(1);
  EXPECT_FALSE(find_bar_->IsShown());
  EXPECT_EQ("", find_bar_->GetMatchText());
  EXPECT_FALSE(views_->CommandDispatch(0));
}

}  // namespace
}  // namespace client::window_test
