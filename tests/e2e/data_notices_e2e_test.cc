// The real browser with damaged data files in its HOME: it starts as usual,
// sets them aside, tells the user, and still quits on Ctrl+Q.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPage[] =
    "<!DOCTYPE html><html><head><title>Notice Page</title></head>"
    "<body>a page</body></html>";

class DataNoticesTest : public test_support::DesktopTest {
 protected:
  DataNoticesTest() : DesktopTest("notices", std::chrono::seconds(30)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "page.html", kPage);
  }

  fs::path DefaultFolder() const {
    return home_ / "Library" / "Application Support" / "Pennyloom" / "Default";
  }

  void Start() {
    pid_ = test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=file://" + (home_ / "page.html").string(), "--disable-gpu"},
        home_ / "browser.log");
    ASSERT_GT(pid_, 0);
  }

  // Waits until the log holds |text|; an outside process gives no event to
  // wait on, so the file is looked at again at short intervals.
  bool WaitForLog(const std::string& text, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }
};

// A valid settings file of 100 MB is no settings file: set aside at once,
// the user told, and the browser stays responsive and quits on Ctrl+Q.
TEST_F(DataNoticesTest, HugeSettingsFileIsSetAsideAndCtrlQQuits) {
  fs::create_directories(DefaultFolder());
  const fs::path settings = DefaultFolder() / "settings.json";
  {
    FILE* file = fopen(settings.c_str(), "w");
    ASSERT_TRUE(file);
    fputs("{\"filler\":\"", file);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) {
      fwrite(block.data(), 1, block.size(), file);
    }
    fputs("\"}", file);
    fclose(file);
  }
  const auto huge_size = fs::file_size(settings);

  Start();
  ASSERT_FALSE(FindWindow("Notice Page").empty()) << Log();
  ASSERT_TRUE(WaitForLog("Telling the user: Your web application's settings",
                         std::chrono::seconds(60)))
      << Log();
  EXPECT_NE(std::string::npos, Log().find(settings.string() + ".bad"));
  EXPECT_EQ(huge_size, fs::file_size(settings.string() + ".bad"));

  int exit_code = -1;
  bool exited = false;
  // A key can be lost while the window takes the focus: pressed again.
  for (int attempt = 0; attempt < 3 && !exited; ++attempt) {
    XdoTool(
        "search --onlyvisible --name '^Notice Page$' windowactivate --sync "
        "key ctrl+q");
    exited =
        test_support::WaitForExit(pid_, std::chrono::seconds(20), &exit_code);
  }
  ASSERT_TRUE(exited) << Log();
  pid_ = -1;
  EXPECT_EQ(0, exit_code) << Log();
}

}  // namespace
