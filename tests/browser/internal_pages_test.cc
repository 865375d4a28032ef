// The internal pages as a user drives them: the real pages of the bundle,
// served through the "pennyloom" scheme, list, search and change the local
// data through the real page bridge, and the change is in the database or
// file afterwards.

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/client/pennyloom_colossix_scheme_handler.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "support/engine_loop.h"
#include "support/file_util.h"
#include "support/js_string.h"
#include "support/small_disk.h"
#include "support/temp_home.h"

namespace {

using client::PennyloomBookmarksManager;
using client::PennyloomContentBlocker;
using client::PennyloomHistoryManager;
using client::PennyloomProfileManager;
using client::PennyloomStorageManager;

bool RunLoopUntilEnabled(PennyloomContentBlocker* blocker) {
  return test_support::RunLoopUntil([blocker] { return blocker->IsEnabled(); });
}

class InternalPagesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    client::pennyloom_colossix::RegisterSchemeHandlers();
    PennyloomContentBlocker::GetInstance()->Initialize(PENNYLOOM_RESOURCES_DIR);
  }

  void SetUp() override {
    home_ = std::make_unique<test_support::ScopedTempHome>("internal-pages");
    ASSERT_TRUE(home_->made());
    PennyloomProfileManager::ResetForTesting();
    ASSERT_TRUE(PennyloomStorageManager::GetInstance()->InitializeForProfile(
        "Default"));
  }

  void TearDown() override {
    if (page_) {
      page_->CloseAndWait();
      page_ = nullptr;
    }
    PennyloomStorageManager::GetInstance()->Close();
    PennyloomProfileManager::ResetForTesting();
    home_.reset();
  }

  void Open(const std::string& url) {
    page_ = new bridge_test::BridgeClient();
    ASSERT_TRUE(page_->OpenAndWaitForLoadEnd(url));
  }

  // Runs |action| in the page (with confirm() and prompt() answered by
  // |answer|), then waits until |condition| holds in the page and answers
  // the text of |value|, both JavaScript expressions.
  std::string ActAndWait(const std::string& action,
                         const std::string& condition,
                         const std::string& value,
                         const std::string& answer = "") {
    const size_t before = page_->reports().size();
    page_->RunScript(
        "window.confirm = () => true;"
        "window.prompt = () => " +
        test_support::JsString(answer) + ";{" + action +
        "};(function poll(){ if (" + condition +
        ") { window.cefQuery({request: 'report:' + (" + value +
        ")}); } else { setTimeout(poll, 30); } })();");
    EXPECT_TRUE(test_support::RunLoopUntil([&] {
      return page_->reports().size() > before;
    })) << "waiting for "
        << condition;
    return page_->reports().size() > before ? page_->reports().back() : "";
  }

  std::string WaitFor(const std::string& condition, const std::string& value) {
    return ActAndWait("", condition, value);
  }

  // The texts of the list's titles, joined by "|".
  static std::string Titles() {
    return "[...document.querySelectorAll('ul.list li .title')]"
           ".map(e => e.textContent).join('|')";
  }
  // The address lines under the titles (without their times), and the
  // titles' links, joined by "|".
  static std::string Subs() {
    return "[...document.querySelectorAll('ul.list li .sub')]"
           ".map(e => e.textContent.split(' \u00b7 ')[0]).join('|')";
  }
  static std::string Links() {
    return "[...document.querySelectorAll('ul.list li a.title')]"
           ".map(e => e.getAttribute('href')).join('|')";
  }
  static std::string TitlesAre(const std::string& joined) {
    return Titles() + " === " + test_support::JsString(joined);
  }

  void AddVisit(const std::string& url, const std::string& title) {
    // Distinct times keep the newest-first order certain.
    const int64_t before = client::GetCurrentTimeMs();
    while (client::GetCurrentTimeMs() == before) {
    }
    ASSERT_TRUE(PennyloomHistoryManager::GetInstance()->AddVisit(url, title));
  }

  void AddBookmark(const std::string& url, const std::string& title) {
    const int64_t before = client::GetCurrentTimeMs();
    while (client::GetCurrentTimeMs() == before) {
    }
    ASSERT_TRUE(
        PennyloomBookmarksManager::GetInstance()->AddBookmark(url, title));
  }

  CefRefPtr<bridge_test::BridgeClient> page_;
  std::unique_ptr<test_support::ScopedTempHome> home_;
};

TEST_F(InternalPagesTest, HistoryListsSearchesDeletesAndClears) {
  AddVisit("https://shop.example/lamp", "Brass lamp");
  AddVisit("https://shop.example/shoes", "Red shoes");
  AddVisit("https://news.example/", "News");
  Open("pennyloom://app/history");
  EXPECT_EQ("History",
            WaitFor(TitlesAre("News|Red shoes|Brass lamp"), "document.title"));

  // Searching narrows the list as the user types.
  ActAndWait(
      "const box = document.querySelector('input[type=search]');"
      "box.value = 'SHOE'; box.dispatchEvent(new Event('input'))",
      TitlesAre("Red shoes"), "1");

  // Deleting the one row shown removes that visit only.
  ActAndWait("document.querySelector('ul.list li button.danger').click()",
             Titles() + " === 'No visits match.' || " + Titles() + " === ''",
             "1");
  std::vector<std::string> left;
  for (const auto& visit :
       PennyloomHistoryManager::GetInstance()->GetRecentVisits(10)) {
    left.push_back(visit.title);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"News", "Brass lamp"}));

  // Clearing asks first, then empties the history.
  ActAndWait(
      "const box = document.querySelector('input[type=search]');"
      "box.value = ''; box.dispatchEvent(new Event('input'));"
      "setTimeout(() => [...document.querySelectorAll('.bar button')]"
      ".find(b => b.textContent.startsWith('Clear')).click(), 300)",
      "document.querySelector('ul.list li').textContent === 'No history "
      "yet.'",
      "1");
  EXPECT_TRUE(
      PennyloomHistoryManager::GetInstance()->GetRecentVisits(10).empty());
}

// The lists name sites as the browser does: a look-alike name in ASCII, an
// ordinary international one in Unicode; links keep the stored address.
TEST_F(InternalPagesTest, HistoryShowsLookAlikeNamesInAscii) {
  AddVisit("http://xn--80ak6aa92e.com/", "");
  AddVisit("https://xn--bcher-kva.de/", "");
  Open("pennyloom://app/history");
  WaitFor(TitlesAre("https://bücher.de/|http://xn--80ak6aa92e.com/"), "1");
  EXPECT_EQ("https://bücher.de/|http://xn--80ak6aa92e.com/",
            WaitFor("true", Subs()));
  EXPECT_EQ("https://xn--bcher-kva.de/|http://xn--80ak6aa92e.com/",
            WaitFor("true", Links()));
  // Searching finds a name by the form shown, too.
  ActAndWait(
      "const box = document.querySelector('input[type=search]');"
      "box.value = 'bücher'; box.dispatchEvent(new Event('input'))",
      TitlesAre("https://bücher.de/"), "1");
}

TEST_F(InternalPagesTest, BookmarksShowLookAlikeNamesInAscii) {
  AddBookmark("https://xn--pypal-4ve.com/login", "");
  AddBookmark("https://xn--r8jz45g.jp/", "Example");
  Open("pennyloom://app/bookmarks");
  WaitFor(TitlesAre("Example|https://xn--pypal-4ve.com/login"), "1");
  EXPECT_EQ("https://例え.jp/|https://xn--pypal-4ve.com/login",
            WaitFor("true", Subs()));
  EXPECT_EQ("https://xn--r8jz45g.jp/|https://xn--pypal-4ve.com/login",
            WaitFor("true", Links()));
}

// Stored addresses are data: the history, bookmark, watching and search
// pages link only to web addresses and show any other as text, so that a
// stored script or browser address never runs or opens with their rights.
TEST_F(InternalPagesTest, StoredAddressesLinkOnlyToTheWeb) {
  const std::vector<std::string> stored = {"javascript:document.title='ran'",
                                           "JavaScript:void(0)",
                                           " javascript:void(1)",
                                           "pennyloom://app/profiles",
                                           "data:text/html,x",
                                           "file:///etc/hosts",
                                           "https://shop.example/ok"};
  CefRefPtr<CefListValue> watched = CefListValue::Create();
  for (size_t i = 0; i < stored.size(); ++i) {
    const std::string title = "Example " + std::to_string(i);
    // Visits of such addresses are never recorded: another writer's rows.
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(
        SQLITE_OK,
        sqlite3_prepare_v2(
            PennyloomStorageManager::GetInstance()->GetHistoryDb(),
            "INSERT INTO visits (url, title, visit_time) VALUES (?, ?, ?)", -1,
            &insert, nullptr));
    sqlite3_bind_text(insert, 1, stored[i].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 3, 1000 + static_cast<int64_t>(i));
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
    sqlite3_finalize(insert);
    // Nor are bookmarks of them: another writer's rows too.
    ASSERT_EQ(
        SQLITE_OK,
        sqlite3_prepare_v2(
            PennyloomStorageManager::GetInstance()->GetHistoryDb(),
            "INSERT INTO bookmarks (url, title, created_time) VALUES (?, ?, ?)",
            -1, &insert, nullptr));
    sqlite3_bind_text(insert, 1, stored[i].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 3, 1000 + static_cast<int64_t>(i));
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
    sqlite3_finalize(insert);
    CefRefPtr<CefDictionaryValue> product = CefDictionaryValue::Create();
    product->SetString("path", "products/" + std::to_string(i));
    product->SetString("title", title);
    product->SetString("url", stored[i]);
    watched->SetDictionary(i, product);
  }
  CefRefPtr<CefValue> list = CefValue::Create();
  list->SetList(watched);
  CefRefPtr<CefDictionaryValue> settings = CefDictionaryValue::Create();
  settings->SetString("account.email", "me@shop.example");
  settings->SetString("watching.products",
                      CefWriteJSON(list, JSON_WRITER_DEFAULT));
  CefRefPtr<CefValue> settings_value = CefValue::Create();
  settings_value->SetDictionary(settings);
  test_support::WriteFile(
      client::pennyloom_http::GetSettingsFilePath(),
      CefWriteJSON(settings_value, JSON_WRITER_DEFAULT).ToString());

  const std::string all_rows = std::to_string(stored.size());
  const std::string links =
      "[...document.querySelectorAll('li a')]"
      ".map(e => e.getAttribute('href')).join('|')";
  const struct {
    const char* page;
    const char* links;
  } pages[] = {
      {"pennyloom://app/history", "https://shop.example/ok"},
      {"pennyloom://app/bookmarks", "https://shop.example/ok"},
      {"pennyloom://app/watching", "https://shop.example/ok"},
      // Its bookmarks, then its history.
      {"pennyloom://search/?q=Example",
       "https://shop.example/ok|https://shop.example/ok"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.page);
    if (page_) {
      page_->CloseAndWait();
    }
    Open(page.page);
    EXPECT_EQ(page.links,
              WaitFor("document.querySelectorAll('li').length >= " + all_rows,
                      links));
  }
  // A stored address that is no web address gets no "New tab" either.
  page_->CloseAndWait();
  Open("pennyloom://app/history");
  EXPECT_EQ("1",
            WaitFor("document.querySelectorAll('li').length >= " + all_rows,
                    "[...document.querySelectorAll('li button')]"
                    ".filter(b => b.textContent === 'New tab').length"));
  // The start page's tiles of recent visits and bookmarks offer only web
  // addresses.
  page_->CloseAndWait();
  Open("pennyloom://app/startpage");
  EXPECT_EQ("https://shop.example/ok|https://shop.example/ok",
            WaitFor("!document.getElementById('recent-section').hidden && "
                    "!document.getElementById('bookmarks-section').hidden",
                    "[...document.querySelectorAll('.tiles a')]"
                    ".map(e => e.getAttribute('href')).join('|')"));
}

TEST_F(InternalPagesTest, BookmarksAddRenameAndDelete) {
  Open("pennyloom://app/bookmarks");
  WaitFor("document.querySelector('ul.list li') !== null", "1");

  ActAndWait(
      "document.querySelector('input[type=url]').value = "
      "'https://shop.example/kettle';"
      "document.querySelector('input[aria-label=Name]').value = "
      "'Steel kettle';"
      "document.querySelector('form .primary').click()",
      TitlesAre("Steel kettle"), "1");
  auto* bookmarks = PennyloomBookmarksManager::GetInstance();
  ASSERT_EQ(bookmarks->GetRecentBookmarks(10).size(), 1u);

  ActAndWait(
      "[...document.querySelectorAll('ul.list li button')]"
      ".find(b => b.textContent === 'Rename').click()",
      TitlesAre("Copper kettle"), "1", "Copper kettle");
  EXPECT_EQ(bookmarks->GetRecentBookmarks(10)[0].title, "Copper kettle");

  ActAndWait("document.querySelector('ul.list li button.danger').click()",
             TitlesAre(""), "1");
  EXPECT_TRUE(bookmarks->GetRecentBookmarks(10).empty());
}

TEST_F(InternalPagesTest, ProfilesCreateAndShowRefusals) {
  Open("pennyloom://app/profiles");
  WaitFor("document.querySelectorAll('ul.list li').length >= 1", "1");

  const std::string create =
      "document.querySelector('input[type=text]').value = 'Work';"
      "document.querySelector('form .primary').click()";
  ActAndWait(create, Titles() + ".split('|').includes('Work')", "1");
  EXPECT_TRUE(PennyloomProfileManager::GetInstance()->ProfileExists("Work"));

  // The same name again is refused, and the page says why.
  const std::string error =
      ActAndWait(create, "document.querySelector('p.error').textContent !== ''",
                 "document.querySelector('p.error').textContent");
  EXPECT_FALSE(error.empty());
}

// Rows that look alike: the Delete of the second row titled "Work" deletes
// that profile (the folder "Work 2"), whatever the list holds besides.
TEST_F(InternalPagesTest, ProfilesDeleteTheProfileOfTheRow) {
  const std::filesystem::path folder =
      home_->path() / "Library" / "Application Support" / "Pennyloom";
  test_support::WriteFile(folder / "profiles.json", R"({"profiles": [
    {"name": "Default", "display_name": "Default", "is_default": true,
     "created_time": 1.5e12},
    {"name": "Work", "display_name": "Work", "created_time": 1.6e12},
    {"name": "Work", "display_name": "Work 2", "created_time": 1.7e12},
    {"name": "Work 2", "display_name": "Work", "created_time": 1.8e12}
  ]})");
  PennyloomProfileManager::ResetForTesting();
  Open("pennyloom://app/profiles");
  WaitFor(TitlesAre("Default|Work|Work"), "1");

  ActAndWait(
      "document.querySelectorAll('ul.list li')[2]"
      ".querySelector('button.danger').click()",
      TitlesAre("Default|Work"), "1");
  std::vector<std::string> left;
  for (const client::ProfileInfo& profile :
       PennyloomProfileManager::GetInstance()->GetAvailableProfiles()) {
    left.push_back(profile.name + "@" +
                   std::to_string(profile.created_time / 100000000000));
  }
  EXPECT_EQ(left, (std::vector<std::string>{"Default@15", "Work@16"}));
}

// A profile profiles.json names with bidirectional controls ("\u202Eevil",
// which would show as "live") shows as written on the Profiles page, each
// name isolated (dir=auto) from the text beside it; the question before
// its deletion holds it isolated too.
TEST_F(InternalPagesTest, ProfileNamesShowInTheirOrder) {
  const std::filesystem::path folder =
      home_->path() / "Library" / "Application Support" / "Pennyloom";
  test_support::WriteFile(folder / "profiles.json", R"({"profiles": [
    {"name": "Default", "display_name": "Default", "is_default": true},
    {"name": "\u202Eevil", "display_name": "\u202Eevil"},
    {"name": "Mixed", "display_name": "\u2067lat\u2069 \u202Dmix"}
  ]})");
  PennyloomProfileManager::ResetForTesting();
  Open("pennyloom://app/profiles");
  EXPECT_EQ(
      "Default|evil|lat mix",
      WaitFor("document.querySelectorAll('ul.list li').length >= 3", Titles()));
  EXPECT_EQ("auto|auto|auto",
            WaitFor("true",
                    "[...document.querySelectorAll('ul.list li .title')]"
                    ".map(e => e.dir).join('|')"));
  EXPECT_EQ("true", ActAndWait("window.confirm = (question) => {"
                               "  window.asked = question; return false; };"
                               "document.querySelectorAll('ul.list li')[1]"
                               ".querySelector('button.danger').click()",
                               "window.asked !== undefined",
                               "window.asked === "
                               "'Delete the profile \"\\u2068evil\\u2069\"?'"));
}

// The global switch shows what the browser holds and stored, not what the
// page last set: here it was stored off outside this page (an earlier
// session, another window's page). A click then turns it on.
TEST_F(InternalPagesTest, BlockingShowsTheStoredSwitch) {
  PennyloomContentBlocker* blocker = PennyloomContentBlocker::GetInstance();
  ASSERT_TRUE(blocker->SetEnabled(false));
  Open("pennyloom://app/blocking");
  const std::string toggle = "document.getElementById('blocking-enabled')";
  const std::string loaded =
      "document.querySelectorAll('ul.list li input[type=checkbox]').length > "
      "0 && !" +
      toggle + ".disabled";
  EXPECT_EQ("false", WaitFor(loaded, toggle + ".matches(':checked')"));

  ActAndWait(toggle + ".click()", toggle + ".matches(':checked')", "1");
  EXPECT_TRUE(RunLoopUntilEnabled(blocker));
  const std::filesystem::path settings = home_->path() / "Library" /
                                         "Application Support" / "Pennyloom" /
                                         "Default" / "blocker-settings.json";
  EXPECT_NE(std::string::npos,
            test_support::ReadFile(settings).find("\"enabled\": true"));
  blocker->SetEnabled(true);
}

TEST_F(InternalPagesTest, BlockingSwitchesACategory) {
  Open("pennyloom://app/blocking");
  WaitFor(
      "document.querySelectorAll('ul.list li input[type=checkbox]').length > "
      "0",
      "1");
  ActAndWait(
      "document.querySelector('ul.list li input[type=checkbox]').click()",
      "!document.querySelector('ul.list li input[type=checkbox]').checked",
      "1");
  CefRefPtr<CefValue> categories =
      CefParseJSON(PennyloomContentBlocker::GetInstance()->GetCategoriesJSON(),
                   JSON_PARSER_RFC);
  ASSERT_TRUE(categories && categories->GetType() == VTYPE_LIST);
  EXPECT_FALSE(categories->GetList()->GetDictionary(0)->GetBool("enabled"));
  PennyloomContentBlocker::GetInstance()->SetCategoryEnabled(
      categories->GetList()->GetDictionary(0)->GetString("id"), true);
}

// On a full disk the page says the change was not saved and shows the switch
// as it is; once there is room the same click is saved. The disk is a small
// tmpfs over the profile folder.
TEST_F(InternalPagesTest, BlockingShowsASaveThatFailed) {
  const std::filesystem::path folder = home_->path() / "Library" /
                                       "Application Support" / "Pennyloom" /
                                       "Default";
  test_support::SmallDisk disk(folder, 1 << 20);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.error();
  }
  ASSERT_TRUE(disk.Fill());
  Open("pennyloom://app/blocking");
  const std::string box =
      "document.querySelector('ul.list li input[type=checkbox]')";
  const std::string status =
      "document.getElementById('blocking-status').textContent";
  WaitFor(box + " && " + box + ".checked", "1");

  const std::string shown = ActAndWait(
      box + ".click()", status + " !== '' && " + box + ".checked", status);

  EXPECT_NE(std::string::npos, shown.find("Not saved")) << shown;
  CefRefPtr<CefValue> categories =
      CefParseJSON(PennyloomContentBlocker::GetInstance()->GetCategoriesJSON(),
                   JSON_PARSER_RFC);
  ASSERT_TRUE(categories && categories->GetType() == VTYPE_LIST);
  EXPECT_TRUE(categories->GetList()->GetDictionary(0)->GetBool("enabled"));

  disk.MakeRoom();
  ActAndWait(box + ".click()", status + " === '' && !" + box + ".checked", "1");
  const std::string id =
      categories->GetList()->GetDictionary(0)->GetString("id");
  EXPECT_FALSE(PennyloomContentBlocker::GetInstance()->IsCategoryEnabled(id));
  CefRefPtr<CefValue> stored =
      CefParseJSON(test_support::ReadFile(folder / "blocker-settings.json"),
                   JSON_PARSER_RFC);
  ASSERT_TRUE(stored && stored->GetType() == VTYPE_DICTIONARY);
  EXPECT_FALSE(
      stored->GetDictionary()->GetDictionary("categories")->GetBool(id));
  PennyloomContentBlocker::GetInstance()->SetCategoryEnabled(id, true);
}

}  // namespace
