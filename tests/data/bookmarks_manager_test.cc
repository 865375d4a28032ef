/*
 * Checks how bookmarks are added, replaced, removed, listed and searched against a real database.
 * The fixture opens the default database before a test body runs, and the tests then work through
 * the shared bookmarks manager, which reaches that database by way of the storage manager. Results
 * are compared as lists of addresses in order, so the tests depend on bookmarks having distinct
 * creation times. Captured stderr shows what was logged.
 */
#include <sqlite3.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class BookmarksManagerTest : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    OpenDefaultDatabase();
  }

  PennyloomBookmarksManager* bookmarks() {
    return PennyloomBookmarksManager::GetInstance();
  }

  // Waits for a new millisecond before each add, so that creation times differ and newest-first
  // order is certain. A failed assertion here ends only this helper, not the calling test.
  void AddInOrder(const std::vector<std::pair<std::string, std::string>>& all) {
    for (const auto& [url, title] : all) {
      WaitForNextMillisecond();
      ASSERT_TRUE(bookmarks()->AddBookmark(url, title)) << url;
    }
  }

  static std::vector<std::string> Urls(
      const std::vector<BookmarkEntry>& entries) {
    std::vector<std::string> urls;
    for (const BookmarkEntry& entry : entries) {
      urls.push_back(entry.url);
    }
    return urls;
  }
};

TEST_F(BookmarksManagerTest, AddingAUrlAgainReplacesOnlyItsTitle) {
  StderrCapture capture;
  ASSERT_TRUE(bookmarks()->AddBookmark("https://shop.example/", "Old title"));
  const BookmarkEntry first = bookmarks()->GetRecentBookmarks(10)[0];
  // Without this wait, a creation time wrongly rewritten by the second add could equal the first
  // and go unnoticed.
  WaitForNextMillisecond();
  ASSERT_TRUE(bookmarks()->AddBookmark("https://shop.example/", "New title"));
  const std::string log = capture.Finish();

  const std::vector<BookmarkEntry> all = bookmarks()->GetRecentBookmarks(10);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, first.id);
  EXPECT_EQ(all[0].created_time, first.created_time);
  EXPECT_EQ(all[0].title, "New title");
  EXPECT_EQ(all[0].visit_count, 0);
  const std::string added = "PENNYLOOM-BOOKMARKS: Added a bookmark";
  const size_t at = log.find(added);
  ASSERT_NE(at, std::string::npos);
  // Searching on from just past the first match proves the message was logged twice: a replaced
  // title is logged like a new bookmark.
  EXPECT_NE(log.find(added, at + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("shop.example"), std::string::npos) << log;
}

TEST_F(BookmarksManagerTest, UrlsThatDifferByATrailingSlashAreTwoBookmarks) {
  AddInOrder({{"https://shop.example", "A"}, {"https://shop.example/", "B"}});

  EXPECT_EQ(bookmarks()->GetRecentBookmarks(-1).size(), 2u);
}

TEST_F(BookmarksManagerTest, RemoveReportsWhetherARowWent) {
  AddInOrder({{"https://shop.example/", "Shop"}});
  // Capture starts after the bookmark is stored, since adding logs a line with the very prefix
  // that must be absent below.
  StderrCapture capture;

  EXPECT_FALSE(bookmarks()->RemoveBookmark("https://other.example/"));
  EXPECT_THAT(capture.Finish(), Not(HasSubstr("PENNYLOOM-BOOKMARKS")));

  EXPECT_TRUE(bookmarks()->RemoveBookmark("https://shop.example/"));
  EXPECT_THAT(bookmarks()->GetRecentBookmarks(10), IsEmpty());
}

TEST_F(BookmarksManagerTest, ListsAndSearchesInTheirOrderAndLimits) {
  AddInOrder({{"https://a.example/", "Red shoes"},
              {"https://b.example/", "50% sale"},
              {"https://c.example/", "500 sales"},
              {"https://d.example/x_y", "Popular"}});
  // No operation counts visits; set one to see the search order by it.
  ASSERT_TRUE(PennyloomStorageManager::GetInstance()->Execute(
      PennyloomStorageManager::GetInstance()->GetHistoryDb(),
      "UPDATE bookmarks SET visit_count = 5 WHERE url = "
      "'https://a.example/';"));

  struct Case {
    const char* what;
    std::vector<BookmarkEntry> result;
    std::vector<std::string> urls;
  };
  // The queries run while this table is built, so they all see the same four rows. Equal visit
  // counts fall back to newest first: a has 5 visits and leads, then d, c and b follow with 0
  // each.
  const Case cases[] = {
      {"recent, all",
       bookmarks()->GetRecentBookmarks(-1),
       {"https://d.example/x_y", "https://c.example/", "https://b.example/",
        "https://a.example/"}},
      {"recent, limit 2",
       bookmarks()->GetRecentBookmarks(2),
       {"https://d.example/x_y", "https://c.example/"}},
      {"recent, limit 0", bookmarks()->GetRecentBookmarks(0), {}},
      {"search all: visit count first",
       bookmarks()->SearchBookmarks("", -1),
       {"https://a.example/", "https://d.example/x_y", "https://c.example/",
        "https://b.example/"}},
      {"search, limit 2",
       bookmarks()->SearchBookmarks("example", 2),
       {"https://a.example/", "https://d.example/x_y"}},
      {"search, case",
       bookmarks()->SearchBookmarks("SALE", 10),
       {"https://c.example/", "https://b.example/"}},
      {"search, literal percent",
       bookmarks()->SearchBookmarks("50%", 10),
       {"https://b.example/"}},
      {"search, literal underscore",
       bookmarks()->SearchBookmarks("x_y", 10),
       {"https://d.example/x_y"}},
      {"search, limit 0", bookmarks()->SearchBookmarks("example", 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Order counts as well as content, and an empty list of addresses demands an empty result. For
    // "50%" only b may match; as a wildcard, the percent sign would let in "500 sales" too.
    EXPECT_THAT(Urls(c.result), ElementsAreArray(c.urls));
  }
}

TEST_F(BookmarksManagerTest, WithoutConnectionNothingIsStoredOrRead) {
  // Undoes the opening done in the fixture's set-up.
  PennyloomStorageManager::GetInstance()->Close();
  StderrCapture capture;

  EXPECT_FALSE(bookmarks()->AddBookmark("https://a.example/", "A"));
  EXPECT_THAT(capture.Finish(),
              HasSubstr("PENNYLOOM-BOOKMARKS: No database connection"));
  // An address that isn't stored also gives false, so the result alone doesn't tell the two cases
  // apart.
  EXPECT_FALSE(bookmarks()->RemoveBookmark("https://a.example/"));
  EXPECT_THAT(bookmarks()->GetRecentBookmarks(10), IsEmpty());
  EXPECT_THAT(bookmarks()->SearchBookmarks("a", 10), IsEmpty());
}

}  // namespace
}  // namespace client::testing
