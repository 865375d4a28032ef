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
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

using ::testing::ElementsAre;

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
