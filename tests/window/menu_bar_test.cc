// The menu bar: its menus as built over the menu definition, the menus that
// fill when they open (from a real history database, watching data and tab
// list) and what the items do on real windows.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <cstdlib>

#include "gtest/gtest.h"
#include "include/cef_command_ids.h"
#include "include/cef_id_mappers.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/commands/menu_bar_commands.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/menus/browser_menus.h"
#include "pennyloom/browser/menus/client_app_menu_delegate.h"
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "shared/browser/resource_util.h"
#include "support/file_util.h"
#include "support/local_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

using platform::Menu;
using platform::MenuItem;

// Adds a visit row to the history database as another writer would.
void StoreVisitDirectly(const std::string& url, const std::string& title) {
  const std::string path = std::string(getenv("HOME")) +
                           "/Library/Application Support/Pennyloom/Default/"
                           "History.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db,
                               "INSERT INTO visits (url, title, visit_time) "
                               "VALUES (?, ?, ?)",
                               -1, &statement, nullptr));
  sqlite3_bind_text(statement, 1, url.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, title.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement, 3,
                     std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
  EXPECT_EQ(SQLITE_DONE, sqlite3_step(statement));
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// The menu delegate with the profile name prompt answered by the test.
class TestMenuDelegate : public ClientAppMenuDelegate {
 public:
  std::string profile_name;

 protected:
  std::string AskForProfileName() override { return profile_name; }
};

// Installs an application object with the menu definition and the product's
// menus, as start-up does.
class MenuBarTest : public testing::Test {
 protected:
  void SetUp() override {
    app_ = platform::Application::InstallShared(
        std::make_unique<platform::Application>());
    app_->set_delegate(&delegate_);
    std::string resource_dir;
    ASSERT_TRUE(GetResourceDir(resource_dir));
    ASSERT_TRUE(platform::LoadMenuDefinitionNamed("MainMenu", resource_dir,
                                                  commands::LookUpMenuCommand));
    menus::AddBrowserMenus();
  }

  void TearDown() override {
    app_->SetMainMenu(nullptr);
    platform::Application::ReleaseShared();
  }

  Menu* MenuWithTag(long tag) {
    MenuItem* item = platform::GetMenuBarMenuWithTag(tag);
    return item ? item->submenu() : nullptr;
  }

  // Opens |menu| as a person would: its delegate brings it up to date.
  Menu* Opened(long tag) {
    Menu* menu = MenuWithTag(tag);
    if (menu) {
      menu->Update();
    }
    return menu;
  }

  static std::vector<std::string> Titles(Menu* menu) {
    std::vector<std::string> titles;
    for (int i = 0; i < menu->NumberOfItems(); ++i) {
      MenuItem* item = menu->ItemAtIndex(i);
      titles.push_back(item->is_separator() ? "-" : item->title());
    }
    return titles;
  }

  static MenuItem* ItemWithAction(Menu* menu, const std::string& action) {
    return menus::GetMenuItemWithAction(menu, action);
  }

  // Opens a tabbed window, waits for its first tab and makes it the active
  // one.
  std::unique_ptr<OpenWindow> OpenTabbedWindow(
      CefRefPtr<CefRequestContext> request_context = nullptr) {
    auto config = std::make_unique<RootWindowConfig>();
    config->url = PageUrl("first");
    config->request_context = request_context;
    auto window = std::make_unique<OpenWindow>(std::move(config));
    EXPECT_TRUE(WaitForTabbedWindow(*window, [&] {
      return window->views_window()->GetTabManager()->GetActiveBrowser() !=
             nullptr;
    }));
    return window;
  }

  platform::Application* app_ = nullptr;
  TestMenuDelegate delegate_;
};

// Each menu's items after start-up's menu building: title, action, key as
// shown, tag and whether shown.
TEST_F(MenuBarTest, MenusAfterAddBrowserMenus) {
  Menu* main_menu = app_->main_menu();
  struct TopCase {
    int index;
    const char* title;
    long tag;
  } tops[] = {{0, "Pennyloom", 0}, {1, "File", 1},  {2, "Edit", 0},
              {3, "Format", 4},    {4, "View", 5},  {5, "History", 9},
              {6, "Watching", 10}, {7, "Tabs", 12}, {8, "Profiles", 13},
              {9, "Tests", 8}};
  for (const TopCase& top : tops) {
    MenuItem* item = main_menu->ItemAtIndex(top.index);
    ASSERT_NE(nullptr, item) << top.title;
    EXPECT_EQ(top.title, item->title());
    EXPECT_EQ(top.tag, item->tag()) << top.title;
    ASSERT_NE(nullptr, item->submenu()) << top.title;
  }

  struct ItemCase {
    long menu_tag;
    const char* title;
    const char* action;
    const char* keys;
    long tag;
    bool hidden;
  } items[] = {
      {1, "New Tab", "menuFileNewTab:", "Ctrl+T", 0, false},
      {1, "New Window", "menuFileNewWindow:", "Ctrl+N", 0, false},
      {1, "New Private Window", "menuFileNewPrivateWindow:", "Ctrl+Shift+N", 0,
       false},
      {1, "-", "", "", 0, false},
      {1, "Close Window", "menuFileCloseWindow:", "Ctrl+Shift+W", 0, false},
      {1, "Close Tab", "menuFileCloseTab:", "Ctrl+W", 0, false},
      {1, "-", "", "", 0, false},
      {1, "Reopen Closed Tab", "menuHistoryReopenTab:", "Ctrl+Shift+T", 0,
       false},
      {1, "-", "", "", 0, false},
      {1, "Print...", "menuFilePrint:", "Ctrl+P", 0, false},
      {1, "-", "", "", 0, false},
      {1, "Sign In...", "menuFileSignIn:", "", 701, false},
      {1, "Create Account...", "menuFileCreateAccount:", "", 702, false},
      {1, "Sign Out", "menuFileSignOut:", "", 703, true},
      {9, "Back", "menuHistoryBack:", "Ctrl+[", 0, false},
      {9, "Forward", "menuHistoryForward:", "Ctrl+]", 0, false},
      {9, "Home", "menuHistoryHome:", "Ctrl+Shift+H", 0, false},
      {9, "-", "", "", 0, false},
      {9, "Reopen Closed Tab", "menuHistoryReopenTab:", "Ctrl+Shift+T", 0,
       false},
      {9, "-", "", "", 0, false},
      {9, "Show All History", "menuHistoryShowAll:", "Ctrl+Shift+Y", 0, false},
      {9, "-", "", "", 0, false},
      {9, "Clear History...", "menuHistoryClear:", "", 0, false},
      {10, "Watch This Product...", "menuWatchingAdd:", "Ctrl+Shift+D", 0,
       false},
      {10, "Manage Watching...", "menuWatchingShowAll:", "Ctrl+Shift+M", 0,
       false},
      {12, "Select Next Tab", "menuTabsNext:", "Ctrl+Tab", 0, false},
      {12, "Select Previous Tab", "menuTabsPrevious:", "Ctrl+Shift+Tab", 0,
       false},
      {12, "-", "", "", 0, false},
      {12, "Pin Tab", "menuTabsPin:", "", 0, false},
      {12, "Duplicate Tab", "menuTabsDuplicate:", "", 0, false},
      {12, "Mute Tab", "menuTabsMute:", "", 0, false},
      {12, "-", "", "", 0, false},
      {12, "Close Other Tabs", "menuTabsCloseOther:", "", 0, false},
      {12, "Close Tabs to Right", "menuTabsCloseRight:", "", 0, false},
  };
  std::map<long, int> next_index;
  for (const ItemCase& expected : items) {
    Menu* menu = MenuWithTag(expected.menu_tag);
    ASSERT_NE(nullptr, menu);
    MenuItem* item = menu->ItemAtIndex(next_index[expected.menu_tag]++);
    ASSERT_NE(nullptr, item) << expected.title;
    if (std::string(expected.title) == "-") {
      EXPECT_TRUE(item->is_separator()) << item->title();
      continue;
    }
    EXPECT_EQ(expected.title, item->title());
    EXPECT_EQ(expected.action, item->action()) << expected.title;
    EXPECT_EQ(expected.keys, platform::KeyEquivalentDisplayText(item))
        << expected.title;
    EXPECT_EQ(expected.tag, item->tag()) << expected.title;
    EXPECT_EQ(expected.hidden, item->hidden()) << expected.title;
    EXPECT_EQ(&delegate_, item->target()) << expected.title;
  }
  // Nothing else: the definition's own File items are gone.
  for (const auto& [tag, count] : next_index) {
    EXPECT_EQ(count, MenuWithTag(tag)->NumberOfItems()) << tag;
  }

  // The Edit menu sends the find commands to the window.
  Menu* edit_menu = main_menu->ItemAtIndex(2)->submenu();
  const struct {
    const char* title;
    long tag;
    const char* keys;
  } finds[] = {{"Find...", IDC_FIND, "Ctrl+F"},
               {"Find Next", IDC_FIND_NEXT, "Ctrl+G"},
               {"Find Previous", IDC_FIND_PREVIOUS, "Ctrl+Shift+G"}};
  ASSERT_EQ(3, edit_menu->NumberOfItems());
  for (int i = 0; i < 3; ++i) {
    MenuItem* item = edit_menu->ItemAtIndex(i);
    EXPECT_EQ(finds[i].title, item->title());
    EXPECT_EQ("commandDispatch:", item->action());
    EXPECT_EQ(finds[i].tag, item->tag());
    EXPECT_EQ(finds[i].keys, platform::KeyEquivalentDisplayText(item));
  }

  // The application menu's "," item now opens the settings.
  Menu* app_menu = main_menu->ItemAtIndex(0)->submenu();
  MenuItem* settings = ItemWithAction(app_menu, "menuSettingsOpen:");
  ASSERT_NE(nullptr, settings);
  EXPECT_EQ("Settings\u2026", settings->title());
  EXPECT_EQ("Ctrl+,", platform::KeyEquivalentDisplayText(settings));
}

// Every menu, opened as a person would open it with a tabbed window
// active, offers each key for one thing only.
TEST_F(MenuBarTest, NoTwoCommandsShareAKey) {
  std::unique_ptr<OpenWindow> window = OpenTabbedWindow();
  std::map<std::string, std::string> action_of_key;
  std::function<void(Menu*)> walk = [&](Menu* menu) {
    menu->Update();
    for (int i = 0; i < menu->NumberOfItems(); ++i) {
      MenuItem* item = menu->ItemAtIndex(i);
      if (item->submenu()) {
        walk(item->submenu());
        continue;
      }
      const std::string keys = platform::KeyEquivalentDisplayText(item);
      if (keys.empty()) {
        continue;
      }
      // The same command may stand in two menus (Reopen Closed Tab);
      // a tab item's action is the same for each tab, its key is not.
      const std::string meaning = item->action() + "#" +
                                  (item->action() == "menuTabsTabItemClicked:"
                                       ? std::to_string(item->tag())
                                       : std::string());
      auto [it, inserted] = action_of_key.emplace(keys, meaning);
      EXPECT_TRUE(inserted || it->second == meaning)
          << keys << " is shown for " << it->second << " and for "
          << item->title();
    }
  };
  walk(app_->main_menu());
  EXPECT_EQ("menuFileCloseWindow:#", action_of_key["Ctrl+Shift+W"]);
}

// A menu's key acts on the menu's state when the key comes, though the
// menu was last opened in another state: opened without a window, the Tabs
// menu disabled its items; Ctrl+Tab must still select the next tab once a
// tabbed window is there.
TEST_F(MenuBarTest, AKeyIsCheckedAgainstTheStateWhenItComes) {
  Menu* tabs_menu = Opened(commands::kMenuTagTabs);
  ASSERT_NE(nullptr, tabs_menu);
  ASSERT_FALSE(ItemWithAction(tabs_menu, "menuTabsNext:")->enabled());

  std::unique_ptr<OpenWindow> window = OpenTabbedWindow();
  CefRefPtr<PennyloomTabManager> tabs = window->views_window()->GetTabManager();
  ASSERT_GE(tabs->CreateTab(PageUrl("second"), -1), 0);
  tabs->ActivateTab(0);

  app_->InstallKeyEquivalentFilter();
  QWidget shows_menu_bar;
  platform::ShowMenuBarInWindow(&shows_menu_bar);
  QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::ControlModifier);
  key.ignore();
  QCoreApplication::sendEvent(&shows_menu_bar, &key);
  EXPECT_TRUE(key.isAccepted());
  EXPECT_EQ(1, tabs->GetActiveTabIndex());
}

TEST_F(MenuBarTest, DefinitionsWithoutWhatAStepNeedsSkipIt) {
  struct Case {
    const char* definition;
    std::vector<std::string> top_titles;
  } cases[] = {
      // Only an application menu, no "," item: nothing to rebuild or
      // retitle; the new menus go to the end.
      {R"({"menus": [{"title": "App", "submenu": [{"title": "About"}]}]})",
       {"App", "History", "Watching", "Tabs"}},
      // No View menu: the new menus stand at 5, 6 and 7 where there is room.
      {R"({"menus": [{"title": "App", "submenu": []},
                     {"title": "File", "submenu": []},
                     {"title": "A", "submenu": []},
                     {"title": "B", "submenu": []},
                     {"title": "C", "submenu": []},
                     {"title": "D", "submenu": []}]})",
       {"App", "File", "A", "B", "C", "History", "Watching", "Tabs", "D"}},
      // A File item without a submenu stays as it is.
      {R"({"menus": [{"title": "App", "submenu": []},
                     {"title": "File", "key": "f"},
                     {"title": "View", "tag": 5, "submenu": []}]})",
       {"App", "File", "View", "History", "Watching", "Tabs"}},
      // An empty menu bar.
      {R"({"menus": []})", {"History", "Watching", "Tabs"}},
  };
  for (const Case& c : cases) {
    std::string error;
    std::unique_ptr<Menu> menu = platform::MenuFromDefinition(
        c.definition, &error, commands::LookUpMenuCommand);
    ASSERT_NE(nullptr, menu) << error;
    app_->SetMainMenu(std::move(menu));
    menus::AddBrowserMenus();
    EXPECT_EQ(c.top_titles, Titles(app_->main_menu())) << c.definition;
  }
}

TEST(MenuTitleTest, ShortenedOnWholeCharacters) {
  const std::string sixty(60, 'a');
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string e_acute = "e\xCC\x81";       // e + combining acute
  struct Case {
    std::string title;
    size_t length;
    std::string expected;
  } cases[] = {
      {sixty, 60, sixty},
      {sixty + "b", 60, std::string(57, 'a') + "..."},
      {"", 40, ""},
      // The cut falls inside a surrogate pair: the whole pair goes.
      {std::string(36, 'a') + emoji + "tail", 40, std::string(36, 'a') + "..."},
      // ... or inside a combining sequence.
      {std::string(36, 'a') + e_acute + "tail", 40,
       std::string(36, 'a') + "..."},
      {std::string(35, 'a') + e_acute + "tail", 40,
       std::string(35, 'a') + e_acute + "..."},
      // Counted in UTF-16 units: 20 emoji are 40 units, kept whole.
      {[&] {
         std::string text;
         for (int i = 0; i < 20; ++i) {
           text += emoji;
         }
         return text;
       }(),
       40,
       [&] {
         std::string text;
         for (int i = 0; i < 20; ++i) {
           text += emoji;
         }
         return text;
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, menus::ShortenMenuTitle(c.title, c.length))
        << c.title;
  }
}

TEST_F(MenuBarTest, HistoryMenuListsRecentVisitsOnce) {
  auto window = OpenTabbedWindow();
  PennyloomHistoryManager* history = PennyloomHistoryManager::GetInstance();
  ASSERT_TRUE(history->ClearAllHistory());
  const std::string long_url = "https://example.com/" + std::string(80, 'x');
  // Visits are ordered by their millisecond: each gets one of its own.
  const auto next_millisecond = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  ASSERT_TRUE(history->AddVisit(long_url, ""));
  next_millisecond();
  // Written by an older version, which recorded any address.
  StoreVisitDirectly("javascript:alert(1)", "Script");
  next_millisecond();
  ASSERT_TRUE(history->AddVisit("https://shop.example/", "Shop"));

  Opened(9);
  Menu* menu = Opened(9);  // twice: one set of visits
  const std::vector<std::string> titles = Titles(menu);
  const std::vector<std::string> expected = {"Back",
                                             "Forward",
                                             "Home",
                                             "-",
                                             "Reopen Closed Tab",
                                             "-",
                                             "Shop",
                                             "Script",
                                             long_url.substr(0, 57) + "...",
                                             "Show All History",
                                             "-",
                                             "Clear History..."};
  EXPECT_EQ(expected, titles);
  MenuItem* shop = menu->ItemAtIndex(6);
  EXPECT_EQ(420, shop->tag());
  EXPECT_EQ("https://shop.example/", shop->represented_object().value_or(""));
  EXPECT_EQ(422, menu->ItemAtIndex(8)->tag());

  // A stored script address is not loaded from the menu.
  CefRefPtr<PennyloomTabManager> tabs = window->views_window()->GetTabManager();
  const std::string before = tabs->GetTabState(0)->url;
  menu->ItemAtIndex(7)->Activate();
  RunUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(before, tabs->GetTabState(0)->url);

  // "Clear History..." empties the list at the next opening.
  ItemWithAction(menu, "menuHistoryClear:")->Activate();
  EXPECT_EQ(9, Opened(9)->NumberOfItems());
}

TEST_F(MenuBarTest, WatchingMenuFollowsTheWatchingData) {
  auto window = OpenTabbedWindow();
  PennyloomWatchingCache* watching = window->views_window()->GetWatching();
  watching->SetSignedIn(false);
  EXPECT_EQ(
      std::vector<std::string>({"Watch This Product...", "Manage Watching...",
                                "-", "Sign in to see your watched items..."}),
      Titles(Opened(10)));
  EXPECT_FALSE(ItemWithAction(MenuWithTag(10), "menuWatchingAdd:")->enabled());

  watching->UpdateFromJSON(R"({"isSignedIn": true, "products": [],
                               "searches": []})");
  EXPECT_EQ(std::vector<std::string>(
                {"Watch This Product...", "Manage Watching...", "-",
                 "Watched Searches", "  No watched searches", "-",
                 "Watched Products", "  No watched products"}),
            Titles(Opened(10)));

  std::string searches;
  for (int i = 0; i < 25; ++i) {
    searches += std::string(i ? "," : "") + R"({"path": "searches/)" +
                std::to_string(i) + R"(", "name": "", "include": "red & #)" +
                std::to_string(i) + R"("})";
  }
  watching->UpdateFromJSON(
      R"({"isSignedIn": true, "products": [{"path": "products/p1", "title": ")" +
      std::string(45, 'T') + R"("}], "searches": [)" + searches + "]}");
  Menu* menu = Opened(10);
  std::vector<long> search_tags;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    if (menu->ItemAtIndex(i)->action() == "menuWatchingSearchItemClicked:") {
      search_tags.push_back(menu->ItemAtIndex(i)->tag());
    }
  }
  ASSERT_EQ(20u, search_tags.size());
  EXPECT_EQ(510, search_tags.front());
  EXPECT_EQ(529, search_tags.back());
  MenuItem* product = ItemWithAction(menu, "menuWatchingProductItemClicked:");
  ASSERT_NE(nullptr, product);
  EXPECT_EQ("  " + std::string(37, 'T') + "...", product->title());
  EXPECT_EQ(530, product->tag());

  // A search keeps its whole text as the query.
  ItemWithAction(menu, "menuWatchingSearchItemClicked:")->Activate();
  CefRefPtr<PennyloomTabManager> tabs = window->views_window()->GetTabManager();
  EXPECT_TRUE(RunUntil([&] {
    const std::string& url = tabs->GetTabState(0)->url;
    return url.starts_with("pennyloom://search/?q=red") &&
           url.find("%26") != std::string::npos && url.ends_with("%230");
  })) << tabs->GetTabState(0)->url;
  watching->SetSignedIn(false);
}

// Windows of two profiles: what the second profile's web application
// reports of its user is that profile's, in its own file and in its windows'
// Watching menu; the default profile's file and windows never get it.
TEST_F(MenuBarTest, EachProfilesWindowsShowItsOwnWatchedItems) {
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  if (!profiles->ProfileExists("Errands")) {
    ASSERT_TRUE(profiles->CreateProfile("Errands"));
  }
  const std::string default_file = PennyloomWatchingCache::StoragePath(
      PennyloomProfileManager::GetDefaultProfileName());
  const std::string errands_file =
      PennyloomWatchingCache::StoragePath("Errands");
  ASSERT_NE(default_file, errands_file);
  // No one signed in with the web application: its pages report that as
  // they start.
  std::filesystem::remove(pennyloom_http::GetSettingsFilePath());
  auto default_window = OpenTabbedWindow();
  for (PennyloomWatchingCache* watching :
       {default_window->views_window()->GetWatching(),
        PennyloomWatchingCache::ForProfile("Errands")}) {
    watching->SetSignedIn(false);
    watching->Save();
  }
  // The Watching menu as it opens with |root| the active window (which the
  // desktop may change meanwhile).
  auto watching_menu_of = [&](RootWindowViews* root,
                              const std::vector<std::string>& expected) {
    std::vector<std::string> titles;
    EXPECT_TRUE(RunUntil([&] {
      MainContext::Get()->GetRootWindowManager()->OnRootWindowActivated(root);
      titles = Titles(Opened(10));
      return titles == expected;
    })) << testing::PrintToString(titles);
  };

  // The profile's window on a web page, whose tab's sidebar runs the web
  // application.
  auto config = std::make_unique<RootWindowConfig>();
  config->url = "https://tests/other_tests";
  config->request_context = profiles->GetRequestContextForProfile("Errands");
  OpenWindow errands(std::move(config));
  CefRefPtr<CefBrowser> sidebar = WebApplicationSidebarOf(errands);
  ASSERT_TRUE(sidebar);
  CefRefPtr<AnswerRecorder> answer = new AnswerRecorder();
  pennyloom_http::Handler bridge;
  ASSERT_TRUE(bridge.OnQuery(
      sidebar, sidebar->GetMainFrame(), 1,
      R"({"action":"watchingDataUpdate","isSignedIn":true,)"
      R"("products":[{"path":"products/secret-gift","title":"Gift"}]})",
      false, answer));
  EXPECT_EQ(R"({"success":true})", answer->answer);

  EXPECT_NE(std::string::npos,
            test_support::ReadFile(errands_file).find("secret-gift"));
  EXPECT_EQ(std::string::npos,
            test_support::ReadFile(default_file).find("secret-gift"));
  const std::vector<std::string> watched = {"Watch This Product...",
                                            "Manage Watching...",
                                            "-",
                                            "Watched Searches",
                                            "  No watched searches",
                                            "-",
                                            "Watched Products",
                                            "  Gift"};
  watching_menu_of(errands.root(), watched);
  // The default profile's window shows its own.
  watching_menu_of(default_window->root(),
                   {"Watch This Product...", "Manage Watching...", "-",
                    "Sign in to see your watched items..."});
  watching_menu_of(errands.root(), watched);
  EXPECT_TRUE(errands.CloseAndWait());
}

// Opening another profile's window (as the Profiles menu and page do: the
// window, then the current profile) leaves each window marking its own
// profile as current, in the Profiles menu and on the profiles page.
TEST_F(MenuBarTest, EachWindowMarksItsOwnProfileAsCurrent) {
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  if (!profiles->ProfileExists("Errands")) {
    ASSERT_TRUE(profiles->CreateProfile("Errands"));
  }
  auto default_window = OpenTabbedWindow();
  auto config = std::make_unique<RootWindowConfig>();
  config->url = "pennyloom://app/profiles";
  config->request_context = profiles->GetRequestContextForProfile("Errands");
  OpenWindow errands(std::move(config));
  profiles->SetCurrentProfile("Errands");
  ASSERT_TRUE(WaitForTabbedWindow(errands));

  // The profiles checked in the Profiles menu as it opens with |root| the
  // active window.
  auto checked_with = [&](RootWindowViews* root) {
    MainContext::Get()->GetRootWindowManager()->OnRootWindowActivated(root);
    Menu* menu = Opened(13);
    std::vector<std::string> checked;
    for (int i = 0; i < menu->NumberOfItems(); ++i) {
      MenuItem* item = menu->ItemAtIndex(i);
      if (item->action() == "menuProfileItemClicked:" && item->checked()) {
        checked.push_back(item->represented_object().value_or(""));
      }
    }
    return checked;
  };
  EXPECT_EQ(std::vector<std::string>{"Default"},
            checked_with(default_window->root()));
  EXPECT_EQ(std::vector<std::string>{"Errands"}, checked_with(errands.root()));

  // The profiles page's rows tagged "current", in each window.
  auto current_on_page = [](CefRefPtr<PennyloomTabManager> tabs,
                            const std::string& expected) {
    std::string current;
    EXPECT_TRUE(RunUntil([&] {
      CefRefPtr<CefBrowser> page = tabs->GetActiveBrowser();
      current = page ? Evaluate(page->GetMainFrame(),
                                "[...document.querySelectorAll('ul.list li')]"
                                ".filter((row) => [...row.querySelectorAll("
                                "'.tag')].some((tag) => tag.textContent === "
                                "'current')).map((row) => row.querySelector("
                                "'.title').textContent).join(',')")
                     : std::string();
      return current == expected;
    })) << current;
  };
  CefRefPtr<PennyloomTabManager> default_tabs =
      default_window->views_window()->GetTabManager();
  default_tabs->NavigateActiveTab("pennyloom://app/profiles");
  current_on_page(default_tabs, "Default");
  current_on_page(errands.views_window()->GetTabManager(), "Errands");
  EXPECT_TRUE(errands.CloseAndWait());
  profiles->SetCurrentProfile(PennyloomProfileManager::GetDefaultProfileName());
}

TEST_F(MenuBarTest, TabsMenuListsTheTabsAndActsOnThem) {
  auto window = OpenTabbedWindow();
  CefRefPtr<PennyloomTabManager> tabs = window->views_window()->GetTabManager();
  Menu* menu = Opened(12);
  // One tab: the closing items are disabled.
  EXPECT_FALSE(ItemWithAction(menu, "menuTabsCloseOther:")->enabled());
  EXPECT_FALSE(ItemWithAction(menu, "menuTabsCloseRight:")->enabled());

  // New tab from the File menu: a second tab, active.
  ItemWithAction(MenuWithTag(1), "menuFileNewTab:")->Activate();
  ItemWithAction(MenuWithTag(1), "menuFileNewTab:")->Activate();
  ASSERT_EQ(3u, tabs->GetTabCount());
  EXPECT_EQ(2, tabs->GetActiveTabIndex());

  menu = Opened(12);
  EXPECT_TRUE(ItemWithAction(menu, "menuTabsCloseOther:")->enabled());
  EXPECT_FALSE(ItemWithAction(menu, "menuTabsCloseRight:")->enabled());
  std::vector<MenuItem*> tab_items;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    if (menu->ItemAtIndex(i)->action() == "menuTabsTabItemClicked:") {
      tab_items.push_back(menu->ItemAtIndex(i));
    }
  }
  ASSERT_EQ(3u, tab_items.size());
  EXPECT_EQ("Ctrl+1", platform::KeyEquivalentDisplayText(tab_items[0]));
  EXPECT_TRUE(tab_items[2]->checked());
  EXPECT_FALSE(tab_items[0]->checked());

  // "Select Next Tab" on the last tab goes to the first.
  ItemWithAction(menu, "menuTabsNext:")->Activate();
  EXPECT_EQ(0, tabs->GetActiveTabIndex());
  ItemWithAction(menu, "menuTabsPrevious:")->Activate();
  EXPECT_EQ(2, tabs->GetActiveTabIndex());
  // A tab item activates its tab; one whose tab has gone does nothing.
  tab_items[1]->Activate();
  EXPECT_EQ(1, tabs->GetActiveTabIndex());
  tabs->CloseTab(2);
  tab_items[2]->Activate();
  EXPECT_EQ(1, tabs->GetActiveTabIndex());
  ItemWithAction(MenuWithTag(1), "menuFileNewTab:")->Activate();
  tabs->ActivateTab(1);
  ItemWithAction(MenuWithTag(12), "menuTabsPin:")->Activate();
  EXPECT_TRUE(tabs->GetTabState(tabs->GetActiveTabIndex())->is_pinned);
  EXPECT_EQ("Unpin Tab", ItemWithAction(Opened(12), "menuTabsPin:")->title());

  // Settings opens in a new last tab.
  delegate_.PerformAction("menuSettingsOpen:", nullptr);
  ASSERT_EQ(4u, tabs->GetTabCount());
  EXPECT_EQ(3, tabs->GetActiveTabIndex());
  EXPECT_EQ("pennyloom://app/settings", tabs->GetTabState(3)->url);
}

TEST_F(MenuBarTest, ClosedTabsReopenAndPagesOpenFromTheMenus) {
  auto window = OpenTabbedWindow();
  CefRefPtr<ViewsWindow> views = window->views_window();
  CefRefPtr<PennyloomTabManager> tabs = views->GetTabManager();
  // Closed tabs are remembered for web addresses only.
  test_support::LocalHttpServer server;
  server.Put("/second", "<title>second</title>second");
  const std::string second = server.Url("/second");
  tabs->NavigateActiveTab(second);
  ASSERT_TRUE(RunUntil([&] { return tabs->GetTabState(0)->url == second; }));

  ItemWithAction(MenuWithTag(1), "menuFileNewTab:")->Activate();
  ASSERT_EQ(2u, tabs->GetTabCount());
  tabs->ActivateTab(0);
  ItemWithAction(MenuWithTag(1), "menuFileCloseTab:")->Activate();
  ASSERT_EQ(1u, tabs->GetTabCount());
  ItemWithAction(MenuWithTag(9), "menuHistoryReopenTab:")->Activate();
  ASSERT_EQ(2u, tabs->GetTabCount());
  EXPECT_TRUE(RunUntil([&] {
    return tabs->GetTabState(tabs->GetActiveTabIndex())->url == second;
  }));

  ItemWithAction(MenuWithTag(9), "menuHistoryShowAll:")->Activate();
  EXPECT_TRUE(RunUntil([&] {
    return tabs->GetTabState(tabs->GetActiveTabIndex())->url ==
           "pennyloom://app/history";
  }));

  // The sidebar item names what it will do.
  Menu* view_menu = MenuWithTag(5);
  view_menu->set_delegate(&delegate_);  // as start-up does
  view_menu->AddItem("Show Sidebar", "menuViewToggleSidebar:", "")
      ->set_target(&delegate_);
  tabs->NavigateActiveTab(second);
  ASSERT_TRUE(RunUntil([&] {
    return tabs->GetTabState(tabs->GetActiveTabIndex())->url == second;
  }));
  const bool was_visible = views->IsSidebarPanelVisible();
  ItemWithAction(view_menu, "menuViewToggleSidebar:")->Activate();
  EXPECT_NE(was_visible, views->IsSidebarPanelVisible());
  view_menu->Update();
  EXPECT_EQ(views->IsSidebarPanelVisible() ? "Hide Sidebar" : "Show Sidebar",
            ItemWithAction(view_menu, "menuViewToggleSidebar:")->title());
}

TEST_F(MenuBarTest, PrivateWindowsOpenAndKeepTheirHistoryOut) {
  auto window = OpenTabbedWindow();
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  ASSERT_TRUE(PennyloomHistoryManager::GetInstance()->ClearAllHistory());

  scoped_refptr<RootWindow> before = window->root();
  ItemWithAction(MenuWithTag(1), "menuFileNewPrivateWindow:")->Activate();
  // The new window, found by its browsers (activation is up to the desktop).
  scoped_refptr<RootWindowViews> private_root;
  ASSERT_TRUE(RunUntil([&] {
    for (int id = 1; id < 1000 && !private_root; ++id) {
      scoped_refptr<RootWindow> found = manager->GetWindowForBrowser(id);
      if (found && found != before && found->IsViewsHosted()) {
        private_root = static_cast<RootWindowViews*>(found.get());
      }
    }
    return private_root && private_root->GetViewsWindow() &&
           private_root->GetViewsWindow()->GetTabManager() &&
           private_root->GetViewsWindow()->GetTabManager()->GetActiveBrowser();
  }));
  CefRefPtr<ViewsWindow> private_views = private_root->GetViewsWindow();
  EXPECT_TRUE(private_views->IsPrivate());
  test_support::LocalHttpServer server;
  server.Put("/secret", "<title>secret</title>secret");
  const std::string secret = server.Url("/secret");
  private_views->GetTabManager()->NavigateActiveTab(secret);
  ASSERT_TRUE(RunUntil([&] {
    const TabState* state = private_views->GetTabManager()->GetTabState(0);
    return state && state->url == secret && !state->is_loading;
  }));
  for (const std::string& title : Titles(Opened(9))) {
    EXPECT_EQ(std::string::npos, title.find("secret")) << title;
  }
  CefRefPtr<CefWindow> private_window = private_views->GetWindow();
  private_views = nullptr;
  private_window->Close();
  EXPECT_TRUE(
      RunUntil([&] { return private_root->GetViewsWindow() == nullptr; }));
}

TEST_F(MenuBarTest, AccountItemsOpenTheSignInDialogAndSignOut) {
  auto window = OpenTabbedWindow();
  CefRefPtr<ViewsWindow> views = window->views_window();
  auto dialog_url = [] {
    PennyloomAuthModal* dialog = PennyloomAuthModal::GetCurrentInstance();
    CefRefPtr<CefBrowser> browser = dialog ? dialog->GetBrowser() : nullptr;
    return browser ? browser->GetMainFrame()->GetURL().ToString()
                   : std::string();
  };
  ItemWithAction(MenuWithTag(1), "menuFileSignIn:")->Activate();
  EXPECT_TRUE(RunUntil([&] {
    return dialog_url().starts_with("pennyloom://app/?view=cef-sign-in");
  })) << dialog_url();
  PennyloomAuthModal::GetCurrentInstance()->Close();
  EXPECT_TRUE(
      RunUntil([] { return !PennyloomAuthModal::GetCurrentInstance(); }));

  // "Watch This Product..." on a page that is no product page only logs.
  ItemWithAction(MenuWithTag(10), "menuWatchingAdd:")->Activate();
  EXPECT_EQ(nullptr, PennyloomWatchedProductModal::GetCurrentInstance());

  // Signed in, the File menu offers "Sign Out", which signs out.
  views->SetAuthState(true);
  views->GetWatching()->SetSignedIn(true);
  Menu* file_menu = Opened(1);
  EXPECT_TRUE(ItemWithAction(file_menu, "menuFileSignIn:")->hidden());
  EXPECT_TRUE(ItemWithAction(file_menu, "menuFileCreateAccount:")->hidden());
  EXPECT_FALSE(ItemWithAction(file_menu, "menuFileSignOut:")->hidden());
  ItemWithAction(file_menu, "menuFileSignOut:")->Activate();
  EXPECT_FALSE(views->IsSignedIn());
  EXPECT_FALSE(views->GetWatching()->GetData().signed_in);
  file_menu = Opened(1);
  EXPECT_FALSE(ItemWithAction(file_menu, "menuFileSignIn:")->hidden());
  EXPECT_TRUE(ItemWithAction(file_menu, "menuFileSignOut:")->hidden());
}

// Before any web page has loaded (a window on the start page, whose
// sidebar has no page yet), the sign-in dialog's result and Sign Out still
// reach the web application: its page is made for them. A window opened
// later starts signed in, as the menus then show.
TEST_F(MenuBarTest, AccountItemsReachTheWebApplicationBeforeAnyWebPage) {
  const std::string settings = pennyloom_http::GetSettingsFilePath();
  std::filesystem::remove(settings);
  auto open_on_start_page = [] {
    auto config = std::make_unique<RootWindowConfig>();
    config->url = "pennyloom://app/startpage";
    auto window = std::make_unique<OpenWindow>(std::move(config));
    EXPECT_TRUE(WaitForTabbedWindow(*window, [&] {
      CefRefPtr<CefBrowser> tab =
          window->views_window()->GetTabManager()->GetActiveBrowser();
      return tab && ShowsLoaded(tab, "pennyloom://app/startpage");
    }));
    MainContext::Get()->GetRootWindowManager()->OnRootWindowActivated(
        window->root());
    return window;
  };
  auto sidebar_page = [](CefRefPtr<ViewsWindow> views) {
    CefRefPtr<PennyloomSidebar> sidebar = views->GetActiveSidebar();
    return sidebar ? sidebar->GetBrowser() : nullptr;
  };

  auto first = open_on_start_page();
  CefRefPtr<ViewsWindow> views = first->views_window();
  ASSERT_FALSE(sidebar_page(views));
  ItemWithAction(MenuWithTag(1), "menuFileSignIn:")->Activate();
  ASSERT_TRUE(RunUntil([] {
    PennyloomAuthModal* dialog = PennyloomAuthModal::GetCurrentInstance();
    return dialog &&
           PageText(dialog->GetBrowser()).find("Password") != std::string::npos;
  }));
  RunScript(PennyloomAuthModal::GetCurrentInstance()->GetBrowser(),
            "document.getElementById('email').value='eve@example.com';"
            "document.getElementById('password').value='pw';"
            "document.getElementById('submit').click();");
  EXPECT_TRUE(RunUntil([&] {
    return test_support::ReadFile(settings).find(
               R"("account.email":"eve@example.com")") != std::string::npos;
  })) << test_support::ReadFile(settings);
  EXPECT_TRUE(sidebar_page(views));
  EXPECT_TRUE(RunUntil([&] { return views->IsSignedIn(); }));

  auto second = open_on_start_page();
  CefRefPtr<ViewsWindow> second_views = second->views_window();
  EXPECT_TRUE(second_views->IsSignedIn());
  ASSERT_FALSE(sidebar_page(second_views));
  Menu* file_menu = Opened(1);
  EXPECT_TRUE(ItemWithAction(file_menu, "menuFileSignIn:")->hidden());
  ItemWithAction(file_menu, "menuFileSignOut:")->Activate();
  EXPECT_FALSE(second_views->IsSignedIn());
  EXPECT_TRUE(RunUntil([&] {
    return test_support::ReadFile(settings).find(R"("account.email":"")") !=
           std::string::npos;
  })) << test_support::ReadFile(settings);
  EXPECT_TRUE(sidebar_page(second_views));
  EXPECT_TRUE(second->CloseAndWait());
  EXPECT_TRUE(first->CloseAndWait());
}

// Chrome's command items wait while a dialog is up on the active window;
// the ones for new windows and the task manager never do.
TEST_F(MenuBarTest, CommandItemsWaitWhileTheWindowShowsADialog) {
  auto window = OpenTabbedWindow();
  ASSERT_TRUE(RunUntil([] {
    return MainContext::Get()->GetRootWindowManager()->GetActiveRootWindow() !=
           nullptr;
  }));
  MenuItem history("History", "commandDispatch:", "");
  history.set_tag(cef_id_for_command_id_name("IDC_SHOW_HISTORY"));
  MenuItem tasks("Task Manager", "commandDispatch:", "");
  tasks.set_tag(cef_id_for_command_id_name("IDC_TASK_MANAGER"));
  EXPECT_TRUE(app_->ValidateItem(&history));
  EXPECT_TRUE(app_->ValidateItem(&tasks));
  {
    QDialog dialog(static_cast<QWidget*>(window->window()->GetWindowHandle()));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    ASSERT_TRUE(RunUntil([&] { return dialog.isVisible(); }));
    EXPECT_FALSE(app_->ValidateItem(&history));
    EXPECT_TRUE(app_->ValidateItem(&tasks));
  }
  EXPECT_TRUE(app_->ValidateItem(&history));
}

TEST_F(MenuBarTest, WithoutAWindowItemsThatNeedOneAreDisabled) {
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  ASSERT_EQ(nullptr, manager->GetActiveRootWindow());
  struct Case {
    long menu_tag;
    const char* action;
    bool enabled;
  } cases[] = {
      {1, "menuFileNewTab:", false},          {1, "menuFileNewWindow:", true},
      {1, "menuFileNewPrivateWindow:", true}, {1, "menuFileCloseTab:", false},
      {1, "menuFilePrint:", false},           {9, "menuHistoryBack:", false},
      {9, "menuHistoryReopenTab:", false},    {9, "menuHistoryClear:", true},
      {10, "menuWatchingShowAll:", false},    {12, "menuTabsNext:", false},
  };
  for (const Case& c : cases) {
    MenuItem* item = ItemWithAction(MenuWithTag(c.menu_tag), c.action);
    ASSERT_NE(nullptr, item) << c.action;
    EXPECT_EQ(c.enabled, app_->ValidateItem(item)) << c.action;
  }
  // Opening the menus and choosing their items does not fail either.
  for (long tag : {1L, 9L, 10L, 12L}) {
    Menu* menu = Opened(tag);
    for (int i = 0; i < menu->NumberOfItems(); ++i) {
      EXPECT_TRUE(tag != 12 || !menu->ItemAtIndex(i)->enabled());
    }
  }
  delegate_.PerformAction("menuFileSignOut:", nullptr);
  delegate_.PerformAction("menuWatchingAdd:", nullptr);
  delegate_.PerformAction("menuTabsDuplicate:", nullptr);
  delegate_.PerformAction("menuHistoryReopenTab:", nullptr);
}

// A window without tabs has no sidebar to show and no tab to reopen: the
// View menu's sidebar item, the sign-in items and Reopen Closed Tab are
// greyed there (Reopen Closed Tab can load a closed tab there only while
// the history that keeps them is open), and offered in a tabbed window.
TEST_F(MenuBarTest, AWindowWithoutTabsGreysWhatItCantDo) {
  const char* const sidebar_actions[] = {
      "menuViewToggleSidebar:", "menuFileSignIn:", "menuFileCreateAccount:"};
  const char* const reopen = "menuHistoryReopenTab:";
  auto enabled = [&](const char* action) {
    MenuItem item("Item", action, "");
    return app_->ValidateItem(&item);
  };
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  {
    auto config =
        std::make_unique<RootWindowConfig>(CommandLineWith({"disable-tabs"}));
    config->url = PageUrl("Tabless");
    OpenWindow window(std::move(config));
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(window.WaitForPage(PageUrl("Tabless")));
    manager->OnRootWindowActivated(window.root());
    EXPECT_FALSE(window.views_window()->CanShowSidebar());
    for (const char* action : sidebar_actions) {
      EXPECT_FALSE(enabled(action)) << action;
    }
    PennyloomStorageManager::GetInstance()->Close();
    EXPECT_FALSE(enabled(reopen));
    ASSERT_TRUE(PennyloomStorageManager::GetInstance()->InitializeForProfile(
        "Default"));
    EXPECT_TRUE(enabled(reopen));
    ASSERT_TRUE(window.CloseAndWait());
  }
  auto tabbed = OpenTabbedWindow();
  EXPECT_TRUE(tabbed->views_window()->CanShowSidebar());
  for (const char* action : sidebar_actions) {
    EXPECT_TRUE(enabled(action)) << action;
  }
  EXPECT_TRUE(enabled(reopen));
}

TEST_F(MenuBarTest, ProfilesMenuListsProfilesAndAddsOne) {
  delegate_.profile_name = "Work";
  ItemWithAction(MenuWithTag(13), "menuProfilesAdd:")->Activate();
  EXPECT_TRUE(PennyloomProfileManager::GetInstance()->ProfileExists("Work"));
  Menu* menu = Opened(13);
  Opened(13);
  std::vector<std::string> profiles;
  int separators = 0;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    MenuItem* item = menu->ItemAtIndex(i);
    if (item->is_separator()) {
      ++separators;
    } else if (item->action() == "menuProfileItemClicked:") {
      profiles.push_back(item->represented_object().value_or(""));
    }
  }
  EXPECT_EQ(1, separators);
  EXPECT_NE(profiles.end(),
            std::find(profiles.begin(), profiles.end(), "Work"));
  // A cancelled prompt creates nothing.
  delegate_.profile_name.clear();
  const size_t count =
      PennyloomProfileManager::GetInstance()->GetAvailableProfiles().size();
  delegate_.PerformAction("menuProfilesAdd:", nullptr);
  EXPECT_EQ(
      count,
      PennyloomProfileManager::GetInstance()->GetAvailableProfiles().size());
}

// Names from files and pages keep their order in the menus: a profile that
// profiles.json names "\u202Eevil" (an override that would show it as
// "live"), a page's title, a stored visit's and watched items' names show as
// written, without bidirectional controls, and a tab in a name starts no
// key of its own.
TEST_F(MenuBarTest, NamesFromFilesAndPagesShowInTheirOrder) {
  const std::filesystem::path file =
      std::filesystem::path(getenv("HOME")) /
      "Library/Application Support/Pennyloom/profiles.json";
  const bool existed = std::filesystem::exists(file);
  const std::string kept = test_support::ReadFile(file);
  test_support::WriteFile(file, R"({"profiles": [
      {"name": "Default", "display_name": "Default", "is_default": true},
      {"name": "\u202Eevil", "display_name": "\u202Eevil"},
      {"name": "Tabbed", "display_name": "Tabbed\tCtrl+Q"},
      {"name": "Isolated", "display_name": "\u2067lat\u2069 \u202Dmix"}]})");
  PennyloomProfileManager::ResetForTesting();
  std::vector<std::string> profiles;
  Menu* menu = Opened(13);
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    if (menu->ItemAtIndex(i)->action() == "menuProfileItemClicked:") {
      profiles.push_back(menu->ItemAtIndex(i)->title());
    }
  }
  EXPECT_EQ(
      std::vector<std::string>({"Default", "evil", "TabbedCtrl+Q", "lat mix"}),
      profiles);
  if (existed) {
    test_support::WriteFile(file, kept);
  } else {
    std::filesystem::remove(file);
  }
  PennyloomProfileManager::ResetForTesting();

  auto window = OpenTabbedWindow();
  CefRefPtr<PennyloomTabManager> tabs = window->views_window()->GetTabManager();
  test_support::LocalHttpServer server;
  server.Put("/evil", "<meta charset=utf-8><title>\u202Eevil tab</title>evil");
  tabs->NavigateActiveTab(server.Url("/evil"));
  ASSERT_TRUE(RunUntil(
      [&] { return tabs->GetTabState(0)->title == "\u202Eevil tab"; }));
  StoreVisitDirectly("https://shop.example/evil", "\u202Eevil visit");
  window->views_window()->GetWatching()->UpdateFromJSON(
      R"({"isSignedIn": true,
          "products": [{"path": "products/e", "title": "\u202Eevil product"}],
          "searches": [{"path": "searches/e", "name": "\u202Eevil search",
                        "include": "evil"}]})");

  const auto titles_of = [&](long tag, const std::string& action) {
    std::vector<std::string> titles;
    Menu* opened = Opened(tag);
    for (int i = 0; i < opened->NumberOfItems(); ++i) {
      if (opened->ItemAtIndex(i)->action() == action) {
        titles.push_back(opened->ItemAtIndex(i)->title());
      }
    }
    return titles;
  };
  EXPECT_EQ(std::vector<std::string>({"evil tab"}),
            titles_of(12, "menuTabsTabItemClicked:"));
  EXPECT_EQ("evil visit", titles_of(9, "menuHistoryItemClicked:").at(0));
  EXPECT_EQ(std::vector<std::string>({"  evil product"}),
            titles_of(10, "menuWatchingProductItemClicked:"));
  EXPECT_EQ(std::vector<std::string>({"  evil search"}),
            titles_of(10, "menuWatchingSearchItemClicked:"));
  window->views_window()->GetWatching()->SetSignedIn(false);
}

}  // namespace
}  // namespace client::window_test
