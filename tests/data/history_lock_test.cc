// History.db shared with another program: while a second connection holds
// the write lock, what the browser records waits and reaches the database,
// in order, once the lock is released.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "support/small_disk.h"

namespace client::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The retries run on the UI thread's task loop, which here is Qt's.
QCoreApplication* EnsureApplication() {
  static int argc = 1;
  static char name[] = "data_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    new QCoreApplication(argc, argv);
  }
  return QCoreApplication::instance();
}

// A second, independent connection to the same file, as another program
// would open it.
class OtherConnection {
 public:
  explicit OtherConnection(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
  }
  ~OtherConnection() { sqlite3_close(db_); }

  void Run(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
  }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class HistoryLockTest : public TempHomeTest {
 protected:
  void SetUp() override {
    EnsureApplication();
    TempHomeTest::SetUp();
    OpenDefaultDatabase();
  }

  PennyloomHistoryManager* history() {
    return PennyloomHistoryManager::GetInstance();
  }
  PennyloomStorageManager* storage() {
    return PennyloomStorageManager::GetInstance();
  }
  PennyloomBookmarksManager* bookmarks() {
    return PennyloomBookmarksManager::GetInstance();
  }

  // Runs the task loop until no write waits.
  bool WaitForQueueToEmpty() {
    QDeadlineTimer deadline(120000);
    while (storage()->QueuedWriteCount() > 0 && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return storage()->QueuedWriteCount() == 0;
  }

  // Runs the task loop until |reader| sees |count| rows from |sql|.
  std::vector<std::string> WaitForRows(sqlite3* reader,
                                       const std::string& sql,
                                       size_t count,
                                       int column = 0) {
    QDeadlineTimer deadline(120000);
    std::vector<std::string> rows = QueryColumn(reader, sql, column);
    while (rows.size() < count && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
      rows = QueryColumn(reader, sql, column);
    }
    return rows;
  }
};

TEST_F(HistoryLockTest, WritesMadeWhileLockedReachTheDatabaseInOrder) {
  const std::string path = HistoryDbPath().string();
  OtherConnection holder(path);
  OtherConnection reader(path);
  holder.Run("BEGIN IMMEDIATE;");

  // Each write waits out the busy timeout or queues behind the first one:
  // every one is accepted.
  EXPECT_TRUE(history()->AddVisit("https://shop.example/a", "first title"));
  WaitForNextMillisecond();
  EXPECT_TRUE(history()->UpdateVisitTitle("https://shop.example/a", "A"));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/b", "B"));
  EXPECT_TRUE(history()->UpdateVisitProductPage("https://shop.example/b", true,
                                                "miner-1"));
  EXPECT_TRUE(history()->AddOmnibarInput("lamp", "search", ""));
  EXPECT_TRUE(history()->AddClosedTab("https://shop.example/c", "C"));
  EXPECT_GT(storage()->QueuedWriteCount(), 0u);
  EXPECT_TRUE(QueryColumn(reader.get(), "SELECT url FROM visits;").empty());

  holder.Run("COMMIT;");

  EXPECT_THAT(WaitForRows(reader.get(), "SELECT url FROM closed_tabs;", 1),
              ElementsAre("https://shop.example/c"));
  EXPECT_EQ(storage()->QueuedWriteCount(), 0u);
  const char* kVisits =
      "SELECT url, title, is_product_page, miner_id FROM visits ORDER BY id;";
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 0),
              ElementsAre("https://shop.example/a", "https://shop.example/b"));
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 1), ElementsAre("A", "B"));
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 2), ElementsAre("0", "1"));
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 3),
              ElementsAre("NULL", "miner-1"));
  // A visit keeps the time it was made, not the time it was written.
  const std::vector<std::string> times =
      QueryColumn(reader.get(), "SELECT visit_time FROM visits ORDER BY id;");
  ASSERT_EQ(times.size(), 2u);
  EXPECT_LE(std::stoll(times[0]), std::stoll(times[1]));
  EXPECT_THAT(
      QueryColumn(reader.get(), "SELECT input_text FROM omnibar_inputs;"),
      ElementsAre("lamp"));
  // The search index followed the rows written late.
  ASSERT_TRUE(storage()->HasSearchIndex("visits"));
  EXPECT_EQ(history()->SearchVisits("shop.example/b", 5).size(), 1u);
}

TEST_F(HistoryLockTest, DeletionsAndClearingWaitBehindTheVisitsTheyFollow) {
  const std::string path = HistoryDbPath().string();
  ASSERT_TRUE(history()->AddVisit("https://shop.example/old", "old"));
  OtherConnection holder(path);
  OtherConnection reader(path);
  holder.Run("BEGIN IMMEDIATE;");

  EXPECT_TRUE(history()->ClearAllHistory());
  EXPECT_TRUE(history()->AddVisit("https://shop.example/new", "new"));
  holder.Run("COMMIT;");

  QDeadlineTimer deadline(120000);
  while (storage()->QueuedWriteCount() > 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/new"));
  EXPECT_TRUE(history()->SearchVisits("shop.example/old", 5).empty());
}

TEST_F(HistoryLockTest, BookmarkChangesMadeWhileLockedLandAfterwards) {
  const std::string path = HistoryDbPath().string();
  ASSERT_TRUE(bookmarks()->AddBookmark("https://shop.example/old", "Old"));
  ASSERT_TRUE(history()->AddOmnibarInput("old lamp", "search", ""));
  OtherConnection holder(path);
  OtherConnection reader(path);
  holder.Run("BEGIN IMMEDIATE;");

  EXPECT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", "Lamp"));
  EXPECT_TRUE(bookmarks()->RemoveBookmark("https://shop.example/old"));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/lamp", "Lamp"));
  EXPECT_GT(storage()->QueuedWriteCount(), 0u);
  // A retry finds the lock still held and keeps the writes.
  EXPECT_FALSE(storage()->RetryQueuedWrites());
  EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/old"));

  holder.Run("COMMIT;");

  ASSERT_TRUE(WaitForQueueToEmpty());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/lamp"));
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/lamp"));
  // A lock is no failure to tell the user about.
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
}

// Writes that find the disk full wait, and land once there is room; the user
// is told once that their data can't be saved. The disk is a small tmpfs.
TEST_F(HistoryLockTest, WritesMadeOnAFullDiskLandWhenThereIsRoom) {
  storage()->Close();
  test_support::SmallDisk disk(AppSupportDir() / "Default", 4 << 20);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.error();
  }
  OpenDefaultDatabase();
  ASSERT_TRUE(pennyloom_http::WriteSettingsFile(R"({"token":"abc"})"));
  ASSERT_TRUE(disk.Fill());
  // Large enough that the database's log must grow.
  const std::string title(256 * 1024, 't');

  EXPECT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", title));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/lamp", title));
  EXPECT_TRUE(history()->AddOmnibarInput("lamp", "search", ""));
  EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  EXPECT_FALSE(pennyloom_http::WriteSettingsFile(R"({"token":"new"})"));
  EXPECT_EQ(pennyloom_http::ReadSettingsFile(), R"({"token":"abc"})");
  std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0], HasSubstr("Your data can't be saved"));

  disk.MakeRoom();

  ASSERT_TRUE(WaitForQueueToEmpty());
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/lamp"));
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/lamp"));
  EXPECT_THAT(
      QueryColumn(reader.get(), "SELECT input_text FROM omnibar_inputs;"),
      ElementsAre("lamp"));
  EXPECT_TRUE(pennyloom_http::WriteSettingsFile(R"({"token":"new"})"));
  // Told once per start.
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
  storage()->Close();
}

TEST_F(HistoryLockTest, OpeningWhileLockedKeepsTheSearchIndexes) {
  ASSERT_TRUE(history()->AddVisit("https://shop.example/lamp", "Desk lamp"));
  ASSERT_TRUE(history()->AddOmnibarInput("desk lamp", "search", ""));
  OtherConnection holder(HistoryDbPath().string());
  holder.Run("BEGIN IMMEDIATE;");

  // A new window opens the database again while the lock is held.
  EXPECT_TRUE(storage()->InitializeForProfile("Default"));
  EXPECT_TRUE(storage()->HasSearchIndex("visits"));
  EXPECT_TRUE(storage()->HasSearchIndex("omnibar_inputs"));
  EXPECT_GE(storage()->GetVisitsTimeBackstep(), 0);
  EXPECT_EQ(history()->SearchVisits("desk lamp", 5).size(), 1u);
  EXPECT_EQ(history()->GetRecentOmnibarInputs("lamp", 5).size(), 1u);
  holder.Run("ROLLBACK;");
}

}  // namespace
}  // namespace client::testing
