#include "pennyloom/browser/data/history_write_queue.h"

#include <sqlite3.h>

#include <cctype>
#include <random>
#include <utility>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/data_notices.h"

namespace client {

namespace {

// The last number of each run whose waiting writes were made (see
// QueuedWrite). Rows live only while a kept copy of the writes may be on
// disk.
constexpr char kCreateMadeWrites[] =
    "CREATE TABLE IF NOT EXISTS queued_writes_made ("
    "run TEXT PRIMARY KEY, last_number INTEGER NOT NULL);";
constexpr char kSelectLastMade[] =
    "SELECT last_number FROM queued_writes_made WHERE run = ?;";
constexpr char kNoteMade[] =
    "INSERT INTO queued_writes_made (run, last_number) VALUES (?, ?) "
    "ON CONFLICT(run) DO UPDATE SET last_number = excluded.last_number;";
constexpr char kHasMadeWrites[] =
    "SELECT 1 FROM sqlite_master WHERE type='table' AND "
    "name='queued_writes_made';";
constexpr char kForgetMadeWrites[] = "DELETE FROM queued_writes_made;";

std::string MakeRunName() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (int i = 0; i < 32; ++i) {
    name += kHex[random() & 0xf];
  }
  return name;
}

bool IsSuccess(int result) {
  return result == SQLITE_DONE || result == SQLITE_OK;
}

// Runs |sql| (statements without values) and returns SQLite's result; logs
// failures other than the ones the queue deals with.
int Execute(sqlite3* db, const char* sql) {
  char* error_message = nullptr;
  const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error_message);
  if (result != SQLITE_OK && !IsWorthRetrying(result)) {
    LOG(ERROR) << "PENNYLOOM-HISTORY: SQL error: "
               << (error_message ? error_message : sqlite3_errmsg(db));
  }
  sqlite3_free(error_message);
  return result;
}

bool OnlySpaceIn(const char* text) {
  for (; text && *text; ++text) {
    if (!std::isspace(static_cast<unsigned char>(*text))) {
      return false;
    }
  }
  return true;
}

int LogFailure(sqlite3* db, const char* prefix, int result) {
  if (prefix && !IsWorthRetrying(result)) {
    LOG(ERROR) << prefix << ": " << sqlite3_errmsg(db);
  }
  return result;
}

int RunStatement(sqlite3* db,
                 const HistoryStatement& sql_and_values,
                 const HistoryWrite& write) {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  int result = sqlite3_prepare_v2(db, sql_and_values.sql.c_str(),
                                  static_cast<int>(sql_and_values.sql.size()),
                                  &statement, &tail);
  // One statement each: a write read back from disk is held to that too.
  if (result == SQLITE_OK && (!statement || !OnlySpaceIn(tail))) {
    LOG(ERROR) << "PENNYLOOM-HISTORY: A write is not one statement";
    result = SQLITE_MISUSE;
  }
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    return LogFailure(db, write.prepare_error, result);
  }
  const std::vector<BoundValue>& values = sql_and_values.values;
  for (size_t i = 0; i < values.size() && result == SQLITE_OK; ++i) {
    const int index = static_cast<int>(i) + 1;
    if (const auto* number = std::get_if<int64_t>(&values[i])) {
      result = sqlite3_bind_int64(statement, index, *number);
    } else {
      const std::string& text = std::get<std::string>(values[i]);
      result =
          sqlite3_bind_text(statement, index, text.data(),
                            static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  if (result == SQLITE_OK) {
    result = sqlite3_step(statement);
  }
  if (result != SQLITE_DONE) {
    LogFailure(db, write.step_error, result);
  }
  sqlite3_finalize(statement);
  return result;
}

// Ends the transaction |RunQueuedWrite| began, keeping nothing of it. (A
// full disk or an interrupted step may have ended it already.)
int RollBack(sqlite3* db, int result) {
  if (!sqlite3_get_autocommit(db)) {
    Execute(db, "ROLLBACK;");
  }
  return result;
}

// Makes |queued| unless the database notes it as made already, noting it in
// the same transaction. SQLITE_DONE when it is over (made, found made, or
// refused for good, logged), else the retryable result.
int RunQueuedWrite(sqlite3* db, const QueuedWrite& queued) {
  int result = Execute(db, "BEGIN IMMEDIATE;");
  if (result != SQLITE_OK) {
    return result;
  }
  result = Execute(db, kCreateMadeWrites);
  if (result != SQLITE_OK) {
    return RollBack(db, result);
  }
  sqlite3_stmt* statement = nullptr;
  result = sqlite3_prepare_v2(db, kSelectLastMade, -1, &statement, nullptr);
  int64_t last_made = 0;
  if (result == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, queued.run.c_str(), -1, SQLITE_TRANSIENT);
    result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
      last_made = sqlite3_column_int64(statement, 0);
      result = SQLITE_DONE;
    }
  }
  sqlite3_finalize(statement);
  if (result != SQLITE_DONE) {
    return RollBack(db, LogFailure(db, "PENNYLOOM-HISTORY: SQL error", result));
  }
  if (queued.number <= last_made) {
    // A kept copy found again (the last start ended before removing it).
    return RollBack(db, SQLITE_DONE);
  }
  const int made = RunHistoryWrite(db, queued.write);
  if (IsWorthRetrying(made)) {
    return RollBack(db, made);
  }
  // Made, or refused for good: either way it is over.
  result = RunHistoryWrite(
      db, MakeStatementWrite(kNoteMade, {queued.run, queued.number},
                             "PENNYLOOM-HISTORY: SQL error",
                             "PENNYLOOM-HISTORY: SQL error"));
  if (result != SQLITE_DONE) {
    return RollBack(db, result);
  }
  result = Execute(db, "COMMIT;");
  if (result != SQLITE_OK) {
    return RollBack(db, result);
  }
  return SQLITE_DONE;
}

}  // namespace

bool IsTransientLock(int result) {
  const int primary = result & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool IsDiskFull(int result) {
  return (result & 0xff) == SQLITE_FULL;
}

bool IsWorthRetrying(int result) {
  return IsTransientLock(result) || IsDiskFull(result);
}

int RunHistoryWrite(sqlite3* db, const HistoryWrite& write) {
  if (write.statements.size() == 1) {
    return RunStatement(db, write.statements[0], write);
  }
  int result = Execute(db, "SAVEPOINT history_write;");
  for (size_t i = 0; i < write.statements.size() && result == SQLITE_OK; ++i) {
    result = RunStatement(db, write.statements[i], write);
    result = result == SQLITE_DONE ? SQLITE_OK : result;
  }
  if (result == SQLITE_OK) {
    // Commits when no transaction is open: that may find the lock held.
    result = Execute(db, "RELEASE history_write;");
  }
  if (result != SQLITE_OK) {
    // Unless SQLite rolled the whole transaction back already.
    if (!sqlite3_get_autocommit(db)) {
      Execute(db, "ROLLBACK TO history_write; RELEASE history_write;");
    }
    return result;
  }
  return SQLITE_DONE;
}

HistoryWrite MakeStatementWrite(const char* sql,
                                std::vector<BoundValue> values,
                                const char* prepare_error,
                                const char* step_error) {
  HistoryWrite write;
  write.statements.push_back({sql, std::move(values)});
  write.prepare_error = prepare_error;
  write.step_error = step_error;
  return write;
}

HistoryWriteQueue::HistoryWriteQueue() : run_(MakeRunName()) {}

HistoryWriteQueue::Outcome HistoryWriteQueue::RunOrQueue(sqlite3* db,
                                                         HistoryWrite write) {
  if (!pending_.empty()) {
    Push(std::move(write));
    return Outcome::kQueued;
  }
  const int result = RunHistoryWrite(db, write);
  if (IsSuccess(result)) {
    return Outcome::kDone;
  }
  if (IsDiskFull(result)) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: The disk is full; keeping writes "
                    "until there is room";
    data_notices::ReportSavesFailing();
  } else if (IsTransientLock(result)) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: History.db is locked by another "
                    "connection; keeping writes until it is released";
  } else {
    return Outcome::kFailed;
  }
  Push(std::move(write));
  return Outcome::kQueued;
}

void HistoryWriteQueue::Queue(HistoryWrite write) {
  Push(std::move(write));
}

void HistoryWriteQueue::PutKeptFirst(std::vector<QueuedWrite> kept) {
  pending_.insert(pending_.begin(), std::make_move_iterator(kept.begin()),
                  std::make_move_iterator(kept.end()));
  while (pending_.size() > kMaxQueuedWrites) {
    pending_.pop_back();
  }
}

bool HistoryWriteQueue::RunQueued(sqlite3* db) {
  while (!pending_.empty()) {
    const int result = RunQueuedWrite(db, pending_.front());
    if (IsWorthRetrying(result)) {
      if (IsDiskFull(result)) {
        data_notices::ReportSavesFailing();
      }
      return false;
    }
    // Done, or failed for good (logged by the write): either way it is over.
    pending_.pop_front();
  }
  return true;
}

// static
bool HistoryWriteQueue::ForgetMadeWrites(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  bool noted = false;
  if (sqlite3_prepare_v2(db, kHasMadeWrites, -1, &statement, nullptr) ==
      SQLITE_OK) {
    noted = sqlite3_step(statement) == SQLITE_ROW;
  }
  sqlite3_finalize(statement);
  return !noted || Execute(db, kForgetMadeWrites) == SQLITE_OK;
}

void HistoryWriteQueue::Push(HistoryWrite write) {
  if (pending_.size() >= kMaxQueuedWrites) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: History.db has stayed locked; "
                    "dropping the oldest waiting write";
    pending_.pop_front();
  }
  pending_.push_back({std::move(write), run_, next_number_++});
}

}  // namespace client
