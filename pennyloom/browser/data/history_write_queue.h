#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "pennyloom/browser/data/history_writes.h"

struct sqlite3;

namespace client {

namespace kept_writes_file {
class Reader;
}

// Whether |result| says another connection holds the lock: a failure that
// goes away when the other connection finishes.
bool IsTransientLock(int result);

// Whether |result| says the disk (or the file system's quota) is full: a
// failure that goes away when room is made.
bool IsDiskFull(int result);

// Whether a write that ended with |result| is kept and made again later.
bool IsWorthRetrying(int result);

// Runs |sql| (statements without values) and returns SQLite's result; logs
// failures other than the ones the queue deals with.
int ExecuteHistorySql(sqlite3* db, const char* sql);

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
// visit it names. The writes an earlier run kept at quit go first, read from
// their file one at a time as they are made. Bounded: past |kMaxQueuedWrites|
// of this run's own the oldest is dropped, logged.
class HistoryWriteQueue {
 public:
  static constexpr size_t kMaxQueuedWrites = 10000;
  // Waiting writes are made this many to a transaction: a transaction of its
  // own each made thousands of them take half a minute. A transaction of
  // them takes the UI thread for some tens of milliseconds.
  static constexpr size_t kWritesPerTransaction = 250;

  enum class Outcome { kDone, kQueued, kFailed };

  HistoryWriteQueue();
  ~HistoryWriteQueue();

  // Runs |write| now unless writes are waiting; queues it when it is behind
  // them or finds the database locked or the disk full.
  Outcome RunOrQueue(sqlite3* db, HistoryWrite write);

  // Queues |write| behind the others without trying it (the database can't
  // take writes yet).
  void Queue(HistoryWrite write);

  // Puts the writes an earlier run kept at quit, read from |kept| as they
  // are made, ahead of the waiting ones.
  void PutKeptFirst(std::unique_ptr<kept_writes_file::Reader> kept);

  // Runs up to |max_writes| of the waiting writes, in order, until one finds
  // the lock still held or the disk still full: false then, and nothing of
  // that transaction is kept. A write that fails otherwise is dropped (it
  // logged why).
  bool RunQueued(sqlite3* db,
                 size_t max_writes = std::numeric_limits<size_t>::max());

  // Forgets which writes were made: once no kept copy of them is left on
  // disk. False when the database refused (nothing is lost: the notes are
  // forgotten later).
  static bool ForgetMadeWrites(sqlite3* db);

  // Forgets every waiting write (at quit, once they are kept on disk).
  void Clear();

  // The kept writes not made yet, or null; then this run's own.
  const kept_writes_file::Reader* kept() const { return kept_.get(); }
  const std::deque<QueuedWrite>& pending() const { return pending_; }
  size_t size() const;
  bool empty() const { return size() == 0; }

 private:
  enum class Transaction { kMade, kRetryLater, kLost };

  // Makes up to |limit| waiting writes in one transaction; |*taken| says
  // how many it went through (made, found made, or refused for good).
  // kLost: a write's failure ended the transaction (SQLite rolls some back
  // whole); nothing of it is kept.
  Transaction RunTransaction(sqlite3* db,
                             size_t limit,
                             size_t* taken,
                             int* result);
  // The next waiting write: read into |*kept_write| from the kept file while
  // it has any, then the |*pending_taken|th of this run's own (counted on).
  // Null when none is left.
  const QueuedWrite* TakeNext(size_t* pending_taken, QueuedWrite* kept_write);
  // Drops the writes a transaction went through.
  void Forget(size_t pending_taken);
  void Push(HistoryWrite write);

  // This run's name: random, so that no two runs share one.
  const std::string run_;
  int64_t next_number_ = 1;
  std::unique_ptr<kept_writes_file::Reader> kept_;
  std::deque<QueuedWrite> pending_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
