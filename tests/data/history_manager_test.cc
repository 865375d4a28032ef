/*
 * Runs the history manager against a real SQLite database: visits, closed tabs and omnibar inputs
 * are stored through its public calls and read back through them. The fixture opens the database
 * before each test, and the tests share nothing else but two singleton accessors. Lists are
 * ordered by millisecond times, so tests that check an order wait for the next millisecond between
 * writes. Where the public calls cannot set up or show what is needed (refused addresses,
 * thousands of rows, query plans), tests work on the storage manager's own connection. The search
 * tests compare indexed answers, in order, with a plain LIKE query over the same rows.
 */
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Many tests compare whole lists or exact counts, so they rely on starting with an empty database
// and on nothing else writing to it while they run.
class HistoryManagerTest : public TempHomeTest {
 protected:
  // The base class goes first, as the database is opened in the surroundings it prepares.
  void SetUp() override {
    TempHomeTest::SetUp();
    OpenDefaultDatabase();
  }

  // The manager is reached through its singleton, not held by the fixture, so a test that closes
  // or reopens the database keeps using the same calls.
  PennyloomHistoryManager* history() {
    return PennyloomHistoryManager::GetInstance();
  }
  PennyloomBookmarksManager* bookmarks() {
    return PennyloomBookmarksManager::GetInstance();
  }

  // Adds visits one millisecond apart, oldest first.
  void AddVisitsInOrder(
      const std::vector<std::pair<std::string, std::string>>& visits) {
    // An ASSERT in a helper leaves only the helper, not the test that called it; the failure is
    // still recorded, with the address that caused it.
    for (const auto& [url, title] : visits) {
      // Without the wait two visits could share a visit_time, and ties are listed lower id first,
      // which would turn the expected newest-first order around.
      WaitForNextMillisecond();
      ASSERT_TRUE(history()->AddVisit(url, title)) << url;
    }
  }

  // Keeps the order of the visits, so that a matcher on the result checks the sorting as well as
  // the content.
  std::vector<std::string> VisitUrls(const std::vector<HistoryVisit>& visits) {
    std::vector<std::string> urls;
    for (const HistoryVisit& visit : visits) {
      urls.push_back(visit.url);
    }
    return urls;
  }
};

TEST(HistoryUrlFilterTest, ShouldRecordUrl) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"about:blank", false},
      {"chrome://settings", false},
      {"chrome-extension://id/page.html", false},
      {"chrome-devtools://devtools/inspector.html", false},
      {"pennyloom://app/startpage", false},
      {"pennyloom-colossix://app/", false},
      {"data:text/html,hello", false},
      {"javascript:alert(1)", false},
      {"file:///etc/hosts", false},
      {"view-source:https://shop.example/", false},
      // A scheme is a scheme in any letter case; an address without one is
      // none the engine reports.
      {"ABOUT:blank", false},
      {"JavaScript:alert(1)", false},
      {" javascript:alert(1)", false},
      {"no scheme", false},
      {"https://shop.example/item", true},
      {"HTTPS://shop.example/item", true},
      {"http://example.com/about:", true},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(PennyloomHistoryManager::ShouldRecordUrl(url), expected) << url;
  }
}

TEST_F(HistoryManagerTest, SkippedUrlsAreNotRecorded) {
  // A refused address must be reported by the return value and must also leave no row, so both
  // lists are read back afterwards.
  for (const char* url :
       {"about:blank", "pennyloom://app/startpage", "data:text/plain,x", ""}) {
    EXPECT_FALSE(history()->AddVisit(url, "title")) << url;
    EXPECT_FALSE(history()->AddClosedTab(url, "title")) << url;
  }
  // A limit of -1 means no limit, so one stray row of any age would show here.
  EXPECT_THAT(history()->GetRecentVisits(-1), IsEmpty());
  ClosedTabEntry entry;
  EXPECT_FALSE(history()->PopClosedTab(&entry));
}

TEST_F(HistoryManagerTest, VisitsAreListedNewestFirstWithTheirFields) {
  // The same address is visited twice on purpose: a visit is a row of its own, not a counter on an
  // address, so three rows are expected and the two for a.example keep their own titles and ids.
  AddVisitsInOrder({{"https://a.example/", "A"},
                    {"https://b.example/", "B"},
                    {"https://a.example/", "A again"}});

  const std::vector<HistoryVisit> visits = history()->GetRecentVisits(10);

  ASSERT_EQ(visits.size(), 3u);
  EXPECT_EQ(visits[0].title, "A again");
  EXPECT_EQ(visits[1].title, "B");
  EXPECT_EQ(visits[2].title, "A");
  EXPECT_GT(visits[0].visit_time, visits[1].visit_time);
  EXPECT_NE(visits[0].id, visits[2].id);
  // A new visit carries no product data until one of the update calls sets it, hence false and an
  // empty miner_id.
  EXPECT_FALSE(visits[0].is_product_page);
  EXPECT_EQ(visits[0].miner_id, "");
}

// The web application's reports and a page's title change the visit they
// name, not the newest one of its address.
TEST_F(HistoryManagerTest, UpdatesChangeOnlyTheirOwnVisit) {
  // AddVisit returns the row id, which the update calls take; both ids are checked before they are
  // dereferenced.
  const std::optional<int64_t> older =
      history()->AddVisit("https://shop.example/p", "first");
  WaitForNextMillisecond();
  const std::optional<int64_t> newer =
      history()->AddVisit("https://shop.example/p", "second");
  ASSERT_TRUE(older && newer);

  // The older visit is the one changed, since an update that looked up the newest row of the
  // address would pass unnoticed if the newer one were used.
  EXPECT_TRUE(history()->UpdateVisitProductPage(*older, true, "m7"));
  EXPECT_TRUE(history()->UpdateVisitIdentifierProduct(*older, "sku-1"));
  // No visit has that row: nothing changes.
  EXPECT_TRUE(history()->UpdateVisitProductPage(*newer + 1, true, "m8"));
  // Updates leave visit_time alone: the older visit still comes second in the list below, although
  // it was written last.
  EXPECT_TRUE(history()->UpdateVisitTitle(*older, "Kettle 1.7 L"));

  const std::vector<HistoryVisit> visits = history()->GetRecentVisits(10);
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_EQ(visits[0].id, *newer);
  EXPECT_EQ(visits[0].title, "second");
  EXPECT_FALSE(visits[0].is_product_page);
  EXPECT_EQ(visits[0].miner_id, "");
  EXPECT_EQ(visits[0].identifier_product, "");
  EXPECT_EQ(visits[1].title, "Kettle 1.7 L");
  EXPECT_TRUE(visits[1].is_product_page);
  EXPECT_EQ(visits[1].miner_id, "m7");
  EXPECT_EQ(visits[1].identifier_product, "sku-1");
  // The search index follows the new title.
  ASSERT_EQ(history()->SearchVisits("Kettle", 10).size(), 1u);
}

// Two tabs on one address each change their own visit; a visit the user
// deleted stays deleted, and its id is never another visit's.
TEST_F(HistoryManagerTest, AVisitIsChangedThroughItsOwnRow) {
  const std::optional<int64_t> older =
      history()->AddVisit("https://shop.example/p", "older");
  WaitForNextMillisecond();
  const std::optional<int64_t> newer =
      history()->AddVisit("https://shop.example/p", "newer");
  ASSERT_TRUE(older && newer);
  EXPECT_NE(*older, *newer);
  // Reads the table anew at each call and gives one "id url title" string per visit, newest first,
  // so one matcher covers identity, content and order together.
  auto rows = [this] {
    std::vector<std::string> rows;
    for (const HistoryVisit& visit : history()->GetRecentVisits(10)) {
      rows.push_back(std::to_string(visit.id) + " " + visit.url + " " +
                     visit.title);
    }
    return rows;
  };
  // Dereferences the id unchecked; callers pass only ids that were asserted to be present.
  auto row = [](std::optional<int64_t> id, const std::string& rest) {
    return std::to_string(*id) + " " + rest;
  };

  EXPECT_TRUE(history()->UpdateVisitTitle(*older, "older, titled"));
  EXPECT_THAT(rows(), ElementsAre(row(newer, "https://shop.example/p newer"),
                                  row(older,
                                      "https://shop.example/p older, "
                                      "titled")));
  // Moved, it is the newest visit.
  WaitForNextMillisecond();
  // MoveVisit rewrites address, title and time but keeps the id, so the two rows swap places in
  // the list instead of a third one appearing.
  EXPECT_TRUE(history()->MoveVisit(*older, "https://shop.example/p?moved",
                                   "older, moved"));
  EXPECT_THAT(rows(), ElementsAre(row(older,
                                      "https://shop.example/p?moved older, "
                                      "moved"),
                                  row(newer, "https://shop.example/p newer")));
  // A move goes through the same kind of address check as a new visit. The refusal must leave the
  // row as it was, which the next look at the rows confirms: it still has the "?moved" address.
  EXPECT_FALSE(
      history()->MoveVisit(*older, "javascript:void(0)", "never recorded"));

  ASSERT_TRUE(history()->DeleteVisit(*newer));
  // The results are ignored here, as an update that finds no row may still count as a success.
  // What matters is that neither call brings the deleted row back.
  history()->UpdateVisitTitle(*newer, "deleted, titled");
  history()->MoveVisit(*newer, "https://shop.example/p", "deleted, moved");
  EXPECT_THAT(rows(), ElementsAre(row(older,
                                      "https://shop.example/p?moved older, "
                                      "moved")));
  // The deleted visit had the highest id, the one case where plain SQLite row ids are handed out
  // again. With ids 1 and 2, deleting 2 would make the next one 2 again, and a tab still holding
  // the old id would then change a stranger's visit; the next id has to be 3 or more.
  const std::optional<int64_t> next =
      history()->AddVisit("https://shop.example/p", "next");
  ASSERT_TRUE(next);
  EXPECT_GT(*next, *newer);
}

// What a page gives is bounded as it is written: a title is cut (never
// inside a character), and an address longer than the engine takes is
// refused.
TEST_F(HistoryManagerTest, TitlesAreCutAndOverlongAddressesRefused) {
  // The cut falls inside a character: the filler ends one byte short of the limit, and the
  // two-byte "é" after it would fit with its first byte only. Both bytes must go, which leaves the
  // limit minus one.
  std::string title(kMaxHistoryTitleBytes - 1, 't');
  title += "\xc3\xa9 and more";
  ASSERT_TRUE(history()->AddVisit("https://shop.example/long", title));
  ASSERT_TRUE(bookmarks()->AddBookmark("https://shop.example/long", title));
  const std::string cut(kMaxHistoryTitleBytes - 1, 't');
  EXPECT_EQ(history()->GetRecentVisits(1).at(0).title, cut);
  EXPECT_EQ(bookmarks()->GetRecentBookmarks(1).at(0).title, cut);

  // The filler alone is as long as the limit, so with the prefix the address exceeds it whatever
  // the limit is.
  const std::string overlong =
      "https://shop.example/" + std::string(kMaxHistoryTextBytes, 'x');
  EXPECT_FALSE(bookmarks()->AddBookmark(overlong, "Long"));
  EXPECT_FALSE(history()->AddVisit(overlong, "Long"));
  // Only the row with the cut title is left in each table: a refused address is not stored in
  // shortened form.
  EXPECT_EQ(bookmarks()->GetRecentBookmarks(10).size(), 1u);
  EXPECT_EQ(history()->GetRecentVisits(10).size(), 1u);
}

TEST_F(HistoryManagerTest, SearchVisitsMatchesPlainTextNewestFirst) {
  AddVisitsInOrder({{"https://shop.example/a_c", "Red Shoes"},
                    {"https://shop.example/abc", "50% off today"},
                    {"https://shop.example/axc", "500 offers"},
                    {"https://path.example/back\\slash", "Blue hat"}});

  struct Case {
    const char* query;
    int limit;
    std::vector<std::string> urls;
  };
  // The pairs of similar rows show whether LIKE's wildcards are escaped. Unescaped, "a_c" would
  // also find "abc" and "axc", "50%" would also find "500 offers", and "%" would find everything.
  // The backslash is tested by itself because it is the escape character. A limit of 0 gives
  // nothing, while -1 gives all.
  const Case cases[] = {
      {"",
       -1,
       {"https://path.example/back\\slash", "https://shop.example/axc",
        "https://shop.example/abc", "https://shop.example/a_c"}},
      {"", 2, {"https://path.example/back\\slash", "https://shop.example/axc"}},
      {"RED SHOES", 10, {"https://shop.example/a_c"}},
      {"a_c", 10, {"https://shop.example/a_c"}},
      {"50%", 10, {"https://shop.example/abc"}},
      {"%", 10, {"https://shop.example/abc"}},
      {"\\", 10, {"https://path.example/back\\slash"}},
      {"shop", 1, {"https://shop.example/axc"}},
      {"shop", 0, {}},
      {"nowhere", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("query \"") + c.query + "\" limit " +
                 std::to_string(c.limit));
    EXPECT_THAT(VisitUrls(history()->SearchVisits(c.query, c.limit)),
                ElementsAreArray(c.urls));
  }
}

TEST_F(HistoryManagerTest, DeleteAndClearRemoveOnlyVisits) {
  // One entry of each kind is stored, so that clearing the visits can be seen to spare closed
  // tabs, omnibar inputs and bookmarks.
  AddVisitsInOrder({{"https://a.example/", "A"}, {"https://b.example/", "B"}});
  ASSERT_TRUE(history()->AddClosedTab("https://closed.example/", "Closed"));
  ASSERT_TRUE(history()->AddOmnibarInput("shoes", "search", ""));
  ASSERT_TRUE(PennyloomBookmarksManager::GetInstance()->AddBookmark(
      "https://kept.example/", "Kept"));

  const int64_t newest_id = history()->GetRecentVisits(1)[0].id;
  EXPECT_TRUE(history()->DeleteVisit(newest_id));
  // The result tells whether a row was removed, not whether the statement ran.
  EXPECT_FALSE(history()->DeleteVisit(newest_id));  // Gone already.
  EXPECT_THAT(VisitUrls(history()->GetRecentVisits(10)),
              ElementsAre("https://a.example/"));

  EXPECT_TRUE(history()->ClearAllHistory());
  EXPECT_THAT(history()->GetRecentVisits(10), IsEmpty());
  EXPECT_EQ(history()->GetRecentOmnibarInputs("", 10).size(), 1u);
  EXPECT_EQ(
      PennyloomBookmarksManager::GetInstance()->GetRecentBookmarks(10).size(),
      1u);
  // Popping succeeds only if the closed tab from above outlived the clearing.
  ClosedTabEntry entry;
  EXPECT_TRUE(history()->PopClosedTab(&entry));
}

// Addresses a closed tab may hold: what a reopened tab may open, the web.
// Script, data, local file, source-view and blob addresses never come back,
// nor the browser's own pages.
const char* const kUnopenableAddresses[] = {
    "javascript:document.title='ran'",
    "JavaScript:document.title='ran'",
    " javascript:document.title='ran'",
    "java\tscript:document.title='ran'",
    "\x01javascript:document.title='ran'",
    "data:text/html,<title>ran</title>",
    "file:///etc/passwd",
    "view-source:https://shop.example/",
    "blob:https://shop.example/0b8e4a1c-5a6d-4a3e-9d0f-1c2b3a4d5e6f",
    "about:srcdoc",
    "about:blank",
    "pennyloom://app/history",
    "pennyloom://app/startpage",
    "pennyloom:app/history",
};

TEST_F(HistoryManagerTest, ClosedTabsHoldOnlyWhatAReopenedTabMayOpen) {
  // The upper-case scheme is accepted and comes back as it was given, not normalized.
  const std::vector<std::string> kept = {"https://shop.example/kettle",
                                         "HTTP://shop.example/lamp",
                                         "http://shop.example/teapot"};
  for (const std::string& url : kept) {
    WaitForNextMillisecond();
    EXPECT_TRUE(history()->AddClosedTab(url, "title")) << url;
  }
  // Besides plain forms, the list holds a leading space, a tab inside the scheme and a leading
  // control character, which a comparison with the start of the text alone would let through.
  for (const char* url : kUnopenableAddresses) {
    EXPECT_FALSE(history()->AddClosedTab(url, "title")) << url;
  }
  // Each pop removes the row it returns, so popping walks back from the last stored address to the
  // first.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    ClosedTabEntry entry;
    ASSERT_TRUE(history()->PopClosedTab(&entry));
    EXPECT_EQ(entry.url, *it);
  }
  ClosedTabEntry entry;
  // An empty list here shows that none of the refused addresses left a row behind.
  EXPECT_FALSE(history()->PopClosedTab(&entry));
}

// Rows another program wrote (or an older version, which kept any address):
// reopening passes over those no tab may open, newer or not, and they go.
TEST_F(HistoryManagerTest, PoppingPassesOverStoredRowsNoTabMayOpen) {
  // The rows are inserted with SQL because AddClosedTab would refuse these addresses.
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  // Counts up by one for each stored row, so the order of the store calls is the order of age:
  // 1000 for "older", 1002 for "newer", and the unopenable ones after that.
  int64_t time = 1000;
  auto store = [&](const std::string& url) {
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db,
                                 "INSERT INTO closed_tabs (url, title, "
                                 "closed_time) VALUES (?, 'Stored', ?);",
                                 -1, &insert, nullptr));
    // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on how long
    // the string lives.
    sqlite3_bind_text(insert, 1, url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, time++);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert)) << url;
    sqlite3_finalize(insert);
  };
  // One unopenable row lies between the two good ones and the rest are newer than both, so each of
  // the first two pops has something to pass over.
  store("https://shop.example/older");
  store("data:text/html,<title>older</title>");
  store("https://shop.example/newer");
  for (const char* url : kUnopenableAddresses) {
    store(url);
  }

  ClosedTabEntry entry;
  ASSERT_TRUE(history()->PopClosedTab(&entry));
  EXPECT_EQ(entry.url, "https://shop.example/newer");
  EXPECT_EQ(entry.title, "Stored");
  // The first pop deleted the newer unopenable rows along with the one it returned. The data: row
  // is older than that one, so it has not been reached yet and goes with the second pop.
  EXPECT_THAT(QueryColumn(db, "SELECT url FROM closed_tabs ORDER BY id;"),
              ElementsAre("https://shop.example/older",
                          "data:text/html,<title>older</title>"));
  ASSERT_TRUE(history()->PopClosedTab(&entry));
  EXPECT_EQ(entry.url, "https://shop.example/older");
  EXPECT_FALSE(history()->PopClosedTab(&entry));
  EXPECT_THAT(QueryColumn(db, "SELECT url FROM closed_tabs;"), IsEmpty());
}

TEST_F(HistoryManagerTest, ClosedTabsKeepTheTenNewestAndPopNewestFirst) {
  // Two more than are kept: tabs 1 and 2 drop out as 11 and 12 are added, which is why the pops
  // below run from 12 down to 3.
  for (int i = 1; i <= 12; ++i) {
    WaitForNextMillisecond();
    ASSERT_TRUE(
        history()->AddClosedTab("https://tab" + std::to_string(i) + ".example/",
                                "Tab " + std::to_string(i)));
  }

  for (int i = 12; i >= 3; --i) {
    ClosedTabEntry entry;
    ASSERT_TRUE(history()->PopClosedTab(&entry)) << i;
    EXPECT_EQ(entry.url, "https://tab" + std::to_string(i) + ".example/");
    EXPECT_EQ(entry.title, "Tab " + std::to_string(i));
    EXPECT_GT(entry.closed_time, 0);
  }

  // When there is nothing to pop, the caller's entry must stay as it was; the marker in url would
  // reveal a cleared or half-filled one.
  ClosedTabEntry untouched;
  untouched.url = "unchanged";
  EXPECT_FALSE(history()->PopClosedTab(&untouched));
  EXPECT_EQ(untouched.url, "unchanged");
  // A null entry is answered with false rather than written through.
  EXPECT_FALSE(history()->PopClosedTab(nullptr));
}

TEST_F(HistoryManagerTest, OmnibarInputsAreUpsertedByTextAndType) {
  // Text and type together are the key. The second add has the same pair, so it updates the url
  // and time of the first row; the third differs in type and gets a row of its own.
  ASSERT_TRUE(history()->AddOmnibarInput("red shoes", "search", ""));
  const OmnibarInput first = history()->GetRecentOmnibarInputs("", 10)[0];
  WaitForNextMillisecond();
  ASSERT_TRUE(history()->AddOmnibarInput("red shoes", "search", "x"));
  WaitForNextMillisecond();
  ASSERT_TRUE(
      history()->AddOmnibarInput("red shoes", "navigation", "red shoes"));
  // Empty text is refused, so it does not count among the two rows expected below.
  EXPECT_FALSE(history()->AddOmnibarInput("", "search", ""));

  const std::vector<OmnibarInput> inputs =
      history()->GetRecentOmnibarInputs("", 10);
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].input_type, "navigation");
  EXPECT_EQ(inputs[1].input_type, "search");
  // The same id with a later time proves an update in place; deleting and inserting again would
  // show up as a new id.
  EXPECT_EQ(inputs[1].id, first.id);
  EXPECT_GT(inputs[1].input_time, first.input_time);
  EXPECT_EQ(inputs[1].url, "x");
}

TEST_F(HistoryManagerTest, OmnibarInputsFilterAsPlainText) {
  for (const char* text :
       {"100% cotton", "1000 cotton", "blue_hat", "bluexhat"}) {
    WaitForNextMillisecond();
    ASSERT_TRUE(history()->AddOmnibarInput(text, "search", ""));
  }

  struct Case {
    const char* text;
    int limit;
    std::vector<std::string> expected;
  };
  // As in the visit search, wildcards count as plain characters: unescaped, "0%" would also find
  // "1000 cotton" and "e_h" would also find "bluexhat". "COTTON" shows that letter case is
  // ignored.
  const Case cases[] = {
      {"", -1, {"bluexhat", "blue_hat", "1000 cotton", "100% cotton"}},
      {"COTTON", 10, {"1000 cotton", "100% cotton"}},
      {"0%", 10, {"100% cotton"}},
      {"e_h", 10, {"blue_hat"}},
      {"blue", 1, {"bluexhat"}},
      {"blue", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> texts;
    for (const OmnibarInput& input :
         history()->GetRecentOmnibarInputs(c.text, c.limit)) {
      texts.push_back(input.input_text);
    }
    EXPECT_THAT(texts, ElementsAreArray(c.expected));
  }
}

TEST_F(HistoryManagerTest, WithoutConnectionNothingIsStoredOrRead) {
  // The manager stays usable after the close: each call has to notice the missing connection
  // itself and answer with false or an empty list.
  PennyloomStorageManager::GetInstance()->Close();
  StderrCapture capture;

  EXPECT_FALSE(history()->AddVisit("https://a.example/", "A"));
  // Only the first call's message is checked; the calls after it are judged by their results.
  EXPECT_THAT(capture.Finish(),
              HasSubstr("PENNYLOOM-HISTORY: No database connection"));
  EXPECT_THAT(history()->GetRecentVisits(10), IsEmpty());
  EXPECT_THAT(history()->SearchVisits("a", 10), IsEmpty());
  EXPECT_THAT(history()->GetRecentOmnibarInputs("", 10), IsEmpty());
  EXPECT_FALSE(history()->UpdateVisitProductPage(1, true, "m"));
  EXPECT_FALSE(history()->DeleteVisit(1));
  EXPECT_FALSE(history()->ClearAllHistory());
  EXPECT_FALSE(history()->AddClosedTab("https://a.example/", "A"));
  EXPECT_FALSE(history()->AddOmnibarInput("a", "search", ""));
  ClosedTabEntry entry;
  EXPECT_FALSE(history()->PopClosedTab(&entry));
}

// The omnibar runs these searches for every keystroke: they walk the time
// indexes newest first and stop at the limit, or read only the rows that the
// trigram index names; none reads the whole table.
TEST_F(HistoryManagerTest, TextSearchesUseTheTimeOrSearchIndexes) {
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  std::vector<std::string> statements;
  // The callback cannot capture anything, as SQLite takes a plain function pointer, so the vector
  // travels through the context argument. sqlite3_sql gives the text with its placeholders still
  // in it, which can be prepared again below.
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        // FTS5 checks the schema version with a PRAGMA of its own; the
        // clock's step back is one row of its own table.
        const std::string sql =
            sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql.rfind("PRAGMA", 0) != 0 &&
            sql.find("visits_time_step") == std::string::npos) {
          static_cast<std::vector<std::string>*>(context)->push_back(sql);
        }
        return 0;
      },
      &statements);
  history()->SearchVisits("shoes", 5);
  history()->GetRecentVisits(5);
  history()->GetRecentOmnibarInputs("shoes", 5);
  history()->GetRecentOmnibarInputs("", 5);
  // Tracing ends here because the callback writes to a local vector, and the connection outlives
  // this test's body.
  sqlite3_trace_v2(db, 0, nullptr, nullptr);

  // Nothing matches in an empty database, so each text search runs its
  // newest-rows form and then its indexed form.
  const char* const expected_index[] = {
      "USING INDEX idx_visits_time", "VIRTUAL TABLE INDEX",
      "USING INDEX idx_visits_time", "USING INDEX idx_omnibar_inputs_time",
      "VIRTUAL TABLE INDEX",         "USING INDEX idx_omnibar_inputs_time"};
  // Four calls make six statements: two for each search with text, one for each without. The equal
  // sizes also keep expected_index[i] within its bounds.
  ASSERT_EQ(statements.size(), std::size(expected_index))
      << ::testing::PrintToString(statements);
  for (size_t i = 0; i < statements.size(); ++i) {
    SCOPED_TRACE(statements[i]);
    std::string plan;
    // Column 3 of EXPLAIN QUERY PLAN holds the readable detail; the ones before it are numbers.
    // The placeholders need no values, as the statement is only planned.
    for (const std::string& step :
         QueryColumn(db, "EXPLAIN QUERY PLAN " + statements[i], 3)) {
      plan += step + "; ";
    }
    EXPECT_THAT(plan, HasSubstr(expected_index[i]));
    // A scan of the whole table reads "SCAN visits" and ends there, while a walk along an index
    // goes on with "USING INDEX" and is allowed. The separator appended to each step is what the
    // pattern takes for the end.
    EXPECT_THAT(plan, ::testing::Not(::testing::ContainsRegex(
                          "SCAN (visits|omnibar_inputs)($|;)")));
  }
}

// The plain search every visit search must agree with, row for row.
std::vector<std::string> PlainSearchUrls(sqlite3* db,
                                         const std::string& query,
                                         int limit) {
  ScopedSqliteStatement statement;
  // Expected answers come from LIKE itself, so the tests need not spell out its rules on letter
  // case outside ASCII. The id is column 0, so the address is read from column 1.
  EXPECT_TRUE(statement.Prepare(
      db,
      "SELECT id, url FROM visits WHERE url LIKE ? ESCAPE '\\' OR title "
      "LIKE ? ESCAPE '\\' ORDER BY visit_time DESC LIMIT ?;"));
  BindUrlOrTitleSearch(statement, query, limit);
  std::vector<std::string> urls;
  while (statement.StepRow()) {
    urls.push_back(statement.ColumnText(1));
  }
  return urls;
}

// Visits with distinct times, oldest first, written straight into the table
// so that thousands take no time; the triggers index them as AddVisit's do.
// Every |jitter_every|-th visit (when not 0) is stamped that many
// milliseconds before the one stored before it. With |step| 0 every visit
// has the same time, as many do when they are stored within a millisecond.
void InsertTimedVisits(sqlite3* db,
                       int count,
                       int64_t first_time,
                       int jitter_every,
                       int step = 2) {
  const char* const titles[] = {
      "Red Shoes",      "Café crème",  "50% off today",  "say \"hello\"",
      "vintage camera", "blue jacket", "Ünïcode Straße", "plain page"};
  // One transaction around all the rows saves a commit for each of them.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
  ScopedSqliteStatement insert;
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(insert.Prepare(
        db, "INSERT INTO visits (url, title, visit_time) VALUES (?, ?, ?);"));
    // The titles repeat every eight rows and the site numbers below every 97, so common texts
    // match rows all over the table.
    std::string title = titles[i % std::size(titles)];
    if (i < 3) {
      title += " heirloom";  // Only in the oldest rows.
    }
    insert.BindText(1, "https://site" + std::to_string(i % 97) +
                           ".example/item/" + std::to_string(i));
    insert.BindText(2, title);
    // With jitter_every 7, rows 6, 13, 20 and so on are moved. Row 5 is at first_time + 10 and row
    // 6 at 12 - 9 = 3, so it lies 7 before its predecessor. The added 2 cancels the default step;
    // another step would give another distance.
    const bool jitter = jitter_every && i % jitter_every == jitter_every - 1;
    insert.BindInt64(3,
                     first_time + step * i - (jitter ? 2 + jitter_every : 0));
    ASSERT_TRUE(insert.StepDoneOrLog("insert"));
  }
  ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
}

// Checks every kind of query against the plain search.
void ExpectSearchesAgreeWithThePlainSearch(PennyloomHistoryManager* history,
                                           sqlite3* db) {
  // "heirloom" is only in the first three rows of a batch, so the newest rows cannot fill the
  // larger limits and the search has to reach the oldest ones. "qzxvj" and "@" are in no row, and
  // "_" finds nothing either unless it is taken for a wildcard.
  const char* const queries[] = {
      "shoes", "SHOES", "heirloom", "HeIrLoOm", "site12.example", "item/4",
      "50%", "\"hello\"", "café", "CAFÉ", "straße", "qzxvj", "ca", "e",
      "red shoes", "\xff\xfeabc", "_",
      // One or two characters: the newest rows, then the trigrams that begin
      // with them and the columns' last characters ("om" only ends the
      // oldest titles, "rl" lies inside them, "9" ends addresses).
      "om", "OM", "rl", "m", "9", "@", "%", "ß", " ", "he", "hE", "ht", "H",
      "/i", ".e", "1", "qz", "_", "\"", "é",
      // The start of an address, as typed into the omnibar.
      "https://site9", "HTTPS://SITE12.", "site1", "site96.example/item/2",
      "https://", "https://si", "http://site1", "www.site1", "https://www."};
  for (const char* query : queries) {
    for (int limit : {1, 5, 50}) {
      SCOPED_TRACE(std::string("query \"") + query + "\" limit " +
                   std::to_string(limit));
      std::vector<std::string> urls;
      for (const HistoryVisit& visit : history->SearchVisits(query, limit)) {
        urls.push_back(visit.url);
      }
      // The order is compared too, so ties in visit_time must come out the same way in both
      // searches.
      EXPECT_THAT(urls, ElementsAreArray(PlainSearchUrls(db, query, limit)));
    }
  }
}

// The search index only narrows the rows that LIKE tests: answers stay those
// of the plain search for common, rare, short, absent, quoted, non-ASCII and
// malformed text, whether visit times follow the order of storing or not.
TEST_F(HistoryManagerTest, IndexedSearchAgreesWithThePlainSearch) {
  auto* storage = PennyloomStorageManager::GetInstance();
  sqlite3* db = storage->GetHistoryDb();
  // Without these checks the comparison could pass with plain searches alone and say nothing about
  // the indexes.
  ASSERT_TRUE(storage->HasSearchIndex("visits"));
  ASSERT_TRUE(storage->HasShortTextIndex("visits"));
  InsertTimedVisits(db, 5000, 1000000, 0);
  // The back step is how far a visit's time lies behind the latest one stored before it; a batch
  // in rising order leaves it at 0.
  EXPECT_EQ(storage->GetVisitsTimeBackstep(), 0);
  ExpectSearchesAgreeWithThePlainSearch(history(), db);

  // A clock that jitters back a little now and then.
  InsertTimedVisits(db, 3000, 1010000, 7);
  EXPECT_EQ(storage->GetVisitsTimeBackstep(), 7);
  ExpectSearchesAgreeWithThePlainSearch(history(), db);

  // A clock set back far: later rows are much older than earlier ones.
  InsertTimedVisits(db, 3000, 500000, 0);
  // The latest time so far is the last row of the second batch, 1010000 + 2 * 2999 = 1015998, and
  // the third batch begins at 500000. Its later rows rise again, so the first one sets the step,
  // 515998.
  EXPECT_EQ(storage->GetVisitsTimeBackstep(), 1015998 - 500000);
  ExpectSearchesAgreeWithThePlainSearch(history(), db);

  // Many visits within one millisecond: ties come lower id first.
  InsertTimedVisits(db, 2000, 1020000, 0, 0);
  // This batch lies after all earlier times, so the step neither grows nor shrinks: it keeps the
  // largest value seen.
  EXPECT_EQ(storage->GetVisitsTimeBackstep(), 1015998 - 500000);
  ExpectSearchesAgreeWithThePlainSearch(history(), db);

  ASSERT_TRUE(history()->ClearAllHistory());
  // With no visits left no order can be broken, so clearing has to reset the step as well.
  EXPECT_EQ(storage->GetVisitsTimeBackstep(), 0);
}

TEST_F(HistoryManagerTest, IndexedInputSearchAgreesWithThePlainSearch) {
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  ASSERT_TRUE(
      PennyloomStorageManager::GetInstance()->HasSearchIndex("omnibar_inputs"));
  ASSERT_EQ(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int i = 0; i < 3000; ++i) {
    ScopedSqliteStatement insert;
    ASSERT_TRUE(insert.Prepare(
        db,
        "INSERT INTO omnibar_inputs (input_text, input_type, url, input_time) "
        "VALUES (?, 'search', '', ?);"));
    // Only the two oldest inputs contain "Heirloom", so the newest rows hold no match for it.
    insert.BindText(1, (i < 2 ? std::string("Heirloom ") : std::string()) +
                           "query " + std::to_string(i));
    // Three inputs a millisecond: ties come lower id first.
    insert.BindInt64(2, 1000 + i / 3);
    ASSERT_TRUE(insert.StepDoneOrLog("insert"));
  }
  ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);

  ASSERT_TRUE(PennyloomStorageManager::GetInstance()->HasShortTextIndex(
      "omnibar_inputs"));
  // Ties matter at the limit of 5: for "query 29" inputs 2997 to 2999 share the newest time and
  // 2994 to 2996 the one before, so the answer is 2997, 2998, 2999, 2994, 2995. "y 1" runs across
  // a space.
  for (const char* query :
       {"heirloom", "query 29", "y 1", "qzxvj", "1", "hE", "H", "om", "@", "99",
        "he", "y", "9", "qu", "Q", "query 1", "_", "%"}) {
    SCOPED_TRACE(query);
    std::vector<std::string> expected;
    ScopedSqliteStatement plain;
    ASSERT_TRUE(plain.Prepare(
        db,
        "SELECT input_text FROM omnibar_inputs WHERE input_text LIKE ? "
        "ESCAPE '\\' ORDER BY input_time DESC LIMIT 5;"));
    plain.BindText(1, MakeLikeContainsPattern(query));
    while (plain.StepRow()) {
      expected.push_back(plain.ColumnText(0));
    }
    std::vector<std::string> actual;
    for (const OmnibarInput& input :
         history()->GetRecentOmnibarInputs(query, 5)) {
      actual.push_back(input.input_text);
    }
    EXPECT_THAT(actual, ElementsAreArray(expected));
  }
}

// Searches keep their prepared statements for the next keystroke; closing
// the database still closes it (the last connection to close removes the
// write-ahead log), and the next open prepares them afresh.
TEST_F(HistoryManagerTest, KeptSearchStatementsLetTheDatabaseClose) {
  AddVisitsInOrder({{"https://a.example/", "heirloom lamp"}});
  // Long, two-letter, one-letter and empty texts are searched so that the different forms of the
  // search statement have all been used before the close.
  for (const char* query : {"heirloom", "he", "h", "lamp", ""}) {
    EXPECT_THAT(VisitUrls(history()->SearchVisits(query, 5)),
                ElementsAre("https://a.example/"))
        << query;
    // Run only for the statements it prepares; no inputs are stored, so there is no result to
    // check.
    history()->GetRecentOmnibarInputs(query, 5);
  }
  const std::filesystem::path wal = HistoryDbPath().string() + "-wal";
  // The log has to exist first, or its absence after the close would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(wal));

  // A statement left unfinalized would keep the connection from closing fully, and the log file
  // would stay on disk.
  PennyloomStorageManager::GetInstance()->Close();
  EXPECT_FALSE(std::filesystem::exists(wal));

  OpenDefaultDatabase();
  // The same text as before the close: a statement kept from the old connection would be of no use
  // on the new one.
  EXPECT_THAT(VisitUrls(history()->SearchVisits("heirloom", 5)),
              ElementsAre("https://a.example/"));
}

TEST_F(HistoryManagerTest, DatabaseFromBeforeTheIndexIsIndexedWhenOpened) {
  AddVisitsInOrder({{"https://old.example/", "heirloom chair"},
                    {"https://new.example/", "new chair"}});
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  // Triggers and table go together, since triggers left behind would write to a table that is
  // gone. What remains is a database with visits but no search index.
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP TRIGGER visits_fts_insert;"
                         "DROP TRIGGER visits_fts_delete;"
                         "DROP TRIGGER visits_fts_update;"
                         "DROP TABLE visits_fts;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Opening has to create the index and also fill it from the rows already stored, as the triggers
  // only see later writes.
  OpenDefaultDatabase();

  EXPECT_TRUE(PennyloomStorageManager::GetInstance()->HasSearchIndex("visits"));
  // The two visits were stored in rising order, so the step found on opening is 0.
  EXPECT_EQ(PennyloomStorageManager::GetInstance()->GetVisitsTimeBackstep(), 0);
  EXPECT_THAT(VisitUrls(history()->SearchVisits("heirloom", 5)),
              ElementsAre("https://old.example/"));
}

TEST_F(HistoryManagerTest, DeletingAndClearingKeepTheIndexInStep) {
  AddVisitsInOrder({{"https://a.example/", "heirloom lamp"},
                    {"https://b.example/", "heirloom desk"}});
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  // FTS5 takes commands as inserts into the column named after the table. This one stores no row
  // and fails if the index is found to be inconsistent.
  const auto index_is_consistent = [db] {
    return sqlite3_exec(db,
                        "INSERT INTO visits_fts(visits_fts) "
                        "VALUES('integrity-check');",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
  };

  // The newest visit is b.example's, so the search afterwards must find a.example alone, although
  // both titles held the word.
  ASSERT_TRUE(history()->DeleteVisit(history()->GetRecentVisits(1)[0].id));
  EXPECT_TRUE(index_is_consistent());
  EXPECT_THAT(VisitUrls(history()->SearchVisits("heirloom", 5)),
              ElementsAre("https://a.example/"));

  ASSERT_TRUE(history()->ClearAllHistory());
  EXPECT_TRUE(index_is_consistent());
  // Writing after the clear shows that the triggers still work on the emptied index and that
  // nothing of the earlier visits comes back in a search.
  AddVisitsInOrder({{"https://c.example/", "heirloom rug"}});
  EXPECT_TRUE(index_is_consistent());
  EXPECT_THAT(VisitUrls(history()->SearchVisits("heirloom", 5)),
              ElementsAre("https://c.example/"));
}

}  // namespace
}  // namespace client::testing
