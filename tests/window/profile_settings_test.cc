// Profiles as people: the web application in each profile's windows keeps
// its own settings (its account and watched items) in the profile's folder,
// and the browser's copy for the menus follows them. A sign-in, a watch or
// a sign-out in one profile shows in no other.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/app_paths.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window.h"
#include "support/file_util.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kSucceeded[] = R"({"success":true})";

class ProfileSettingsTest : public TabbedWindowTest {
 protected:
  // A window of |profile| on a web page, whose tab's sidebar runs the web
  // application.
  static std::unique_ptr<OpenWindow> OpenProfileWindow(
      const std::string& profile) {
    PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
    if (!profiles->ProfileExists(profile)) {
      EXPECT_TRUE(profiles->CreateProfile(profile)) << profile;
    }
    auto config = std::make_unique<RootWindowConfig>();
    config->url = "https://tests/other_tests";
    config->request_context = profiles->GetRequestContextForProfile(profile);
    return std::make_unique<OpenWindow>(std::move(config));
  }

  static std::string SettingsFileOf(const std::string& profile) {
    return test_support::ReadFile(pennyloom_http::GetSettingsFilePath(profile));
  }

  // Signs in as |email| as the web application does: the setting, then
  // the report of the account and its watched products.
  std::string SignIn(CefRefPtr<CefBrowser> sidebar,
                     const std::string& email,
                     const std::string& watched_path) {
    CefRefPtr<CefFrame> frame = sidebar->GetMainFrame();
    return AskAs(frame, R"({"action":"settingsSet","key":"account.email",)"
                        R"("value":")" +
                            email + R"("})") +
           AskAs(frame, R"({"action":"authStateChanged","isSignedIn":true})") +
           AskAs(frame, R"({"action":"watchingDataUpdate","isSignedIn":true,)"
                        R"("products":[{"path":")" +
                            watched_path + R"(","title":"T"}]})");
  }
};

TEST_F(ProfileSettingsTest, EachProfileKeepsItsOwnAccount) {
  std::map<std::string, std::unique_ptr<OpenWindow>> windows;
  std::map<std::string, CefRefPtr<CefBrowser>> sidebars;
  for (const char* profile : {"Alice", "Bob", "Carol"}) {
    windows[profile] = OpenProfileWindow(profile);
    ASSERT_TRUE(windows[profile]->ready()) << profile;
    sidebars[profile] = WebApplicationSidebarOf(*windows[profile]);
    ASSERT_TRUE(sidebars[profile]) << profile;
  }
  const std::string default_file_before = SettingsFileOf("Default");
  const WatchingData default_before = views_->GetWatching()->GetData();

  const std::string three_succeeded =
      std::string(kSucceeded) + kSucceeded + kSucceeded;
  EXPECT_EQ(three_succeeded,
            SignIn(sidebars["Alice"], "alice@example.com", "products/kettle"));
  EXPECT_EQ(three_succeeded,
            SignIn(sidebars["Bob"], "bob@example.com", "products/lamp"));

  // Each reads its own; the one who never signed in reads nothing of theirs.
  const char kGet[] = R"({"action":"settingsGet"})";
  EXPECT_EQ(R"({"account.email":"alice@example.com"})",
            AskAs(sidebars["Alice"]->GetMainFrame(), kGet));
  EXPECT_EQ(R"({"account.email":"bob@example.com"})",
            AskAs(sidebars["Bob"]->GetMainFrame(), kGet));
  EXPECT_EQ("{}", AskAs(sidebars["Carol"]->GetMainFrame(), kGet));
  EXPECT_EQ(R"({"account.email":"alice@example.com"})",
            SettingsFileOf("Alice"));
  EXPECT_EQ(default_file_before, SettingsFileOf("Default"));
  EXPECT_FALSE(
      std::filesystem::exists(pennyloom_http::GetSettingsFilePath("Carol")));

  // The menus' copies: each window's its own profile's.
  const WatchingData alice =
      windows["Alice"]->views_window()->GetWatching()->GetData();
  ASSERT_TRUE(alice.signed_in);
  ASSERT_EQ(1u, alice.products.size());
  EXPECT_EQ("products/kettle", alice.products[0].path);
  const WatchingData bob_watching =
      windows["Bob"]->views_window()->GetWatching()->GetData();
  ASSERT_EQ(1u, bob_watching.products.size());
  EXPECT_EQ("products/lamp", bob_watching.products[0].path);
  const WatchingData carol =
      windows["Carol"]->views_window()->GetWatching()->GetData();
  EXPECT_FALSE(carol.signed_in);
  EXPECT_TRUE(carol.products.empty());
  const WatchingData default_after = views_->GetWatching()->GetData();
  EXPECT_EQ(default_before.signed_in, default_after.signed_in);
  EXPECT_EQ(default_before.products.size(), default_after.products.size());

  // Bob signs out: Alice stays signed in, with her watched product.
  CefRefPtr<CefFrame> bob = sidebars["Bob"]->GetMainFrame();
  EXPECT_EQ(kSucceeded,
            AskAs(bob, R"({"action":"settingsSet","key":"account.email",)"
                       R"("value":""})"));
  EXPECT_EQ(kSucceeded,
            AskAs(bob, R"({"action":"authStateChanged","isSignedIn":false})"));
  EXPECT_EQ(R"({"account.email":"alice@example.com"})",
            AskAs(sidebars["Alice"]->GetMainFrame(), kGet));
  EXPECT_TRUE(
      windows["Alice"]->views_window()->GetWatching()->GetData().signed_in);
  EXPECT_FALSE(
      windows["Bob"]->views_window()->GetWatching()->GetData().signed_in);

  for (auto& [profile, window] : windows) {
    EXPECT_TRUE(window->CloseAndWait()) << profile;
  }
}

// The profiles page says who is signed in and offers "Sign out", as the
// menus do; a click on it signs the window's profile out.
TEST_F(ProfileSettingsTest, TheProfilesPageShowsTheAccountAndSignsOut) {
  std::unique_ptr<OpenWindow> window = OpenProfileWindow("Dora");
  ASSERT_TRUE(window->ready());
  CefRefPtr<CefBrowser> sidebar = WebApplicationSidebarOf(*window);
  ASSERT_TRUE(sidebar);
  ASSERT_EQ(std::string(kSucceeded) + kSucceeded + kSucceeded,
            SignIn(sidebar, "dora@example.com", "products/kettle"));
  CefRefPtr<ViewsWindow> views = window->views_window();
  ASSERT_TRUE(views->IsSignedIn());

  CefRefPtr<PennyloomTabManager> tabs = views->GetTabManager();
  tabs->NavigateActiveTab("pennyloom://app/profiles");
  auto page = [&] { return tabs->GetActiveBrowser(); };
  auto buttons = [&] {
    return Evaluate(page()->GetMainFrame(),
                    "[...document.querySelectorAll('#account button')]"
                    ".map((b) => b.textContent).join('|')");
  };
  ASSERT_TRUE(RunUntil([&] {
    return PageText(page()).find("Signed in as dora@example.com") !=
           std::string::npos;
  })) << PageText(page());
  EXPECT_EQ("Sign out", buttons());

  // A click on the button, where it is on the screen.
  const std::string center =
      Evaluate(page()->GetMainFrame(),
               "(function(){var r=document.querySelector('#account button')."
               "getBoundingClientRect();return Math.round(r.left+r.width/2)+"
               "' '+Math.round(r.top+r.height/2);})()");
  const size_t space = center.find(' ');
  ASSERT_NE(std::string::npos, space) << center;
  const CefRect view = tabs->GetActiveBrowserView()->GetBoundsInScreen();
  const CefRect frame = window->window()->GetBoundsInScreen();
  views->TestSendMouseClick(
      view.x - frame.x + std::stoi(center.substr(0, space)),
      view.y - frame.y + std::stoi(center.substr(space + 1)), false);

  EXPECT_TRUE(RunUntil([&] { return buttons() == "Sign in"; })) << buttons();
  EXPECT_NE(std::string::npos, PageText(page()).find("Not signed in."))
      << PageText(page());
  EXPECT_NE(std::string::npos,
            SettingsFileOf("Dora").find(R"("account.email":"")"))
      << SettingsFileOf("Dora");
  EXPECT_FALSE(views->IsSignedIn());
  EXPECT_FALSE(views->GetWatching()->GetData().signed_in);
  EXPECT_TRUE(window->CloseAndWait());
}

}  // namespace
}  // namespace client::window_test
