#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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

// Whether |result| says the database file is damaged: SQLite found a page
// it can't read, or the file is no database.
bool IsDamage(int result);

// Failures that go away by themselves: a lock, a full disk.
bool IsPassingFailure(int result);

// Whether a write that ended with |result| is kept and made again later:
// once the failure has passed, or in the database that replaces a damaged
// one.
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
// the disk full or the file damaged, and runs them later in the order they
// were made. While one waits, the later ones wait behind it, so that a title
// update stays behind the visit it names. The writes an earlier run kept at
// quit go first, read from their file one at a time as they are made.
// Bounded: past |kMaxQueuedWrites| of this run's own the oldest is dropped,
// logged.
class HistoryWriteQueue {
 public:
  static constexpr size_t kMaxQueuedWrites = 10000;
  // Waiting writes are made at most this many to a transaction: a
  // transaction of its own each made thousands of them take half a minute.
  static constexpr size_t kWritesPerTransaction = 250;

  using Clock = std::chrono::steady_clock;
  enum class Outcome { kDone, kQueued, kFailed };
  // Told, with SQLite's result, when a write finds the database damaged;
  // the write and those behind it stay queued.
  using DamageCallback = std::function<void(int result)>;

  explicit HistoryWriteQueue(DamageCallback on_damage = {});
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
  // The kept writes are made again from the first: the database they went
  // to was found damaged and replaced.
  void RestartKept();

  // Runs the waiting writes in order, until one finds the lock still held,
  // the disk still full or the file damaged: false then, and nothing of that
  // transaction is kept. A write that fails otherwise is dropped (it logged
  // why). Stops, true, once |max_writes| are made or at the first commit
  // after |deadline|.
  bool RunQueued(sqlite3* db,
                 size_t max_writes = std::numeric_limits<size_t>::max(),
                 Clock::time_point deadline = Clock::time_point::max());

  // Forgets which writes were made: once no kept copy of them is left on
  // disk. False when the database refused (nothing is lost: the notes are
  // forgotten later).
  static bool ForgetMadeWrites(sqlite3* db);

  // Notes that the writes of |run| up to |last_number| are made, as a
  // database set aside as damaged had noted: they are not made again over
  // the rows carried over from it. SQLite's result.
  static int NoteMadeWrites(sqlite3* db,
                            const std::string& run,
                            int64_t last_number);

  // Forgets every waiting write (at quit, once they are kept on disk).
  void Clear();

  // The kept writes not made yet, or null; then this run's own.
  const kept_writes_file::Reader* kept() const { return kept_.get(); }
  const std::deque<QueuedWrite>& pending() const { return pending_; }
  size_t size() const;
  bool empty() const { return size() == 0; }

 private:
  enum class Transaction { kMade, kRetryLater, kLost };

  // Makes up to |limit| waiting writes in one transaction, ending it with
  // the first write after |deadline|; |*taken| says how many it went through
  // (made, found made, or refused for good). kLost: a write's failure ended
  // the transaction (SQLite rolls some back whole); nothing of it is kept.
  Transaction RunTransaction(sqlite3* db,
                             size_t limit,
                             Clock::time_point deadline,
                             size_t* taken,
                             int* result);
  // |result| is SQLite's answer to a write; damage is told.
  void NoteResult(int result);
  // The next waiting write: read into |*kept_write| from the kept file while
  // it has any, then the |*pending_taken|th of this run's own (counted on).
  // Null when none is left.
  const QueuedWrite* TakeNext(size_t* pending_taken, QueuedWrite* kept_write);
  // Drops the writes a transaction went through.
  void Forget(size_t pending_taken);
  void Push(HistoryWrite write);

  // This run's name: random, so that no two runs share one.
  const std::string run_;
  const DamageCallback on_damage_;
  int64_t next_number_ = 1;
  std::unique_ptr<kept_writes_file::Reader> kept_;
  std::deque<QueuedWrite> pending_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_WRITE_QUEUE_H_
