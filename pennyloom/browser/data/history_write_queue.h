#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace client {

// One write to the history database: runs its statements on |db| and returns
// SQLite's result code (SQLITE_DONE or SQLITE_OK once it is done). It logs its
// own failures, except a lock held by another connection or a full disk,
// which the queue handles (the user is told once that saves fail).
using HistoryWrite = std::function<int(sqlite3* db)>;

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

// A write of one statement. |prepare_error| and |step_error| prefix the logged
// failures; null keeps that failure silent.
HistoryWrite MakeStatementWrite(const char* sql,
                                std::vector<BoundValue> values,
                                const char* prepare_error,
                                const char* step_error);

// Keeps the writes that found the history database locked by another program,
// or the disk full, and runs them later in the order they were made. While one
// waits, the later ones wait behind it, so that a title update stays behind the
// visit it names. Bounded: past |kMaxQueuedWrites| the oldest is dropped,
// logged.
class HistoryWriteQueue {
 public:
  static constexpr size_t kMaxQueuedWrites = 10000;

  enum class Outcome { kDone, kQueued, kFailed };

  // Runs |write| now unless writes are waiting; queues it when it is behind
  // them or finds the database locked or the disk full.
  Outcome RunOrQueue(sqlite3* db, HistoryWrite write);

  // Runs the waiting writes in order until one finds the lock still held or
  // the disk still full.
  // A write that fails otherwise is dropped (it logged why). True when none
  // is left.
  bool RunQueued(sqlite3* db);

  size_t size() const { return pending_.size(); }
  bool empty() const { return pending_.empty(); }

 private:
  void Push(HistoryWrite write);

  std::deque<HistoryWrite> pending_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
