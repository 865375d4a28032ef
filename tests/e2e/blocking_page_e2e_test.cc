// The blocking page's "Block trackers" switch as a person sees it: turned
// off with a click, the browser quit and started again, the page shows it
// off, as it is stored and in force.

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

namespace {

constexpr char kBlockingPage[] = "pennyloom://app/blocking";
// The colour of a ticked checkbox in the engine's own style.
constexpr char kTicked[] = "#0075FF";

struct Point {
  int x = -1;
  int y = -1;
};

class BlockingPageTest : public test_support::DesktopTest {
 protected:
  BlockingPageTest() : DesktopTest("blocking-page", std::chrono::seconds(40)) {}

  void Start() {
    pid_ = test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=" + std::string(kBlockingPage), "--disable-gpu"},
        home_ / "browser.log");
    ASSERT_GT(pid_, 0);
    window_ = FindWindow("Blocking");
    ASSERT_FALSE(window_.empty()) << Log();
  }

  // The window's ticked pixels in its left |width| pixels, top first, as
  // "x,y" lines.
  std::string TickedPixels(int width) {
    return RunOnDisplay("sh -c 'import -window " + window_ +
                        " png:- | convert - -crop " + std::to_string(width) +
                        "x2000+0+0 txt:- | grep -i \"" + kTicked +
                        "\" | cut -d: -f1'");
  }

  // The first ticked pixel from the top: the page's first ticked checkbox.
  Point FirstTicked(const std::string& pixels) {
    Point point;
    std::istringstream lines(pixels);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t comma = line.find(',');
      if (comma == std::string::npos) {
        continue;
      }
      const int y = std::stoi(line.substr(comma + 1));
      if (point.y < 0 || y < point.y) {
        point = {std::stoi(line.substr(0, comma)), y};
      }
    }
    return point;
  }

  // Waits until the page shows a ticked checkbox, and gives the first.
  Point WaitForTicked() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(90);
    do {
      const Point point = FirstTicked(TickedPixels(200));
      if (point.y >= 0) {
        return point;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } while (std::chrono::steady_clock::now() < deadline);
    return Point();
  }

  std::string Settings() {
    return test_support::ReadFile(
        home_ /
        "Library/Application Support/Pennyloom/Default/"
        "blocker-settings.json");
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  std::string window_;
};

TEST_F(BlockingPageTest, TheSwitchShowsWhatIsStoredAfterARestart) {
  ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
  ASSERT_NO_FATAL_FAILURE(Start());
  // On at first: the switch is the page's first checkbox, above the
  // categories' (all ticked too).
  const Point toggle = WaitForTicked();
  ASSERT_GE(toggle.y, 0) << Log();

  // Off with a click, and stored off.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window_ +
                      " mousemove --window " + window_ + " " +
                      std::to_string(toggle.x + 4) + " " +
                      std::to_string(toggle.y + 4) + " click 1"));
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Settings().find("\"enabled\": false") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(std::string::npos, Settings().find("\"enabled\": false"))
      << Settings();

  ASSERT_TRUE(XdoTool("windowactivate --sync " + window_ + " key ctrl+q"));
  int exit_code = -1;
  ASSERT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_code))
      << Log();
  pid_ = -1;

  // Started again, the page shows the switch off once it has shown the
  // categories (ticked, further down), which come with the switch's state.
  ASSERT_NO_FATAL_FAILURE(Start());
  const Point first = WaitForTicked();
  ASSERT_GE(first.y, 0) << Log();
  EXPECT_GT(first.y, toggle.y + 20)
      << "the switch shows on at " << toggle.x << "," << toggle.y;
}

}  // namespace
