// A private window on the shared in-memory context: what its sidebar's web
// application stores stays in memory, and its tab strip marks it.

#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/window/root_window.h"
#include "support/file_util.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kSucceeded[] = R"({"success":true})";

class PrivateWindowTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    std::filesystem::remove(pennyloom_http::GetSettingsFilePath());
    auto config = std::make_unique<RootWindowConfig>();
    config->request_context =
        PennyloomProfileManager::GetInstance()->GetGuestRequestContext();
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(std::move(config), [this] {
      return TabStripFrame() &&
             TabStripFrame()->GetURL().ToString().starts_with(
                 "pennyloom://tabs/");
    }));
    // A sidebar's page is made when the sidebar is first shown.
    ASSERT_TRUE(OpenSidebarPageOnce());
  }

  std::string AskAsSidebar(const std::string& request) {
    return AskAs(SidebarBrowser(0)->GetMainFrame(), request);
  }

  // A normal window on a web page, whose tab's sidebar runs the web
  // application.
  static std::unique_ptr<RootWindowConfig> NormalWindowConfig() {
    auto config = std::make_unique<RootWindowConfig>();
    config->url = "https://tests/other_tests";
    return config;
  }
};

TEST_F(PrivateWindowTest, ApplicationSettingsStayInMemory) {
  const std::string file = pennyloom_http::GetSettingsFilePath();
  EXPECT_EQ(kSucceeded,
            AskAsSidebar(R"({"action":"settingsSet","key":"catalog.products",)"
                         R"("value":"{\"tests-kettle\":{}}"})"));
  EXPECT_FALSE(std::filesystem::exists(file));
  // The private window reads back what it stored.
  EXPECT_NE(std::string::npos,
            AskAsSidebar(R"({"action":"settingsGet"})").find("tests-kettle"));

  // A normal window neither sees it nor loses its own settings to it. It
  // opens on a web page, whose tab's sidebar runs the web application.
  OpenWindow normal(NormalWindowConfig());
  ASSERT_TRUE(normal.ready());
  CefRefPtr<CefBrowser> normal_sidebar = WebApplicationSidebarOf(normal);
  ASSERT_TRUE(normal_sidebar);
  EXPECT_EQ(kSucceeded,
            AskAs(normal_sidebar->GetMainFrame(),
                  R"({"action":"settingsSet","key":"theme","value":"dark"})"));
  const std::string stored = test_support::ReadFile(file);
  EXPECT_NE(std::string::npos, stored.find(R"("theme":"dark")")) << stored;
  EXPECT_EQ(std::string::npos, stored.find("tests-kettle")) << stored;
  EXPECT_TRUE(normal.CloseAndWait());
}

// A private window starts without any profile's account: its web
// application reads none of the settings on disk.
TEST_F(PrivateWindowTest, StartsWithoutTheStoredAccount) {
  ASSERT_TRUE(pennyloom_http::WriteSettingsFile(
      R"({"account.email":"stored-owner@example.com"})"));
  EXPECT_EQ(std::string::npos, AskAsSidebar(R"({"action":"settingsGet"})")
                                   .find("stored-owner@example.com"));
}

// What a private window's web application reports of its user stays out
// of the browser's copy on disk; a normal window's report is kept there.
TEST_F(PrivateWindowTest, WatchingReportsStayInMemory) {
  const std::string copy = PennyloomWatchingCache::StoragePath(
      PennyloomProfileManager::GetDefaultProfileName());
  std::filesystem::remove(copy);
  const char kReport[] =
      R"({"action":"watchingDataUpdate","isSignedIn":true,)"
      R"("products":[{"path":"products/secret-gift","title":"Gift"}]})";
  EXPECT_EQ(kSucceeded, AskAsSidebar(kReport));
  EXPECT_EQ(
      kSucceeded,
      AskAsSidebar(R"({"action":"authStateChanged","isSignedIn":false})"));
  EXPECT_FALSE(std::filesystem::exists(copy));

  OpenWindow normal(NormalWindowConfig());
  ASSERT_TRUE(normal.ready());
  CefRefPtr<CefBrowser> normal_sidebar = WebApplicationSidebarOf(normal);
  ASSERT_TRUE(normal_sidebar);
  EXPECT_EQ(kSucceeded,
            AskAs(normal_sidebar->GetMainFrame(),
                  R"({"action":"watchingDataUpdate","isSignedIn":true,)"
                  R"("products":[{"path":"products/lamp","title":"Lamp"}]})"));
  const std::string stored = test_support::ReadFile(copy);
  EXPECT_NE(std::string::npos, stored.find("products/lamp")) << stored;
  EXPECT_EQ(std::string::npos, stored.find("secret-gift")) << stored;
  EXPECT_TRUE(normal.CloseAndWait());
}

TEST_F(PrivateWindowTest, TabStripIsMarked) {
  ASSERT_TRUE(TabStripFrame());
  EXPECT_EQ("pennyloom://tabs/?private", TabStripFrame()->GetURL().ToString());
}

}  // namespace
}  // namespace client::window_test
