// The real browser's start and end: a second launch hands its command line
// to the running process and ends; a quit request from the desktop closes
// every window and the process exits 0. Until a test-origin page is loaded,
// the browser listens on no TCP port. Its start-up log names no address.

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "support/thread_http_server.h"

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

// A file under /proc, empty when its process is gone meanwhile.
std::string ReadProcFile(const fs::path& path) {
  std::string contents;
  FILE* file = fopen(path.c_str(), "r");
  if (!file)
    return contents;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
    contents.append(buffer, got);
  fclose(file);
  return contents;
}

// The command lines of |pid|'s descendants, arguments joined by spaces.
std::vector<std::string> DescendantCommandLines(pid_t pid) {
  std::vector<std::string> found;
  for (pid_t process : test_support::DescendantsOf(pid)) {
    std::string command_line =
        ReadProcFile(fs::path("/proc") / std::to_string(process) / "cmdline");
    std::replace(command_line.begin(), command_line.end(), '\0', ' ');
    found.push_back(command_line);
  }
  return found;
}

// The command line of one of |pid|'s web engine processes (the zygote
// that forks the renderers, whose command line they keep), once there is
// one; empty when none comes.
std::string WebEngineProcessCommandLine(pid_t pid) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    for (const std::string& command_line : DescendantCommandLines(pid)) {
      if (command_line.find("--type=") != std::string::npos)
        return command_line;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return std::string();
}

// The first browser started is the test's |pid_|.
class AppLaunchTest : public test_support::DesktopTest {
 protected:
  AppLaunchTest() : DesktopTest("launch", std::chrono::seconds(30)) {}

  // Starts the browser with |args|; its output goes to |log|.
  pid_t Launch(const std::vector<std::string>& args, const fs::path& log) {
    return test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(),
        browser_home_.empty() ? home_ : browser_home_, args, log);
  }

  // Waits until |log| contains |text|; an outside process gives no event to
  // wait on, so the file is looked at again at short intervals.
  // Waits until |log| contains |text| |count| times.
  static bool WaitForLogCount(const fs::path& log,
                              const std::string& text,
                              int count) {
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (Clock::now() < deadline) {
      const std::string contents = ReadFile(log);
      int found = 0;
      for (size_t at = contents.find(text); at != std::string::npos;
           at = contents.find(text, at + 1)) {
        ++found;
      }
      if (found >= count)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void ExpectSecondLaunchOpensAWindowInTheFirst();

  // The browsers' HOME when not |home_| (which holds the logs).
  fs::path browser_home_;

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

// A second launch with the same HOME opens its window in the first
// process, which then quits cleanly on a desktop quit request.
void AppLaunchTest::ExpectSecondLaunchOpensAWindowInTheFirst() {
  const fs::path first_log = home_ / "first.log";
  pid_ = Launch({"--disable-gpu"}, first_log);
  ASSERT_TRUE(WaitForLog(first_log, "Serving bundle file startpage.html",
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
            ReadFile(second_log).find("Serving bundle file"));

  EXPECT_TRUE(WaitForLog(first_log,
                         "The --use-views command-line switch is ignored on "
                         "app relaunch.",
                         std::chrono::seconds(30)))
      << ReadFile(first_log);
  EXPECT_TRUE(WaitForLog(first_log, "Serving bundle file internal.html",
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

TEST_F(AppLaunchTest, SecondLaunchOpensAWindowInTheRunningProcess) {
  ExpectSecondLaunchOpensAWindowInTheFirst();
}

// A socket path has room for about 108 bytes: a deep HOME without a runtime
// folder must not turn second-launch detection off.
TEST_F(AppLaunchTest, SecondLaunchWithALongHomeOpensAWindowInTheFirst) {
  browser_home_ = home_;
  while (browser_home_.string().size() < 140)
    browser_home_ /= "a-rather-long-folder-name";
  ASSERT_TRUE(fs::create_directories(browser_home_));
  // Without a runtime folder the socket would go under HOME's cache.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  const std::string saved_runtime = runtime ? runtime : "";
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("XDG_CACHE_HOME");
  ExpectSecondLaunchOpensAWindowInTheFirst();
  if (runtime)
    setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
}

// What the browser was started with can't turn the sandbox off, and another
// program's launch can't make it run a script address.
TEST_F(AppLaunchTest, InheritedSandboxSwitchAndScriptAddressAreRefused) {
  const fs::path first_log = home_ / "first.log";
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 1);
  pid_ = Launch({"--disable-gpu"}, first_log);
  unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  ASSERT_TRUE(WaitForLog(first_log, "Serving bundle file startpage.html",
                         std::chrono::seconds(90)))
      << ReadFile(first_log);
  // Only a process running as root, which Chromium can't sandbox, keeps
  // the switch; it is named in a warning either way.
  const bool root = geteuid() == 0;
  EXPECT_NE(std::string::npos,
            ReadFile(first_log).find(
                root ? "QTWEBENGINE_CHROMIUM_FLAGS holds --no-sandbox: kept"
                     : "QTWEBENGINE_CHROMIUM_FLAGS holds --no-sandbox: "
                       "removed"))
      << ReadFile(first_log);
  const std::string renderer = WebEngineProcessCommandLine(pid_);
  ASSERT_FALSE(renderer.empty());
  EXPECT_EQ(root, renderer.find("--no-sandbox") != std::string::npos)
      << renderer;

  const pid_t second =
      Launch({"--disable-gpu", "--url=javascript:document.title='x'"},
             home_ / "second.log");
  int second_exit = -1;
  ASSERT_TRUE(WaitForExit(second, std::chrono::seconds(60), &second_exit));
  EXPECT_TRUE(WaitForLog(first_log, "A second launch's address is not allowed",
                         std::chrono::seconds(30)))
      << ReadFile(first_log);
  // Its window shows the start page instead.
  EXPECT_TRUE(
      WaitForLogCount(first_log, "Serving bundle file startpage.html", 2))
      << ReadFile(first_log);
}

// The address the browser starts with appears nowhere in its output at the
// default log level, also not in the web engine's own start-up report.
TEST_F(AppLaunchTest, TheStartupLogNamesNoAddress) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  constexpr char kDistinctive[] = "wqz7-startup-address-check";
  const std::string path = std::string("/") + kDistinctive;
  server.Put(path, "<!DOCTYPE html><title>Address check</title>ok");
  const fs::path log = home_ / "browser.log";
  pid_ = Launch({"--disable-gpu", "--url=" + server.Url(path)}, log);
  ASSERT_GT(pid_, 0);
  // The page loaded: the web engine started, and said what it says then.
  ASSERT_TRUE(WindowTitled("Address check")) << ReadFile(log);
  ASSERT_EQ(1, server.Count("GET", path));
  const std::string output = ReadFile(log);
  ASSERT_NE(std::string::npos, output.find("Created a tab")) << output;
  EXPECT_EQ(std::string::npos, output.find(kDistinctive)) << output;
}

}  // namespace
