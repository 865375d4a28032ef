#include "support/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace test_support {

bool WaitForExit(pid_t pid, std::chrono::seconds timeout, int* exit_code) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Looked at once at least: a zero timeout asks whether it has ended.
  while (true) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      *exit_code =
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    // Nothing to block on for a child's exit besides waitpid itself; a
    // short nap keeps the deadline checkable.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void KillAndReap(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
}

}  // namespace test_support
