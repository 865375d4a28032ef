#include "desktop_test.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>

#include <system_error>

#include "support/child_process.h"

namespace test_support {

DesktopTest::DesktopTest(const std::string& name,
                         std::chrono::seconds xdotool_timeout)
    : name_(name), xdotool_timeout_(xdotool_timeout) {}

void DesktopTest::SetUp() {
  std::string folder = "/tmp/pennyloom-" + name_ + "-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  home_ = folder;
  ASSERT_TRUE(display_.Start()) << "Xvfb did not start";
}

void DesktopTest::TearDown() {
  KillAndReap(pid_);
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

bool DesktopTest::XdoTool(const std::string& args) {
  const std::string command = "DISPLAY=" + display_.name() + " timeout " +
                              std::to_string(xdotool_timeout_.count()) +
                              " xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

std::string DesktopTest::RunOnDisplay(const std::string& command) {
  const std::string line = "DISPLAY=" + display_.name() + " timeout " +
                           std::to_string(xdotool_timeout_.count()) + " " +
                           command + " 2>/dev/null";
  std::string output;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe)
    return output;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe))
    output += buffer;
  return pclose(pipe) == 0 ? output : std::string();
}

std::string DesktopTest::FindWindow(const std::string& title_pattern) {
  // A search fails at once on a window that goes away while it looks; only
  // then is it worth looking again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    const std::string id = RunOnDisplay(
        "xdotool search --sync --onlyvisible --name '^" + title_pattern + "$'");
    if (!id.empty())
      return id.substr(0, id.find('\n'));
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
      break;
  }
  return std::string();
}

}  // namespace test_support
