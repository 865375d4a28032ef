#include "support/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "support/file_util.h"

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

std::vector<pid_t> DescendantsOf(pid_t pid) {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const std::string stat = ReadFile(entry.path() / "stat");
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 4 >= stat.size())
      continue;
    parents[std::stoi(name)] = std::atoi(stat.c_str() + name_end + 4);
  }
  std::vector<pid_t> found;
  for (const auto& [process, parent] : parents) {
    for (pid_t up = parent; up > 1;) {
      if (up == pid) {
        found.push_back(process);
        break;
      }
      auto next = parents.find(up);
      up = next == parents.end() ? 0 : next->second;
    }
  }
  return found;
}

}  // namespace test_support
