#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_LOG_CHECKPOINTS_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_LOG_CHECKPOINTS_H_

#include <sqlite3.h>

#include <memory>
#include <string>

namespace client {

// Folds History.db's log into the database on a file thread, through a
// connection of its own, once a commit has left the log past kPages pages.
// SQLite's own checkpoints run in the committing thread, the UI thread here,
// and wait for the disk: while kept writes were made, such a commit held a
// key for up to half a second. Without a task loop (tools, tests of the
// storage alone) the checkpoint runs where the commit did, as SQLite's
// would. UI thread, but for the checkpoint itself.
class HistoryLogCheckpoints {
 public:
  // SQLite's own threshold.
  static constexpr int kPages = 1000;

  HistoryLogCheckpoints();
  ~HistoryLogCheckpoints();
  HistoryLogCheckpoints(const HistoryLogCheckpoints&) = delete;
  HistoryLogCheckpoints& operator=(const HistoryLogCheckpoints&) = delete;

  // Takes over the checkpoints of |db|, the database at |path|.
  void Attach(sqlite3* db, const std::string& path);
  // Before |db| closes: a checkpoint not yet begun is dropped, one under way
  // is stopped, and when this returns no connection of ours but |db| holds
  // the file, so it may be set aside. Its checkpoints are SQLite's again.
  void Detach();

 private:
  struct State;

  static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
  static void CheckpointOnFileThread(std::shared_ptr<State> state,
                                     const std::string& path);
  // False when there is no task loop to post to.
  static bool PostCheckpoint(std::shared_ptr<State> state,
                             const std::string& path);
  void CheckpointSoon(sqlite3* db);

  sqlite3* db_ = nullptr;
  std::string path_;
  // One per attached database: a task left from an earlier one finds its
  // own cancelled.
  std::shared_ptr<State> state_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_LOG_CHECKPOINTS_H_
