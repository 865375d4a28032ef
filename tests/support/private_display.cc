#include "support/private_display.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/child_process.h"

namespace test_support {

PrivateDisplay::~PrivateDisplay() {
  KillAndReap(pid_);
}

bool PrivateDisplay::Start() {
  int fds[2];
  if (pipe(fds) != 0)
    return false;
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

}  // namespace test_support
