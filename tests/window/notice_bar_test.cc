// Notices about the user's data shown in a real tabbed window: what was set
// aside at start waits for the window, and what comes later joins the open
// window's bar.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/window/notice_bar.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/file_util.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

namespace fs = std::filesystem;

class NoticeBarTest : public TabbedWindowTest {
 protected:
  void SetUp() override {}

  void TearDown() override {
    TabbedWindowTest::TearDown();
    fs::remove_all(SettingsFile());
    data_notices::ResetForTesting();
  }

  static fs::path SettingsFile() {
    return pennyloom_http::GetSettingsFilePath();
  }

  bool BarShows(const std::string& text) {
    return RunUntil([&] {
      CefRefPtr<NoticeBar> bar = views_->GetNoticeBar();
      return bar && bar->IsShown() &&
             bar->GetText().find(text) != std::string::npos;
    });
  }
};

TEST_F(NoticeBarTest, DamagedFileAtStartIsToldInTheWindowThenFailedSaves) {
  data_notices::ResetForTesting();
  fs::create_directories(SettingsFile().parent_path());
  test_support::WriteFile(SettingsFile(), "\x01 not settings");
  // Read before any window exists, as at start.
  EXPECT_EQ("{}", pennyloom_http::ReadSettingsFile());

  ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow());

  EXPECT_TRUE(BarShows(SettingsFile().string() + ".bad"))
      << views_->GetNoticeBar()->GetText();
  EXPECT_TRUE(BarShows("Nothing else was changed."));

  // A save that fails later is told in the same bar, once.
  fs::create_directories(SettingsFile());  // a folder in the file's way
  EXPECT_FALSE(pennyloom_http::WriteSettingsFile("{}"));
  EXPECT_FALSE(pennyloom_http::WriteSettingsFile("{}"));
  ASSERT_TRUE(BarShows("Your data can't be saved"));
  const std::string text = views_->GetNoticeBar()->GetText();
  EXPECT_EQ(text.find("can't be saved"), text.rfind("can't be saved"));
}

}  // namespace
}  // namespace client::window_test
