// The set-up every end-to-end test of the real binary shares.
#ifndef PENNYLOOM_TESTS_E2E_DESKTOP_TEST_H_
#define PENNYLOOM_TESTS_E2E_DESKTOP_TEST_H_

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/private_display.h"

namespace test_support {

// Every core busy while a test types: the races between the page's focus
// and its keys, and between a page and the next, show only on a loaded
// machine.
class BusyCores {
 public:
  BusyCores();
  ~BusyCores();
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// A test of the real browser on a display of its own, with a fresh folder
// as the browser's HOME. The browser whose process id the test keeps in
// |pid_| is ended, and the folder removed, after the test.
class DesktopTest : public testing::Test {
 protected:
  // |name| names the folder; xdotool gets |xdotool_timeout| per run.
  DesktopTest(const std::string& name, std::chrono::seconds xdotool_timeout);

  void SetUp() override;
  void TearDown() override;

  // Runs xdotool on the test's display; true when it succeeded in time.
  bool XdoTool(const std::string& args);

  // Brings a window forward with xdotool's |bring_forward| ("search ...
  // windowactivate --sync"), then runs |keyboard| ("key ctrl+q") in a run
  // of its own, on the keyboard as a user's keys go. Keys run after the
  // search would go to the found window: once a press moved the focus away
  // (a window opened, closed or quit), xdotool lets the key go by an event
  // of its own the display never sees, and the display, holding the key
  // down still, drops its next press.
  bool KeyboardAfter(const std::string& bring_forward,
                     const std::string& keyboard);

  // The id of the active window; empty when there is none.
  std::string ActiveWindow();

  // Runs the shell |command| on the test's display; its output, empty when
  // it failed or took longer than the xdotool time-out.
  std::string RunOnDisplay(const std::string& command);

  // The id of a visible window whose whole title matches |title_pattern|
  // (a regular expression without anchors); empty when none came within
  // two minutes.
  std::string FindWindow(const std::string& title_pattern);
  // The id of the first visible window xdotool's |search| ("--name ...",
  // "--pid ...") finds, within the same two minutes; empty when none came.
  std::string FindWindowMatching(const std::string& search);

  // Waits until a visible window's whole title matches |title| (a regular
  // expression without anchors); false when none did within |within|, as
  // long as a busy machine may take. A search fails at once when a window
  // goes while it looks, so it is tried again.
  bool WindowTitled(const std::string& title,
                    std::chrono::seconds within = std::chrono::seconds(90));

  // Runs xdotool on the test's display and returns what it printed (window
  // ids, one a line); empty when it failed or found nothing in time.
  std::string XdoToolOutput(const std::string& args);

  // The pixels of the notice bar's colour in |window|'s row below the
  // omnibar (a screenshot of the window): a bar shown has thousands.
  long NoticeBarPixels(const std::string& window);

  // Polls |condition| until it holds; false when it didn't within |timeout|.
  template <typename Condition>
  static bool WaitFor(Condition condition,
                      std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::filesystem::path home_;
  // How the display repeats a held key; by default it doesn't. Set before
  // SetUp().
  std::optional<KeyRepeat> key_repeat_;
  PrivateDisplay display_;
  pid_t pid_ = -1;

 private:
  const std::string name_;
  const std::chrono::seconds xdotool_timeout_;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_E2E_DESKTOP_TEST_H_
