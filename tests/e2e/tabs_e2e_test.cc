// A person's way through the tabs of the real browser: new tab, switching,
// closing and reopening with the keyboard, the window title following the
// active tab.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

namespace {

// A test-origin page that history records (file: pages it does not).
constexpr char kFirstPage[] = "https://tests/other_tests";
constexpr char kFirstTitle[] = "Other Tests";
constexpr char kStartPageTitle[] = "Pennyloom";

class TabsEndToEndTest : public test_support::DesktopTest {
 protected:
  TabsEndToEndTest() : DesktopTest("tabs", std::chrono::seconds(30)) {}

  // Waits until the browser's window carries |title|. A search can fail
  // outright when a window goes while it runs, so it is tried again.
  bool WindowTitled(const std::string& title) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      if (XdoTool("search --onlyvisible --name '^" + title + "$'")) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }
};

TEST_F(TabsEndToEndTest, KeysOpenSwitchCloseAndReopenTabs) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {std::string("--url=") + kFirstPage, "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WindowTitled(kFirstTitle)) << Log();
  // Keys go to the window under the pointer (the display has no window
  // manager): a click in the page gives it the keyboard.
  ASSERT_TRUE(XdoTool("search --name '^" + std::string(kFirstTitle) +
                      "$' mousemove --window %1 400 400 click 1"))
      << Log();

  ASSERT_TRUE(XdoTool("key ctrl+t"));
  EXPECT_TRUE(WindowTitled(kStartPageTitle)) << "Ctrl+T\n" << Log();

  ASSERT_TRUE(XdoTool("key ctrl+1"));
  EXPECT_TRUE(WindowTitled(kFirstTitle)) << "Ctrl+1\n" << Log();

  ASSERT_TRUE(XdoTool("key ctrl+w"));
  EXPECT_TRUE(WindowTitled(kStartPageTitle)) << "Ctrl+W\n" << Log();

  ASSERT_TRUE(XdoTool("key ctrl+shift+t"));
  EXPECT_TRUE(WindowTitled(kFirstTitle)) << "Ctrl+Shift+T\n" << Log();

  kill(pid_, SIGTERM);
  int exit_status = -1;
  ASSERT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_status))
      << Log();
  pid_ = -1;
  EXPECT_EQ(0, exit_status) << Log();
}

}  // namespace
