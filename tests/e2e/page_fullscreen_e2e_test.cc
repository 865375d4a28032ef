// A page that went fullscreen on a click leaves it when the user presses
// Escape, whatever the page does with the key.

#include <stdlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPage[] = R"html(<!DOCTYPE html>
<html><head><title>Windowed</title></head>
<body style="margin:0">
<button style="width:100%;height:400px"
        onclick="document.documentElement.requestFullscreen()">Full</button>
<script>
  // The page keeps Escape for itself, as games and players do.
  document.addEventListener('keydown', e => e.preventDefault());
  document.addEventListener('fullscreenchange', () => {
    document.title = document.fullscreenElement ? 'InFullscreen' : 'LeftFullscreen';
  });
</script>
</body></html>
)html";

class PageFullscreenTest : public test_support::DesktopTest {
 protected:
  PageFullscreenTest() : DesktopTest("fullscreen", std::chrono::seconds(20)) {}
};

TEST_F(PageFullscreenTest, EscapeLeavesPageFullscreen) {
  const fs::path page = home_ / "fullscreen.html";
  test_support::WriteFile(page, kPage);
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=file://" + page.string(), "--disable-tabs"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);

  // A search ends at once when a window goes while it looks; FindWindow
  // looks again until its deadline.
  ASSERT_FALSE(FindWindow("Windowed").empty())
      << test_support::ReadFile(home_ / "browser.log");
  // A real click gives the page the user activation fullscreen needs.
  ASSERT_TRUE(XdoTool(
      "search --name '^Windowed$' windowfocus --sync mousemove --window %1 "
      "300 200 click 1"));
  ASSERT_FALSE(FindWindow("InFullscreen").empty());

  ASSERT_TRUE(XdoTool("key Escape"));
  EXPECT_FALSE(FindWindow("LeftFullscreen").empty());
}

}  // namespace
