// The real browser's start and end: a second launch hands its command line
// to the running process and ends; a quit request from the desktop closes
// every window and the process exits 0. Until a test-origin page is loaded,
// the browser listens on no TCP port.

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::ReadFile;
using test_support::WaitForExit;

// Inodes of the TCP sockets that |pid| holds and that listen.
std::vector<std::string> ListeningTcpSockets(pid_t pid) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  std::set<std::string> held;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(proc / "fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (target.rfind("socket:[", 0) == 0)
      held.insert(target.substr(8, target.size() - 9));
  }
  std::vector<std::string> listening;
  for (const char* table : {"net/tcp", "net/tcp6"}) {
    std::istringstream lines(ReadFile(proc / table));
    std::string line;
    std::getline(lines, line);  // Column names.
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid,
          timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >>
          retransmits >> uid >> timeout >> inode;
      if (state == "0A" && held.count(inode))
        listening.push_back(inode);
    }
  }
  return listening;
}

// The first browser started is the test's |pid_|.
class AppLaunchTest : public test_support::DesktopTest {
 protected:
  AppLaunchTest() : DesktopTest("launch", std::chrono::seconds(30)) {}

  // Starts the browser with |args|; its output goes to |log|.
  pid_t Launch(const std::vector<std::string>& args, const fs::path& log) {
    return test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, args, log);
  }

  // Waits until |log| contains |text|; an outside process gives no event to
  // wait on, so the file is looked at again at short intervals.
  static bool WaitForLog(const fs::path& log,
                         const std::string& text,
                         std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (ReadFile(log).find(text) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(AppLaunchTest, SecondLaunchOpensAWindowInTheRunningProcess) {
  const fs::path first_log = home_ / "first.log";
  pid_ = Launch({"--disable-gpu"}, first_log);
  ASSERT_TRUE(WaitForLog(first_log, "SUCCESS - serving startpage.html",
                         std::chrono::seconds(90)))
      << ReadFile(first_log);
  EXPECT_TRUE(ListeningTcpSockets(pid_).empty());

  const fs::path second_log = home_ / "second.log";
  const pid_t second =
      Launch({"--disable-gpu", "--use-views", "--url=pennyloom://app/history"},
             second_log);
  int second_exit = -1;
  ASSERT_TRUE(WaitForExit(second, std::chrono::seconds(60), &second_exit))
      << ReadFile(second_log);
  EXPECT_LT(second_exit, 128) << ReadFile(second_log);
  // The second process opened nothing itself.
  EXPECT_EQ(std::string::npos,
            ReadFile(second_log).find("ColossixResourceHandler"));

  EXPECT_TRUE(WaitForLog(first_log,
                         "The --use-views command-line switch is ignored on "
                         "app relaunch.",
                         std::chrono::seconds(30)))
      << ReadFile(first_log);
  EXPECT_TRUE(WaitForLog(first_log, "SUCCESS - serving internal.html",
                         std::chrono::seconds(60)))
      << ReadFile(first_log);

  // A desktop quit request closes both windows; the process ends cleanly.
  kill(pid_, SIGTERM);
  int first_exit = -1;
  ASSERT_TRUE(WaitForExit(pid_, std::chrono::seconds(60), &first_exit))
      << ReadFile(first_log);
  pid_ = -1;
  EXPECT_EQ(0, first_exit) << ReadFile(first_log);
}

}  // namespace
