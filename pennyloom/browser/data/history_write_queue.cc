/*
 * Holds history writes that could not be made at once and replays them in order, in batched SQLite
 * transactions. A new write runs directly while nothing waits; otherwise, or when it meets a lock,
 * a full disk or damage, it joins the back of the queue. RunQueued takes batches, first from the
 * reader of kept writes and then from this run's own deque, and lets go of a batch after its
 * commit. Each batch also commits the last number made per run, and by that number a write found
 * again is recognised and skipped.
 */
#include "pennyloom/browser/data/history_write_queue.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/kept_writes_file.h"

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
// The new number replaces the old one without a comparison, so a caller must check first that it
// is higher. A lower one would make writes already made run again.
constexpr char kNoteMade[] =
    "INSERT INTO queued_writes_made (run, last_number) VALUES (?, ?) "
    "ON CONFLICT(run) DO UPDATE SET last_number = excluded.last_number;";
constexpr char kHasMadeWrites[] =
    "SELECT 1 FROM sqlite_master WHERE type='table' AND "
    "name='queued_writes_made';";
constexpr char kForgetMadeWrites[] = "DELETE FROM queued_writes_made;";

// Each pass keeps four random bits as one hex digit, so the 32 digits carry 128 bits.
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

// Hands |result| back unchanged so that callers can return through it. Failures worth retrying
// stay out of the log, since they may come back at each attempt.
int LogFailure(sqlite3* db, int result) {
  if (!IsWorthRetrying(result)) {
    LOG(ERROR) << "PENNYLOOM-HISTORY: SQL error: " << sqlite3_errmsg(db);
  }
  return result;
}

// The last number of |run| noted as made, 0 for none, into |*last|.
int ReadLastMade(sqlite3* db, const std::string& run, int64_t* last) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, kSelectLastMade, -1, &statement, nullptr);
  *last = 0;
  if (result == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, run.data(), static_cast<int>(run.size()),
                      SQLITE_TRANSIENT);
    result = sqlite3_step(statement);
    // |run| is the primary key, so one step is enough. A row found is turned into SQLITE_DONE, the
    // result of finding none, and both then count as success.
    if (result == SQLITE_ROW) {
      *last = sqlite3_column_int64(statement, 0);
      result = SQLITE_DONE;
    }
  }
  sqlite3_finalize(statement);
  return result == SQLITE_DONE ? SQLITE_OK : LogFailure(db, result);
}

int NoteMade(sqlite3* db, const std::string& run, int64_t last) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, kNoteMade, -1, &statement, nullptr);
  if (result == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, run.data(), static_cast<int>(run.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, last);
    result = sqlite3_step(statement);
  }
  sqlite3_finalize(statement);
  return result == SQLITE_DONE ? SQLITE_OK : LogFailure(db, result);
}

// Ends the transaction RunTransaction began, keeping nothing of it. (A full
// disk or an interrupted step may have ended it already.)
void RollBack(sqlite3* db) {
  // Autocommit is on when no transaction is open. A ROLLBACK would then fail and log an error of
  // its own.
  if (!sqlite3_get_autocommit(db)) {
    ExecuteHistorySql(db, "ROLLBACK;");
  }
}

// What became of the writes of one run in a transaction: the last number
// noted as made before it, and now.
struct RunMade {
  int64_t before = 0;
  int64_t now = 0;
};

}  // namespace

// The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY.
bool IsTransientLock(int result) {
  const int primary = result & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool IsDiskFull(int result) {
  return (result & 0xff) == SQLITE_FULL;
}

bool IsDamage(int result) {
  const int primary = result & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsPassingFailure(int result) {
  return IsTransientLock(result) || IsDiskFull(result);
}

bool IsWorthRetrying(int result) {
  return IsPassingFailure(result) || IsDamage(result);
}

int ExecuteHistorySql(sqlite3* db, const char* sql) {
  char* error_message = nullptr;
  const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error_message);
  if (result != SQLITE_OK && !IsWorthRetrying(result)) {
    LOG(ERROR) << "PENNYLOOM-HISTORY: SQL error: "
               << (error_message ? error_message : sqlite3_errmsg(db));
  }
  // sqlite3_exec allocates the message, so it goes back through sqlite3_free, which accepts null.
  // The log line above must come first, as it reads the message.
  sqlite3_free(error_message);
  return result;
}

HistoryWriteQueue::HistoryWriteQueue(DamageCallback on_damage)
    : run_(MakeRunName()), on_damage_(std::move(on_damage)) {}

HistoryWriteQueue::~HistoryWriteQueue() = default;

size_t HistoryWriteQueue::size() const {
  return (kept_ ? kept_->left() : 0) + pending_.size();
}

HistoryWriteQueue::Outcome HistoryWriteQueue::RunOrQueue(sqlite3* db,
                                                         HistoryWrite write) {
  if (!empty()) {
    Push(std::move(write));
    return Outcome::kQueued;
  }
  const int result = RunHistoryWrite(db, write);
  if (IsSuccess(result)) {
    return Outcome::kDone;
  }
  if (!IsWorthRetrying(result)) {
    return Outcome::kFailed;
  }
  if (IsDiskFull(result)) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: The disk is full; keeping writes "
                    "until there is room";
    data_notices::ReportSavesFailing();
  } else if (IsTransientLock(result)) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: History.db is locked by another "
                    "connection; keeping writes until it is released";
  }
  // A damaged database's writes are made in the one that replaces it.
  Push(std::move(write));
  // The write is queued before damage is told, so the callback finds it among the waiting ones.
  NoteResult(result);
  return Outcome::kQueued;
}

void HistoryWriteQueue::Queue(HistoryWrite write) {
  Push(std::move(write));
}

void HistoryWriteQueue::PutKeptFirst(
    std::unique_ptr<kept_writes_file::Reader> kept) {
  DCHECK(!kept_);
  kept_ = std::move(kept);
}

// Once all kept writes are made, Forget has dropped the reader and there is nothing to rewind.
// Otherwise the replayed writes still pass the check of noted numbers, so those the new database
// has noted as made are skipped.
void HistoryWriteQueue::RestartKept() {
  if (kept_) {
    kept_->Rewind(kept_->start());
  }
}

void HistoryWriteQueue::NoteResult(int result) {
  if (IsDamage(result) && on_damage_) {
    on_damage_(result);
  }
}

void HistoryWriteQueue::Clear() {
  pending_.clear();
  kept_.reset();
}

// With 600 writes waiting and no limits, the batches are 250, 250 and 100; with |max_writes| at
// 300 they are 250 and 50.
bool HistoryWriteQueue::RunQueued(sqlite3* db,
                                  size_t max_writes,
                                  Clock::time_point deadline) {
  size_t per_transaction = kWritesPerTransaction;
  while (!empty() && max_writes > 0) {
    size_t taken = 0;
    int result = SQLITE_OK;
    switch (RunTransaction(db, std::min(per_transaction, max_writes), deadline,
                           &taken, &result)) {
      case Transaction::kMade:
        // |taken| can't exceed the limit passed in, which is at most |max_writes|, so this
        // unsigned subtraction doesn't wrap.
        max_writes -= taken;
        if (Clock::now() >= deadline) {
          return true;
        }
        break;
      case Transaction::kRetryLater:
        if (IsDiskFull(result)) {
          data_notices::ReportSavesFailing();
        }
        return false;
      case Transaction::kLost:
        // The batch was undone and its writes still wait, so the next pass starts again from the
        // same first write. Batches stay at one write for the rest of this call, which isolates
        // the one that fails.
        if (per_transaction > 1) {
          // The writes before the one that failed go through one at a time.
          per_transaction = 1;
          break;
        }
        // Alone it failed for good (logged by the write): it is over.
        size_t pending_taken = 0;
        // The failed transaction rewound the reader and left |pending_| alone, so TakeNext yields
        // the write that just failed. Taking it moves the reader past it if it was a kept one;
        // Forget erases it if it was this run's own.
        QueuedWrite kept_write;
        if (TakeNext(&pending_taken, &kept_write)) {
          Forget(pending_taken);
        }
        --max_writes;
        break;
    }
  }
  return true;
}

HistoryWriteQueue::Transaction HistoryWriteQueue::RunTransaction(
    sqlite3* db,
    size_t limit,
    Clock::time_point deadline,
    size_t* taken,
    int* result) {
  *taken = 0;
  *result = ExecuteHistorySql(db, "BEGIN IMMEDIATE;");
  if (*result != SQLITE_OK) {
    NoteResult(*result);
    return IsWorthRetrying(*result) ? Transaction::kRetryLater
                                    : Transaction::kLost;
  }
  // Only the reader needs its place remembered: reading moves it on at once, while |pending_| is
  // not erased from until the commit has succeeded.
  const kept_writes_file::Reader::Position kept_start =
      kept_ ? kept_->position() : kept_writes_file::Reader::Position();
  const auto fail = [&](int failure) {
    *result = failure;
    NoteResult(failure);
    RollBack(db);
    if (kept_) {
      kept_->Rewind(kept_start);
    }
    return IsWorthRetrying(failure) ? Transaction::kRetryLater
                                    : Transaction::kLost;
  };
  *result = ExecuteHistorySql(db, kCreateMadeWrites);
  if (*result != SQLITE_OK) {
    return fail(*result);
  }
  // One entry per run, so that its note is read once and written at most once, however many of its
  // writes are in the batch.
  std::map<std::string, RunMade> runs;
  size_t pending_taken = 0;
  QueuedWrite kept_write;
  // The first write is taken even when the deadline has passed, so a call with a late deadline
  // still makes progress.
  while (*taken < limit && (*taken == 0 || Clock::now() < deadline)) {
    const QueuedWrite* write = TakeNext(&pending_taken, &kept_write);
    if (!write) {
      break;
    }
    // Counted before the check below, so writes skipped as already made use up the limit too.
    ++*taken;
    auto [made, first_of_run] = runs.try_emplace(write->run);
    if (first_of_run) {
      const int read = ReadLastMade(db, write->run, &made->second.before);
      if (read != SQLITE_OK) {
        return fail(read);
      }
      made->second.now = made->second.before;
    }
    // Relies on numbers rising within a run. With 40 noted, kept writes 39 and 40 are skipped, and
    // 41 runs and becomes the new last number.
    if (write->number <= made->second.now) {
      continue;  // A kept copy found again (the last start ended before
                 // removing it).
    }
    const int ran = RunHistoryWrite(db, write->write);
    // A failure that ended the transaction took the writes before it along.
    if (IsWorthRetrying(ran) || sqlite3_get_autocommit(db)) {
      return fail(ran);
    }
    // Made, or refused for good (logged): either way it is over.
    made->second.now = write->number;
  }
  for (const auto& [run, made] : runs) {
    // A run whose writes were all skipped has nothing new to note. The notes go in before the
    // COMMIT, so that they and the writes they cover are saved or undone together.
    if (made.now > made.before) {
      const int noted = NoteMade(db, run, made.now);
      if (noted != SQLITE_OK) {
        return fail(noted);
      }
    }
  }
  *result = ExecuteHistorySql(db, "COMMIT;");
  // A COMMIT that finds the database busy leaves the transaction open, so this too goes through
  // the rollback and the rewind.
  if (*result != SQLITE_OK) {
    return fail(*result);
  }
  Forget(pending_taken);
  return Transaction::kMade;
}

// The result points into |*kept_write| or |pending_|: it holds until the next call overwrites the
// former or Forget erases from the latter.
const QueuedWrite* HistoryWriteQueue::TakeNext(size_t* pending_taken,
                                               QueuedWrite* kept_write) {
  if (kept_ && kept_->Next(kept_write)) {
    return kept_write;
  }
  if (*pending_taken < pending_.size()) {
    return &pending_[(*pending_taken)++];
  }
  return nullptr;
}

void HistoryWriteQueue::Forget(size_t pending_taken) {
  // Kept writes need no erasing, as the reader has already moved past them. Of |pending_|, the
  // first |pending_taken| are the ones TakeNext handed out.
  pending_.erase(pending_.begin(), pending_.begin() + pending_taken);
  if (kept_ && kept_->left() == 0) {
    LOG(INFO) << "PENNYLOOM-STORAGE: The " << kept_->count()
              << " writes kept at the last quit are made now";
    kept_.reset();
  }
}

// static
bool HistoryWriteQueue::ForgetMadeWrites(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  bool noted = false;
  // The table is looked up first because a DELETE from a missing one would fail and be logged,
  // though there would be nothing to forget.
  if (sqlite3_prepare_v2(db, kHasMadeWrites, -1, &statement, nullptr) ==
      SQLITE_OK) {
    noted = sqlite3_step(statement) == SQLITE_ROW;
  }
  sqlite3_finalize(statement);
  return !noted || ExecuteHistorySql(db, kForgetMadeWrites) == SQLITE_OK;
}

// static
int HistoryWriteQueue::NoteMadeWrites(sqlite3* db,
                                      const std::string& run,
                                      int64_t last_number) {
  int64_t noted = 0;
  int result = ExecuteHistorySql(db, kCreateMadeWrites);
  if (result == SQLITE_OK) {
    result = ReadLastMade(db, run, &noted);
  }
  // A note is raised but not lowered: with 40 noted, a |last_number| of 25 changes nothing.
  if (result == SQLITE_OK && last_number > noted) {
    result = NoteMade(db, run, last_number);
  }
  return result;
}

void HistoryWriteQueue::Push(HistoryWrite write) {
  // Kept writes don't count towards this bound, so size() can exceed it.
  if (pending_.size() >= kMaxQueuedWrites) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: History.db has stayed locked; "
                    "dropping the oldest waiting write";
    pending_.pop_front();
  }
  // Numbers start at 1, above the 0 that stands for a run with no note. A dropped write leaves a
  // gap, which does no harm because numbers are only compared by order.
  pending_.push_back({std::move(write), run_, next_number_++});
}

}  // namespace client
