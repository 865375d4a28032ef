#include "pennyloom/browser/data/history_log_checkpoints.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {

struct HistoryLogCheckpoints::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool queued = false;
  bool running = false;
  // A commit left the log past the threshold while a checkpoint ran, after
  // it had read how far the log went: another follows.
  bool again = false;
  bool cancelled = false;
  // The file thread's connection while it is open, for Detach to interrupt.
  sqlite3* db = nullptr;
};

namespace {

// A passive checkpoint: it copies what no reader still needs and never
// waits for the connection that writes. A fresh connection learns that the
// file has a log only when it first reads; until then a checkpoint does
// nothing.
int FoldLogIn(sqlite3* db) {
  int result =
      sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
  if (result == SQLITE_OK) {
    result = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                       nullptr, nullptr);
  }
  return result;
}

}  // namespace

HistoryLogCheckpoints::HistoryLogCheckpoints() = default;

HistoryLogCheckpoints::~HistoryLogCheckpoints() {
  Detach();
}

void HistoryLogCheckpoints::Attach(sqlite3* db, const std::string& path) {
  Detach();
  db_ = db;
  path_ = path;
  state_ = std::make_shared<State>();
  // Replaces SQLite's own checkpoints, which are a hook of the same kind.
  sqlite3_wal_hook(db_, &HistoryLogCheckpoints::OnCommit, this);
}

void HistoryLogCheckpoints::Detach() {
  if (!db_) {
    return;
  }
  sqlite3_wal_autocheckpoint(db_, kPages);
  db_ = nullptr;
  std::shared_ptr<State> state = std::move(state_);
  std::unique_lock<std::mutex> lock(state->mutex);
  state->cancelled = true;
  if (state->db) {
    // |db|, closing last, folds in the rest (or, when the file goes aside
    // as damaged, leaves the log as it is).
    sqlite3_interrupt(state->db);
  }
  // Were the file thread's connection still open, |db| would not close
  // last, and that connection would fold the log in when it closed: into a
  // file set aside meanwhile, against what its closer asked.
  state->ended.wait(lock, [&state] { return !state->running; });
}

// static
int HistoryLogCheckpoints::OnCommit(void* self,
                                    sqlite3* db,
                                    const char* name,
                                    int pages) {
  if (pages >= kPages) {
    static_cast<HistoryLogCheckpoints*>(self)->CheckpointSoon(db);
  }
  return SQLITE_OK;
}

void HistoryLogCheckpoints::CheckpointSoon(sqlite3* db) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->queued) {
      return;  // That one folds this commit in too.
    }
    if (state_->running) {
      state_->again = true;
      return;
    }
    state_->queued = true;
  }
  if (PostCheckpoint(state_, path_)) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->queued = false;
  }
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                            nullptr);
}

// static
bool HistoryLogCheckpoints::PostCheckpoint(std::shared_ptr<State> state,
                                           const std::string& path) {
  return CefPostTask(
      TID_FILE_USER_VISIBLE,
      base::BindOnce(&HistoryLogCheckpoints::CheckpointOnFileThread,
                     std::move(state), path));
}

// static
void HistoryLogCheckpoints::CheckpointOnFileThread(std::shared_ptr<State> state,
                                                   const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->queued = false;
    if (state->cancelled) {
      return;
    }
    state->running = true;
  }
  sqlite3* db = nullptr;
  int result = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (result == SQLITE_OK) {
    // Its close never removes the log by its name, which could by then be
    // another database's.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    bool cancelled = false;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      cancelled = state->cancelled;
      state->db = db;
    }
    result = cancelled ? SQLITE_OK : FoldLogIn(db);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->db = nullptr;
  }
  if (result != SQLITE_OK && result != SQLITE_BUSY &&
      result != SQLITE_INTERRUPT) {
    LOG(WARNING) << "PENNYLOOM-STORAGE: History.db's log could not be "
                    "folded in: "
                 << sqlite3_errstr(result);
  }
  sqlite3_close(db);
  std::lock_guard<std::mutex> lock(state->mutex);
  state->running = false;
  // Behind other files' tasks: a long run of writes never holds them back.
  if (state->again && !state->cancelled) {
    state->again = false;
    state->queued = PostCheckpoint(state, path);
  }
  state->ended.notify_all();
}

}  // namespace client
