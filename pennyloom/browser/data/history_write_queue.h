#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace client {

// Whether |result| says another connection holds the lock: a failure that
// goes away when the other connection finishes.
bool IsTransientLock(int result);

// Whether |result| says the disk (or the file system's quota) is full: a
// failure that goes away when room is made.
bool IsDiskFull(int result);

// Whether a write that ended with |result| is kept and made again later.
bool IsWorthRetrying(int result);

// A value bound to a statement when the write is made (the time of a visit
// is the time it was made, not the time it reached the database).
using BoundValue = std::variant<int64_t, std::string>;

// One SQL statement and the values bound to its parameters, in order.
struct HistoryStatement {
  std::string sql;
  std::vector<BoundValue> values;
};

// One write to the history database: its statements, made in order, all of
// them or none. A write is data, not code, so that one still waiting when the
// browser quits can be kept on disk and made at the next start.
struct HistoryWrite {
  std::vector<HistoryStatement> statements;
  // Prefixes of the logged failures; null keeps that failure silent. A lock
  // held by another connection or a full disk is never logged here: the
  // queue deals with those (the user is told once that saves fail).
  const char* prepare_error = nullptr;
  const char* step_error = nullptr;
};

// Makes |write| on |db|: SQLITE_DONE when it is made, else SQLite's result,
// with nothing of it changed.
int RunHistoryWrite(sqlite3* db, const HistoryWrite& write);

// A write of one statement.
HistoryWrite MakeStatementWrite(const char* sql,
                                std::vector<BoundValue> values,
                                const char* prepare_error,
                                const char* step_error);

// A write that waits, named by the run (one start of the browser) that
// queued it and its number in that run's order (1, 2, ...). A write kept
// over a quit is made at most once, however often starts find it: the
// database notes, in the write's own transaction, the last number of each
// run made.
struct QueuedWrite {
  HistoryWrite write;
  std::string run;
  int64_t number = 0;
};

// Keeps the writes that found the history database locked by another program,
// or the disk full, and runs them later in the order they were made. While one
// waits, the later ones wait behind it, so that a title update stays behind the
// visit it names. Bounded: past |kMaxQueuedWrites| the oldest is dropped,
// logged.
class HistoryWriteQueue {
 public:
  static constexpr size_t kMaxQueuedWrites = 10000;

  enum class Outcome { kDone, kQueued, kFailed };

  HistoryWriteQueue();

  // Runs |write| now unless writes are waiting; queues it when it is behind
  // them or finds the database locked or the disk full.
  Outcome RunOrQueue(sqlite3* db, HistoryWrite write);

  // Queues |write| behind the others without trying it (the database can't
  // take writes yet).
  void Queue(HistoryWrite write);

  // Puts |kept| (writes an earlier run kept at quit) ahead of the waiting
  // ones, in their order.
  void PutKeptFirst(std::vector<QueuedWrite> kept);

  // Runs the waiting writes in order until one finds the lock still held or
  // the disk still full.
  // A write that fails otherwise is dropped (it logged why). True when none
  // is left.
  bool RunQueued(sqlite3* db);

  // Forgets which writes were made: once no kept copy of them is left on
  // disk. False when the database refused (nothing is lost: the notes are
  // forgotten later).
  static bool ForgetMadeWrites(sqlite3* db);

  // Forgets every waiting write (at quit, once they are kept on disk).
  void Clear() { pending_.clear(); }

  const std::deque<QueuedWrite>& pending() const { return pending_; }
  size_t size() const { return pending_.size(); }
  bool empty() const { return pending_.empty(); }

 private:
  void Push(HistoryWrite write);

  // This run's name: random, so that no two runs share one.
  const std::string run_;
  int64_t next_number_ = 1;
  std::deque<QueuedWrite> pending_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
