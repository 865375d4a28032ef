/*
 * Forks a child that sets up its environment, folder and output, then replaces itself with the
 * browser, while the parent returns at once with the pid.
 */
#include "support/browser_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace test_support {

pid_t LaunchBrowser(const std::filesystem::path& binary,
                    const std::string& display,
                    const std::filesystem::path& home,
                    const std::vector<std::string>& args,
                    const std::filesystem::path& log) {
  const pid_t pid = fork();
  // Taken by the parent and also when fork fails with -1.
  if (pid != 0)
    return pid;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  if (chdir(home.c_str()) != 0)
    _exit(126);
  // Opened after chdir, so a relative log path is resolved against the home folder.
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, STDOUT_FILENO);
  dup2(fd, STDERR_FILENO);
  std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  // Reached only when execv fails.
  _exit(127);
}

}  // namespace test_support
