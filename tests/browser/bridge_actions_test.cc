// The bridge's history, bookmark, profile, content-blocker and settings-file
// actions on a real database, a real blocker and real files in a temporary
// HOME, put to the bridge as a product page's main frame.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "browser_test_util.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "support/file_util.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::Answer;
using client::PennyloomBookmarksManager;
using client::PennyloomContentBlocker;
using client::PennyloomHistoryManager;
using client::PennyloomProfileManager;
using client::PennyloomStorageManager;

// Answers are compared as text, so key order and spacing here must match the bridge's output
// exactly.
constexpr char kSucceeded[] = R"({"success":true})";

// The bridge's way of saying no inside a successful reply, unlike the "failure:-1:..." texts,
// which come from a failed query. The error is pasted in unescaped, so it must hold no quotes or
// backslashes. Refused("Invalid id") gives {"error":"Invalid id","success":false}.
std::string Refused(const std::string& error) {
  return R"({"error":")" + error + R"(","success":false})";
}

// One exchange with the bridge. The expected text is compared after WithoutTimes(), so a
// created_time or timestamp in it must be written as T.
struct Step {
  std::string request;
  std::string expected;
};

// Each test gets a fresh HOME with the Default profile's database open; the
// product page that asks is opened once for all of them.
class BridgeActionsTest : public testing::Test {
 protected:
  // The blocker is one instance for the whole process, so its switches, overrides and reports
  // carry over from test to test although HOME is new each time. A test that changes them has to
  // put them back.
  static void SetUpTestSuite() {
    asker_ = new bridge_test::BridgeAsker();
    PennyloomContentBlocker::GetInstance()->Initialize(PENNYLOOM_RESOURCES_DIR);
  }
  static void TearDownTestSuite() {
    delete asker_;
    asker_ = nullptr;
  }

  // HOME is replaced first, because the profile folder and its database lie below it. If the
  // temporary HOME could not be made, the assertion leaves here and the Default database is not
  // opened under the real one.
  void SetUp() override {
    home_ = std::make_unique<test_support::ScopedTempHome>("bridge-home");
    ASSERT_TRUE(home_->made());
    PennyloomProfileManager::ResetForTesting();
    ASSERT_TRUE(PennyloomStorageManager::GetInstance()->InitializeForProfile(
        "Default"));
  }

  // Undoes SetUp() in reverse: the database is closed and the profiles are dropped while the
  // temporary HOME is still in place. Some tests have closed the database already, so Close() may
  // run a second time here.
  void TearDown() override {
    PennyloomStorageManager::GetInstance()->Close();
    PennyloomProfileManager::ResetForTesting();
    home_.reset();
  }

  Answer Ask(const std::string& request) { return asker_->Ask(request); }
  // The Success text, or "failure:<code>:<message>".
  std::string AnswerOf(const std::string& request) {
    // A query that no handler took is reported as such, with the request, and does not pass for an
    // ordinary failure. A failed one becomes, for example, "failure:-1:Missing required parameter:
    // id", so a single string covers both outcomes in a Step.
    const Answer answer = Ask(request);
    EXPECT_TRUE(answer.taken) << request;
    return answer.success
               ? answer.text
               : "failure:" + std::to_string(answer.code) + ":" + answer.text;
  }

  // Runs the requests in order, each with the answer it must get. Times and
  // stamps that vary read as "T".
  void RunSteps(const std::vector<Step>& steps) {
    // A mismatch does not stop the loop. Later steps often build on the state earlier ones left,
    // so the first failure reported is the one to look at.
    for (const Step& step : steps) {
      EXPECT_EQ(step.expected, WithoutTimes(AnswerOf(step.request)))
          << step.request;
    }
  }

  // Takes the value either as quoted digits or as a bare number and keeps the key: both
  // "timestamp":"1700" and "timestamp":1700.5 become "timestamp":T. The visit_time of history rows
  // is left alone, since the tests set it themselves.
  static std::string WithoutTimes(const std::string& text) {
    static const std::regex times(
        R"re("(created_time|timestamp)":("[0-9]+"|[0-9.]+))re");
    return std::regex_replace(text, times, "\"$1\":T");
  }

  fs::path DefaultProfileDir() const {
    return home_->path() / "Library/Application Support/Pennyloom/Default";
  }

  // Runs on the storage manager's own connection, which lets a test choose ids and times. The
  // assertion returns from this helper only; the calling test goes on after a failure.
  void ExecuteSql(const std::string& sql) {
    ASSERT_EQ(
        SQLITE_OK,
        sqlite3_exec(PennyloomStorageManager::GetInstance()->GetHistoryDb(),
                     sql.c_str(), nullptr, nullptr, nullptr));
  }

  // Static because gtest makes a new fixture object for each test, while the page has to outlive
  // them all.
  static bridge_test::BridgeAsker* asker_;
  std::unique_ptr<test_support::ScopedTempHome> home_;
};

bridge_test::BridgeAsker* BridgeActionsTest::asker_ = nullptr;

// Rows are inserted with known ids and times so that whole answers can be compared. The list runs
// from newest to oldest: 3000, 2000, 1000.
TEST_F(BridgeActionsTest, HistoryListsFilterAndReportWhatDeletesDid) {
  // The third id is above 2147483647, the largest 32-bit integer, so it exercises the path for ids
  // that do not fit an int.
  ExecuteSql(
      "INSERT INTO visits (id, url, title, visit_time) VALUES "
      "(1, 'https://shop.example/Shoes', 'Red shoes', 1000),"
      "(2, 'https://news.example/', 'News', 2000),"
      "(5000000000, 'https://big.example/', 'Big id', 3000);");
  // visit_time is a double and is printed with its fraction, as 1000.0, while a small id is
  // printed as an integer.
  const std::string shoes =
      R"({"display_url":"https://shop.example/Shoes",)"
      R"("id":1,"identifier_product":"","is_product_page":false,)"
      R"("miner_id":"","title":"Red shoes","url":"https://shop.example/Shoes",)"
      R"("visit_time":1000.0})";
  const std::string news =
      R"({"display_url":"https://news.example/",)"
      R"("id":2,"identifier_product":"","is_product_page":false,)"
      R"("miner_id":"","title":"News","url":"https://news.example/",)"
      R"("visit_time":2000.0})";
  // This id travels as a double, hence 5000000000.0 in the answer; the delete below sends it back
  // as 5000000000 and must still hit the row.
  const std::string big =
      R"({"display_url":"https://big.example/",)"
      R"("id":5000000000.0,"identifier_product":"","is_product_page":false,)"
      R"("miner_id":"","title":"Big id","url":"https://big.example/",)"
      R"("visit_time":3000.0})";

  // Each step sees what the ones before it did. The refused deletes must leave every row in place:
  // "2" as a string is turned down by type, and the later delete of the number 2 still finds its
  // row. Deleting the big id twice shows that the second answer reports a missing row and not
  // another success.
  RunSteps({
      {R"({"action":"getHistoryAll"})",
       R"({"items":[)" + big + "," + news + "," + shoes + "]}"},
      // Any case, in the URL or the title.
      {R"({"action":"getHistoryAll","query":"sHoE"})",
       R"({"items":[)" + shoes + "]}"},
      {R"({"action":"getHistoryAll","query":"NEWS"})",
       R"({"items":[)" + news + "]}"},
      {R"({"action":"getHistoryAll","query":"nothing"})", R"({"items":[]})"},
      {R"({"action":"deleteHistoryItem"})",
       "failure:-1:Missing required parameter: id"},
      {R"({"action":"deleteHistoryItem","id":"2"})", Refused("Invalid id")},
      {R"({"action":"deleteHistoryItem","id":1.5})", Refused("Invalid id")},
      // Beyond what a double holds exactly: never rounded to another row.
      {R"({"action":"deleteHistoryItem","id":9007199254740993})",
       Refused("Invalid id")},
      // A 64-bit id comes back as it went out.
      {R"({"action":"deleteHistoryItem","id":5000000000})", kSucceeded},
      {R"({"action":"deleteHistoryItem","id":5000000000})",
       Refused("History item not found")},
      {R"({"action":"deleteHistoryItem","id":2})", kSucceeded},
      {R"({"action":"getHistoryAll"})", R"({"items":[)" + shoes + "]}"},
      {R"({"action":"clearHistory"})", kSucceeded},
      {R"({"action":"getHistoryAll"})", R"({"items":[]})"},
  });
}

// Two rows more than the limit are stored, so the two oldest have to fall off the end of the list.
TEST_F(BridgeActionsTest, HistoryListHoldsTheNewestFiveHundred) {
  // The recursive query counts x from 1 to 502: the last row to pass "x < 502" is 501, which
  // yields 502. Since x is also the visit time, v502 is the newest row and v1 the oldest.
  ExecuteSql(
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
      "WHERE x < 502) INSERT INTO visits (url, title, visit_time) "
      "SELECT 'https://v' || x || '.example/', 'V', x FROM n;");
  // Parsed here and not compared as text, because only the length and both ends of the list
  // matter.
  CefRefPtr<CefDictionaryValue> answer = client::pennyloom_http::ParseJSON(
      AnswerOf(R"({"action":"getHistoryAll"})"));
  ASSERT_TRUE(answer);
  CefRefPtr<CefListValue> items = answer->GetList("items");
  // Fatal on a mismatch, since the lookups at 0 and 499 below need the full list.
  ASSERT_EQ(500u, items->GetSize());
  EXPECT_EQ("https://v502.example/",
            items->GetDictionary(0)->GetString("url").ToString());
  // Index 499 counts down from 502, and 502 - 499 = 3; v2 and v1 are left out.
  EXPECT_EQ("https://v3.example/",
            items->GetDictionary(499)->GetString("url").ToString());
}

TEST_F(BridgeActionsTest, BookmarksAddRenameDeleteAndReportRefusals) {
  // The second update uses the same address, so it renames the bookmark and adds none: the list
  // has one item, still with id 1. The query "a2" can match only the title, in another case, as
  // the address does not contain it.
  RunSteps({
      {R"({"action":"updateBookmark","url":"https://a.example/"})",
       "failure:-1:Missing required parameters: url, title"},
      {R"({"action":"updateBookmark","url":"https://a.example/","title":"A"})",
       kSucceeded},
      {R"({"action":"updateBookmark","url":"https://a.example/","title":"A2"})",
       kSucceeded},
      {R"({"action":"getBookmarksAll","query":"a2"})",
       R"({"items":[{"created_time":T,"display_url":"https://a.example/",)"
       R"("id":1,"title":"A2",)"
       R"("url":"https://a.example/","visit_count":0}]})"},
      {R"({"action":"deleteBookmark"})",
       "failure:-1:Missing required parameter: url"},
      {R"({"action":"deleteBookmark","url":"https://none.example/"})",
       Refused("Bookmark not found")},
      {R"({"action":"deleteBookmark","url":"https://a.example/"})", kSucceeded},
      {R"({"action":"getBookmarksAll"})", R"({"items":[]})"},
  });

  // Without a database the lists are empty and changes are refused.
  PennyloomStorageManager::GetInstance()->Close();
  // Without a database, deleting a history item gives the same answer as an id that does not
  // exist, whereas saving a bookmark and clearing the history report failures of their own.
  RunSteps({
      {R"({"action":"updateBookmark","url":"https://b.example/","title":"B"})",
       Refused("Failed to save bookmark")},
      {R"({"action":"getBookmarksAll"})", R"({"items":[]})"},
      {R"({"action":"deleteHistoryItem","id":1})",
       Refused("History item not found")},
      {R"({"action":"clearHistory"})", Refused("Failed to clear history")},
  });
}

// Two meanings of "current" meet here. The list marks the profile of the asking page's window,
// which stays Default, while deleteProfile refuses the profile last switched to. So after the
// switch, Work is listed with is_current false and still cannot be deleted.
TEST_F(BridgeActionsTest, ProfilesCreateSwitchDeleteAndPrivateWindows) {
  // Has to exist before the first step that opens a window, as it records the windows that
  // switchProfile and openGuestWindow ask for.
  browser_test::FakeRootWindowFactory windows(/*views_hosted=*/false);
  const std::string default_item =
      R"({"created_time":T,"id":"Default","is_current":true,)"
      R"("is_default":true,"name":"Default"})";
  // The order matters: Work must exist before the switch to it, and the switch must come before
  // the attempt to delete it. Home is created and never switched to, which is why its deletion
  // succeeds.
  RunSteps({
      {R"({"action":"getProfilesAll"})",
       R"({"profiles":[)" + default_item + "]}"},
      {R"({"action":"createProfile"})",
       "failure:-1:Missing required parameter: name"},
      {R"({"action":"createProfile","name":""})",
       Refused("Profile name is empty")},
      {R"({"action":"createProfile","name":"Work"})", kSucceeded},
      {R"({"action":"createProfile","name":"Work"})",
       Refused("Profile already exists")},
      {R"({"action":"createProfile","name":"a/b"})",
       Refused("Failed to create profile")},
      {R"({"action":"switchProfile"})",
       "failure:-1:Missing required parameter: profileId"},
      {R"({"action":"switchProfile","profileId":"Default"})",
       R"({"message":"Already on this profile","success":true})"},
      {R"({"action":"switchProfile","profileId":"Nope"})",
       "failure:-1:Failed to get context for profile"},
      {R"({"action":"switchProfile","profileId":"Work"})", kSucceeded},
      // The asking page's window stays on its own profile, which it marks.
      {R"({"action":"getProfilesAll"})",
       R"({"profiles":[{"created_time":T,"id":"Default","is_current":true,)"
       R"("is_default":true,"name":"Default"},{"created_time":T,"id":"Work",)"
       R"("is_current":false,"is_default":false,"name":"Work"}]})"},
      {R"({"action":"deleteProfile"})",
       "failure:-1:Missing required parameter: profileId"},
      {R"({"action":"deleteProfile","profileId":"Work"})",
       Refused("Cannot delete the current profile")},
      {R"({"action":"deleteProfile","profileId":"Default"})",
       Refused("Cannot delete the default profile")},
      {R"({"action":"deleteProfile","profileId":"Nope"})",
       Refused("Profile not found")},
      {R"({"action":"createProfile","name":"Home"})", kSucceeded},
      {R"({"action":"deleteProfile","profileId":"Home"})", kSucceeded},
      {R"({"action":"openGuestWindow"})", kSucceeded},
      {R"({"action":"openGuestWindow"})", kSucceeded},
  });

  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  // One window for the switch to Work and one for each of the two private requests. The switch to
  // Default, already in use, and the one to an unknown profile must open none. Fatal, because the
  // indexes below depend on the count.
  ASSERT_EQ(3u, windows.windows.size());
  EXPECT_TRUE(windows.windows[0]->with_controls);
  // IsSame() compares the underlying contexts; two CefRequestContext objects can stand for the
  // same one, so comparing pointers would not do.
  EXPECT_TRUE(windows.windows[0]->request_context->IsSame(
      profiles->GetRequestContextForProfile("Work")));
  // Private windows share the one in-memory context.
  CefRefPtr<CefRequestContext> guest = profiles->GetGuestRequestContext();
  EXPECT_TRUE(windows.windows[1]->request_context->IsSame(guest));
  EXPECT_TRUE(windows.windows[2]->request_context->IsSame(guest));
  EXPECT_FALSE(guest->IsSame(profiles->GetRequestContextForProfile("Work")));

  // Closes the windows and runs the tasks this leaves pending while the factory is still in scope.
  client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(true);
  browser_test::RunPendingUITasks();
}

TEST_F(BridgeActionsTest, ContentBlockerSettersReportWhetherTheFileHoldsIt) {
  PennyloomContentBlocker* blocker = PennyloomContentBlocker::GetInstance();
  // Turned off first, so that the call without "enabled" further down has a change to make.
  RunSteps({
      {R"({"action":"contentBlockerSetEnabled","enabled":false})", kSucceeded},
      {R"({"action":"contentBlockerGetEnabled"})", R"({"enabled":false})"},
  });
  // Asks the instance directly, which shows that the bridge changed this blocker and did not
  // merely echo the value.
  EXPECT_FALSE(blocker->IsEnabled());
  // Setting a site back to enabled removes its override: the answer is {} and not
  // {"shop.example":true}. The last step turns the ads category on again, so the shared blocker
  // does not carry the change into other tests.
  RunSteps({
      // Without "enabled" the switch goes on.
      {R"({"action":"contentBlockerSetEnabled"})", kSucceeded},
      {R"({"action":"contentBlockerGetEnabled"})", R"({"enabled":true})"},
      {R"({"action":"contentBlockerSetSiteEnabled","domain":"shop.example",)"
       R"("enabled":false})",
       kSucceeded},
      {R"({"action":"contentBlockerGetSiteOverrides"})",
       R"({"shop.example":false})"},
      {R"({"action":"contentBlockerSetSiteEnabled","domain":"shop.example"})",
       kSucceeded},
      {R"({"action":"contentBlockerGetSiteOverrides"})", "{}"},
      {R"({"action":"contentBlockerSetCategory","category":"ads",)"
       R"("enabled":false})",
       kSucceeded},
      {R"({"action":"contentBlockerSetCategory","category":"ads"})",
       kSucceeded},
  });
  EXPECT_TRUE(blocker->IsEnabled());
  // Looks at the file itself, since the answers above could come from memory alone. The space
  // after the colon is part of the stored format.
  EXPECT_NE(std::string::npos, test_support::ReadFile(DefaultProfileDir() /
                                                      "blocker-settings.json")
                                   .find("\"enabled\": true"));

  // A settings file that cannot be replaced: the page is told.
  fs::remove(DefaultProfileDir() / "blocker-settings.json");
  fs::create_directory(DefaultProfileDir() / "blocker-settings.json");
  RunSteps({
      {R"({"action":"contentBlockerSetEnabled","enabled":false})",
       Refused("Failed to save content blocker settings")},
  });
  // The folder is removed before the switch is turned on, so that this change can be saved again.
  // Whatever the refused call left in memory, later tests find the blocker enabled.
  fs::remove(DefaultProfileDir() / "blocker-settings.json");
  blocker->SetEnabled(true);
}

TEST_F(BridgeActionsTest, ContentBlockerReportsStatisticsAndLists) {
  // The list is compared whole, so this relies on no earlier test having left a report in the
  // shared blocker. The statistics are reset before they are read for the same reason. Fields the
  // page did not send, such as element_html, come back as empty strings.
  RunSteps({
      {R"({"action":"contentBlockerReportElement",)"
       R"("page_url":"https://shop.example/","selector":"#ad"})",
       "{}"},
      {R"({"action":"contentBlockerGetReports"})",
       R"([{"element_html":"","element_text":"","page_url":)"
       R"("https://shop.example/","selector":"#ad","timestamp":T}])"},
      {R"({"action":"contentBlockerClearReports"})", "{}"},
      {R"({"action":"contentBlockerGetReports"})", "[]"},
      {R"({"action":"contentBlockerResetStats"})", "{}"},
      {R"({"action":"contentBlockerGetStats"})",
       R"({"blocked_by_category":{},"blocked_by_domain":[],"total_blocked":0})"},
  });
  // The blocker's own documents pass through: the categories are an array.
  EXPECT_TRUE(AnswerOf(R"({"action":"contentBlockerGetCategories"})")
                  .starts_with("[{"));
  // Only the opening character is checked, as the contents depend on the rules in the resource
  // folder.
  EXPECT_TRUE(AnswerOf(R"({"action":"contentBlockerGetTrackerInfo"})")
                  .starts_with("{"));
}

TEST_F(BridgeActionsTest, SettingsFileStoresValuesByType) {
  const fs::path file = DefaultProfileDir() / "settings.json";
  EXPECT_EQ(file.string(), client::pennyloom_http::GetSettingsFilePath());
  // Booleans, numbers and strings keep their type. An object, like the one sent for "c", is stored
  // as an empty string, and so is a missing value, as for "d"; neither is refused. Only a missing
  // key is, and it must leave no trace in the final listing.
  RunSteps({
      {R"({"action":"settingsGet"})", "{}"},
      {R"({"action":"settingsSet","key":"a","value":true})", kSucceeded},
      {R"({"action":"settingsSet","key":"b","value":2.5})", kSucceeded},
      {R"({"action":"settingsSet","key":"c","value":{"x":1}})", kSucceeded},
      {R"({"action":"settingsSet","key":"d"})", kSucceeded},
      {R"({"action":"settingsSet","key":"e","value":"text"})", kSucceeded},
      {R"({"action":"settingsSet","value":1})", Refused("Missing key")},
      {R"({"action":"settingsGet"})",
       R"({"a":true,"b":2.5,"c":"","d":"","e":"text"})"},
  });
  // Readable and writable by the owner alone. The mask drops the set-id and sticky bits, which are
  // not part of the comparison.
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(file).permissions() & fs::perms::all);

  // Damaged contents read as empty and are kept aside; the next change
  // starts a new file. An object with a trailing comma is handed over as
  // stored.
  test_support::WriteFile(file, "[1]");
  RunSteps({
      {R"({"action":"settingsGet"})", "{}"},
      {R"({"action":"settingsSet","key":"k","value":1})", kSucceeded},
      {R"({"action":"settingsGet"})", R"({"k":1})"},
  });
  // The damaged text must survive unchanged beside the new file, even after the settingsSet above.
  EXPECT_EQ("[1]", test_support::ReadFile(file.string() + ".bad"));
  test_support::WriteFile(file, R"({"x":1,})");
  // The comma is still in the answer, so the text was passed on and not parsed and written out
  // again.
  RunSteps({{R"({"action":"settingsGet"})", R"({"x":1,})"}});

  // The place does not depend on whether the database is open.
  PennyloomStorageManager::GetInstance()->Close();
  EXPECT_EQ(file.string(), client::pennyloom_http::GetSettingsFilePath());
}

// Before profile storage was opened the settings file lay in the
// application-support folder itself: one left there is the default
// profile's, moved into its folder unless that has its own, so that the
// account kept in it stays signed in.
TEST_F(BridgeActionsTest, SettingsFileLeftBesideTheProfilesIsTheDefaults) {
  // One starting layout of the two settings files, with what the page is then told and what is
  // left on disk.
  struct Case {
    const char* what;
    const char* defaults_own;  // Null: none.
    // The old path is a folder and holds no settings to take over.
    bool old_is_folder;
    const char* answer;
    // Whether the old path still exists once the settings have been read.
    bool old_stays;
    // The exact text of the default profile's file after "k" has been set to 1.
    const char* after_a_change;
  };
  // In the first case the old file is moved: its address is answered, the old path is gone, and
  // setting k adds to the moved contents. In the second the profile's own file wins and the old
  // one is left untouched. In the third a folder is not taken for settings, so the answer is {}
  // and the file starts with k alone.
  const Case cases[] = {
      {"only the old file", nullptr, false,
       R"({"account.email":"old@example.com"})", false,
       R"({"account.email":"old@example.com","k":1})"},
      {"the default profile's own beside it", R"({"account.email":"new"})",
       false, R"({"account.email":"new"})", true,
       R"({"account.email":"new","k":1})"},
      {"a folder of that name", nullptr, true, "{}", true, R"({"k":1})"},
  };
  const fs::path old_file = DefaultProfileDir().parent_path() / "settings.json";
  const fs::path file = DefaultProfileDir() / "settings.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one HOME, so each starts by clearing both places. The old path may be a
    // folder from an earlier pass, hence remove_all(); the profile's own is a plain file by then.
    fs::remove_all(old_file);
    fs::remove(file);
    if (c.old_is_folder) {
      fs::create_directory(old_file);
    } else {
      test_support::WriteFile(old_file,
                              R"({"account.email":"old@example.com"})");
    }
    if (c.defaults_own) {
      test_support::WriteFile(file, c.defaults_own);
    }

    // Reading comes before the look at the old path, because in the first case the move has to
    // have happened by then.
    EXPECT_EQ(c.answer, AnswerOf(R"({"action":"settingsGet"})"));
    EXPECT_EQ(c.old_stays, fs::exists(old_file));
    RunSteps({{R"({"action":"settingsSet","key":"k","value":1})", kSucceeded}});
    EXPECT_EQ(c.after_a_change, test_support::ReadFile(file));
  }
}

// A bookmark added, renamed or deleted while another program holds
// History.db's lock waits to be written: the list shows it as it will be,
// the waiting ones marked, until the lock goes and they are written.
TEST_F(BridgeActionsTest, BookmarksWaitingForTheDatabaseAreListedAsWaiting) {
  // Written before the lock is taken, so these two have real rows, with ids 1 and 2.
  RunSteps({
      {R"({"action":"updateBookmark","url":"https://a.example/","title":"A"})",
       kSucceeded},
      {R"({"action":"updateBookmark","url":"https://b.example/","title":"B"})",
       kSucceeded},
  });
  const std::string path = (DefaultProfileDir() / "History.db").string();
  // A second connection is needed: SQLite locks work between connections, so a transaction on the
  // storage manager's own would not hold up its writes.
  sqlite3* holder = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &holder));
  // BEGIN IMMEDIATE takes the write lock at once, without changing anything. Other connections can
  // still read, which is why the list can be fetched while the writes wait.
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN IMMEDIATE;", nullptr,
                                    nullptr, nullptr));

  // An add, a rename and a delete, each answered as a success although none can reach the file
  // yet.
  RunSteps({
      {R"({"action":"updateBookmark","url":"https://c.example/","title":"C"})",
       kSucceeded},
      {R"({"action":"updateBookmark","url":"https://a.example/","title":"A2"})",
       kSucceeded},
      {R"({"action":"deleteBookmark","url":"https://b.example/"})", kSucceeded},
  });
  EXPECT_GT(PennyloomStorageManager::GetInstance()->QueuedWriteCount(), 0u);
  // C has no row yet and is listed with id 0; A2 shows its new title under its old id 1; B is
  // already absent. The query also has to find C, which so far exists only among the waiting
  // writes.
  RunSteps({
      {R"({"action":"getBookmarksAll"})",
       R"({"items":[{"created_time":T,"display_url":"https://c.example/",)"
       R"("id":0,"title":"C","url":"https://c.example/","visit_count":0,)"
       R"("waiting":true},{"created_time":T,"display_url":"https://a.example/",)"
       R"("id":1,"title":"A2","url":"https://a.example/","visit_count":0,)"
       R"("waiting":true}]})"},
      {R"({"action":"getBookmarksAll","query":"c.ex"})",
       R"({"items":[{"created_time":T,"display_url":"https://c.example/",)"
       R"("id":0,"title":"C","url":"https://c.example/","visit_count":0,)"
       R"("waiting":true}]})"},
  });

  // The lock has to be released before the retry below, which must report that the queued writes
  // went through.
  ASSERT_EQ(SQLITE_OK,
            sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr));
  sqlite3_close(holder);
  ASSERT_TRUE(PennyloomStorageManager::GetInstance()->RetryQueuedWrites());
  // The "waiting" marks are gone, and C now has a real id: 3, following the 1 and 2 given to A and
  // B.
  RunSteps({
      {R"({"action":"getBookmarksAll"})",
       R"({"items":[{"created_time":T,"display_url":"https://c.example/",)"
       R"("id":3,"title":"C","url":"https://c.example/","visit_count":0},)"
       R"({"created_time":T,"display_url":"https://a.example/",)"
       R"("id":1,"title":"A2","url":"https://a.example/","visit_count":0}]})"},
  });
}

// Bookmarks and watched products hold web addresses only: the browser's
// pages link to them. Any other address is refused with the bridge's error,
// and nothing is stored.
TEST_F(BridgeActionsTest, BookmarksAndWatchedProductsTakeOnlyWebAddresses) {
  const char kNotAllowed[] = "failure:-1:URL not allowed";
  // The leading space and the mixed case in " JavaScript:" must not get an address past the check,
  // and "HTTPS:" in capitals must still be accepted. The listing between the two groups shows that
  // the refused ones were not stored.
  RunSteps({
      {R"({"action":"updateBookmark","url":"javascript:document.title='J'","title":"J"})",
       kNotAllowed},
      {R"({"action":"updateBookmark","url":" JavaScript:document.title='J'",)"
       R"("title":"J"})",
       kNotAllowed},
      {R"({"action":"updateBookmark","url":"pennyloom://app/profiles",)"
       R"("title":"P"})",
       kNotAllowed},
      {R"({"action":"updateBookmark","url":"data:text/html,x","title":"D"})",
       kNotAllowed},
      {R"({"action":"updateBookmark","url":"file:///etc/hosts","title":"F"})",
       kNotAllowed},
      {R"({"action":"updateBookmark","url":"","title":"E"})", kNotAllowed},
      {R"({"action":"getBookmarksAll"})", R"({"items":[]})"},
      {R"({"action":"updateBookmark","url":"HTTPS://a.example/","title":"A"})",
       kSucceeded},
      {R"({"action":"updateBookmark","url":"http://b.example/","title":"B"})",
       kSucceeded},
  });
  EXPECT_EQ(
      2u,
      PennyloomBookmarksManager::GetInstance()->GetRecentBookmarks(10).size());

  // A watched product's "url" is empty or a web address. Other keys, and
  // other members, are the web application's own.
  auto set = [](const std::string& key, const std::string& value) {
    // The value is itself JSON text carried in a string, so its quotes need escaping; building a
    // dictionary and printing it does that.
    CefRefPtr<CefDictionaryValue> request = CefDictionaryValue::Create();
    request->SetString("action", "settingsSet");
    request->SetString("key", key);
    request->SetString("value", value);
    return client::pennyloom_http::ToJSON(request);
  };
  // In the first list an empty url, a number and a missing url are all accepted. In the second a
  // single bad address refuses the whole list, including its valid first entry. The last step
  // stores the same javascript: address under another key, which is not checked.
  RunSteps({
      {set("watching.products",
           R"([{"path":"products/a","url":"https://a.example/"},)"
           R"({"path":"products/b","url":""},{"path":"products/c","url":7},)"
           R"({"path":"products/d"}])"),
       kSucceeded},
      {set("watching.products",
           R"([{"path":"products/a","url":"https://a.example/"},)"
           R"({"path":"products/j","url":"javascript:document.title='J'"}])"),
       kNotAllowed},
      {set("watching.products",
           R"([{"path":"products/p","url":"pennyloom://app/profiles"}])"),
       kNotAllowed},
      {set("catalog.products",
           R"({"j":{"url":"javascript:document.title='J'"}})"),
       kSucceeded},
  });
  // The first list must still be there after the two refusals: products/d comes only from it, and
  // products/j only from a refused one.
  const std::string stored = AnswerOf(R"({"action":"settingsGet"})");
  EXPECT_NE(std::string::npos, stored.find("products/d")) << stored;
  EXPECT_EQ(std::string::npos, stored.find("products/j")) << stored;
}

TEST_F(BridgeActionsTest, SettingsFileWriteIsAtomicAndFailuresAreReported) {
  const fs::path file = DefaultProfileDir() / "settings.json";
  // Makes a regular settings file first, so that the folder put in its place below stands where
  // one had been.
  RunSteps({{R"({"action":"settingsSet","key":"a","value":1})", kSucceeded}});

  // A folder in the way can't be read: it is kept aside, a new file takes
  // its place, and nothing half-written stays beside it.
  fs::remove(file);
  fs::create_directory(file);
  RunSteps({{R"({"action":"settingsSet","key":"a","value":2})", kSucceeded}});
  EXPECT_TRUE(fs::is_directory(file.string() + ".bad"));
  // Looks for names containing ".tmp-", the mark of a temporary file that was not renamed or
  // removed.
  for (const auto& entry : fs::directory_iterator(DefaultProfileDir())) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp-"))
        << entry.path();
  }

  // Without HOME nothing is stored.
  unsetenv("HOME");
  // Setting a value is refused with an error, while reading answers an empty object and does not
  // fail.
  RunSteps({
      {R"({"action":"settingsSet","key":"a","value":3})",
       Refused("Failed to save settings")},
      {R"({"action":"settingsGet"})", "{}"},
  });
}

}  // namespace
