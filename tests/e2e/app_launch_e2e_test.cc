// The real browser's start and end: a second launch hands its command line
// to the running process and ends; a quit request from the desktop closes
// every window and the process exits 0.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void KillAndReap(pid_t pid) {
  if (pid <= 0) {
    return;
  }
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
}

// An X server of the test's own.
class Display {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) {
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
             "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
      number.push_back(c);
    }
    close(fds[0]);
    name_ = number.empty() ? std::string() : ":" + number;
    return !number.empty();
  }
  ~Display() { KillAndReap(pid_); }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class AppLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    char home[] = "/tmp/pennyloom-launch-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(home));
    home_ = home;
    ASSERT_TRUE(display_.Start()) << "Xvfb did not start";
  }

  void TearDown() override {
    KillAndReap(first_pid_);
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  // Starts the browser with |args|; its output goes to |log|.
  pid_t Launch(const std::vector<std::string>& args, const fs::path& log) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", display_.name().c_str(), 1);
      setenv("HOME", home_.c_str(), 1);
      if (chdir(home_.c_str()) != 0) {
        _exit(126);
      }
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      std::vector<char*> argv = {const_cast<char*>(PENNYLOOM_BINARY_PATH)};
      for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
      }
      argv.push_back(nullptr);
      execv(PENNYLOOM_BINARY_PATH, argv.data());
      _exit(127);
    }
    return pid;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Waits until |log| contains |text|; an outside process gives no event to
  // wait on, so the file is looked at again at short intervals.
  static bool WaitForLog(const fs::path& log,
                         const std::string& text,
                         std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (Read(log).find(text) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static bool WaitForExit(pid_t pid,
                          std::chrono::seconds timeout,
                          int* exit_code) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        *exit_code =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path home_;
  Display display_;
  pid_t first_pid_ = -1;
};

TEST_F(AppLaunchTest, SecondLaunchOpensAWindowInTheRunningProcess) {
  const fs::path first_log = home_ / "first.log";
  first_pid_ = Launch({"--disable-gpu"}, first_log);
  ASSERT_TRUE(WaitForLog(first_log, "SUCCESS - serving startpage.html",
                         std::chrono::seconds(90)))
      << Read(first_log);

  const fs::path second_log = home_ / "second.log";
  const pid_t second =
      Launch({"--disable-gpu", "--use-views", "--url=pennyloom://app/history"},
             second_log);
  int second_exit = -1;
  ASSERT_TRUE(WaitForExit(second, std::chrono::seconds(60), &second_exit))
      << Read(second_log);
  EXPECT_LT(second_exit, 128) << Read(second_log);
  // The second process opened nothing itself.
  EXPECT_EQ(std::string::npos,
            Read(second_log).find("ColossixResourceHandler"));

  EXPECT_TRUE(WaitForLog(first_log,
                         "The --use-views command-line switch is ignored on "
                         "app relaunch.",
                         std::chrono::seconds(30)))
      << Read(first_log);
  EXPECT_TRUE(WaitForLog(first_log, "SUCCESS - serving internal.html",
                         std::chrono::seconds(60)))
      << Read(first_log);

  // A desktop quit request closes both windows; the process ends cleanly.
  kill(first_pid_, SIGTERM);
  int first_exit = -1;
  ASSERT_TRUE(WaitForExit(first_pid_, std::chrono::seconds(60), &first_exit))
      << Read(first_log);
  first_pid_ = -1;
  EXPECT_EQ(0, first_exit) << Read(first_log);
}

}  // namespace
