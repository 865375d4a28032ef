#include "desktop_test.h"

#include <stdlib.h>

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

}  // namespace test_support
