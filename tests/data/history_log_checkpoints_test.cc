// History.db's log is folded in on a file thread, through a connection of
// its own, once commits have left it past SQLite's threshold; the log then
// starts over instead of growing with every write.

#include <sqlite3.h>

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "data_test_util.h"
#include "include/base/cef_bind.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "pennyloom/browser/data/history_log_checkpoints.h"
#include "qt/core/engine_threads.h"

namespace client::testing {
namespace {

// Each row fills a page of its own, so each commit adds a few pages.
constexpr int kRowBytes = 3000;
constexpr int kRowsPerRound = HistoryLogCheckpoints::kPages + 200;
constexpr int kRounds = 3;

class HistoryLogCheckpointsTest : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    path_ = (home() / "History.db").string();
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    // As the browser's History.db connection does (250 ms): a commit waits
    // out the moment the file thread's checkpoint holds a lock of the log.
    sqlite3_busy_timeout(db_, 250);
    Run("PRAGMA journal_mode=WAL;");
    Run("CREATE TABLE rows (body BLOB);");
  }

  void TearDown() override {
    checkpoints_.Detach();
    sqlite3_close(db_);
    TempHomeTest::TearDown();
  }

  void Run(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
  }

  // One commit per row, as the kept writes are made in slices.
  void WriteRows(int count) {
    for (int i = 0; i < count; ++i) {
      Run("INSERT INTO rows VALUES (zeroblob(" + std::to_string(kRowBytes) +
          "));");
    }
  }

  // Returns once the file thread has run every task posted before.
  static void WaitForFileThread() {
    std::promise<void> reached;
    ASSERT_TRUE(CefPostTask(
        TID_FILE_USER_VISIBLE,
        base::BindOnce([](std::promise<void>* done) { done->set_value(); },
                       &reached)));
    reached.get_future().wait();
  }

  // A checkpoint that commits overtook posts one more as it ends; with no
  // commits since, that one is the last.
  static void WaitForCheckpoints() {
    WaitForFileThread();
    WaitForFileThread();
  }

  // The frames in the log now, read through a connection of the test's own
  // (which must read before it sees the log).
  int LogFrames() const {
    OtherConnection other(path_);
    other.Run("PRAGMA schema_version;");
    int frames = -1;
    int folded = -1;
    EXPECT_EQ(
        sqlite3_wal_checkpoint_v2(other.get(), nullptr,
                                  SQLITE_CHECKPOINT_PASSIVE, &frames, &folded),
        SQLITE_OK);
    return frames;
  }

  cefqt::ScopedTestThreads threads_;
  std::string path_;
  sqlite3* db_ = nullptr;
  HistoryLogCheckpoints checkpoints_;
};

TEST_F(HistoryLogCheckpointsTest, LogIsFoldedInOnTheFileThreadAndStartsOver) {
  checkpoints_.Attach(db_, path_);
  for (int round = 0; round < kRounds; ++round) {
    WriteRows(kRowsPerRound);
    WaitForCheckpoints();
  }
  // Folded in to its end, the log starts over at the next write; else it
  // holds every round's pages and this one's. A fold that ends between two
  // commits of a round starts the log over there, and what the round
  // writes after it stays below the threshold, unfolded, as with SQLite's
  // own checkpoints: the log never holds more than that.
  WriteRows(1);
  const int frames = LogFrames();
  EXPECT_GT(frames, 0);
  EXPECT_LE(frames, HistoryLogCheckpoints::kPages);

  OtherConnection other(path_);
  EXPECT_EQ(
      QueryColumn(other.get(), "SELECT count(*) FROM rows;"),
      std::vector<std::string>{std::to_string(kRounds * kRowsPerRound + 1)});
}

}  // namespace
}  // namespace client::testing
