#include "support/private_display.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/child_process.h"

namespace test_support {

PrivateDisplay::~PrivateDisplay() {
  KillAndReap(window_manager_pid_);
  KillAndReap(pid_);
}

namespace {

std::vector<std::string> XvfbArguments(int display_fd,
                                       std::optional<KeyRepeat> key_repeat) {
  std::vector<std::string> arguments = {
      "Xvfb",      "-displayfd", std::to_string(display_fd),
      "-screen",   "0",          "1024x768x24",
      "-nolisten", "tcp"};
  if (key_repeat) {
    arguments.insert(
        arguments.end(),
        {"-ardelay", std::to_string(key_repeat->delay.count()), "-arinterval",
         std::to_string(key_repeat->interval.count())});
  } else {
    arguments.push_back("-r");
  }
  return arguments;
}

}  // namespace

bool PrivateDisplay::Start(std::optional<KeyRepeat> key_repeat) {
  int fds[2];
  if (pipe(fds) != 0)
    return false;
  // Built before forking: the child only calls what is safe there.
  const std::vector<std::string> arguments = XvfbArguments(fds[1], key_repeat);
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n')
    number.push_back(c);
  close(fds[0]);
  if (number.empty())
    return false;
  name_ = ":" + number;
  return true;
}

namespace {

// Starts openbox on |display|; its process id once it manages windows, -1
// when it did not start.
pid_t LaunchWindowManager(const std::string& display) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    execlp("openbox", "openbox", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0)
    return -1;
  // A window manager announces itself on the root window; on a busy
  // machine it takes its time to start, as does each look.
  const std::string check = "DISPLAY=" + display +
                            " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"
                            " | grep -q 'window id'";
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return -1;
    if (system(check.c_str()) == 0)
      return pid;
    usleep(100 * 1000);
  }
  KillAndReap(pid);
  return -1;
}

// On a busy machine openbox now and then gives up at once; a second start
// on the same display succeeds.
pid_t StartWindowManagerOn(const std::string& display) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const pid_t pid = LaunchWindowManager(display);
    if (pid > 0)
      return pid;
  }
  return -1;
}

}  // namespace

bool PrivateDisplay::StartWindowManager() {
  if (name_.empty())
    return false;
  window_manager_pid_ = StartWindowManagerOn(name_);
  return window_manager_pid_ > 0;
}

WindowManager::~WindowManager() {
  KillAndReap(pid_);
}

bool WindowManager::Start() {
  const char* display = getenv("DISPLAY");
  if (!display || !*display)
    return false;
  pid_ = StartWindowManagerOn(display);
  return pid_ > 0;
}

}  // namespace test_support
