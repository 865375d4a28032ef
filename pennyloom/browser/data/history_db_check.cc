/*
 * Runs SQLite's quick check over a read-only connection and sorts the result into sound, damaged
 * or unknown. CheckNow does this on the calling thread. Start posts the same work to a file
 * thread, and the outcome then returns to the UI thread through TellDone. Both sides of a posted
 * check share one State, through which Cancel stops the reading and waits for the connection to
 * close.
 */
#include "pennyloom/browser/data/history_db_check.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "pennyloom/browser/data/history_write_queue.h"

namespace client {

namespace {

using Outcome = HistoryDbCheck::Outcome;

// A write of the browser's own connection may hold the file for a moment.
constexpr int kBusyTimeoutMs = 1000;
// A cancelled check ends within milliseconds; past this the caller goes on.
constexpr auto kCancelWait = std::chrono::seconds(2);
constexpr size_t kLoggedProblemLength = 120;

// Sound needs both an "ok" row and a statement that ran to SQLITE_DONE, so a check cut short is
// not reported as sound. A finding outweighs the final result code: one problem row followed by an
// interrupt still gives kDamaged.
Outcome ReadQuickCheck(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  int result =
      sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &statement, nullptr);
  bool sound = false;
  std::string problem;
  while (result == SQLITE_OK &&
         (result = sqlite3_step(statement)) == SQLITE_ROW) {
    const char* text =
        reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    if (text && strcmp(text, "ok") == 0) {
      sound = true;
    } else if (problem.empty() && text) {
      // The first of SQLite's findings is enough for the log.
      problem = std::string(text).substr(0, kLoggedProblemLength);
    }
    // The loop goes on only from SQLITE_OK, so SQLITE_ROW is reset here; the code that ended the
    // loop stays in |result| for the tests below.
    result = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  if (!problem.empty() || IsDamage(result)) {
    // SQLite's words name pages and tables, never what they hold.
    LOG(WARNING) << "PENNYLOOM-STORAGE: History.db's quick check found damage: "
                 << (problem.empty() ? sqlite3_errstr(result) : problem);
    return Outcome::kDamaged;
  }
  if (result != SQLITE_DONE || !sound) {
    LOG(WARNING) << "PENNYLOOM-STORAGE: History.db could not be checked: "
                 << sqlite3_errstr(result);
    return Outcome::kUnknown;
  }
  return Outcome::kSound;
}

// Lets a cancelled check stop between the statement's steps; the reading of
// pages inside one step is ended by sqlite3_interrupt.
int StopWhenCancelled(void* cancelled) {
  return static_cast<std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

}  // namespace

// Held by shared_ptr in both the owner and the posted task, so a task that outlasts Cancel's wait
// still has valid memory. |mutex| guards |db| and |running|; |cancelled| is atomic because the
// progress handler reads it without the lock.
struct HistoryDbCheck::State {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable ended;
  // The check's connection while it reads, for Cancel to interrupt.
  sqlite3* db = nullptr;
  bool running = false;
};

HistoryDbCheck::HistoryDbCheck() = default;

HistoryDbCheck::~HistoryDbCheck() {
  Cancel();
}

bool HistoryDbCheck::Start(const std::string& path, Done done) {
  Cancel();
  auto state = std::make_shared<State>();
  state->running = true;
  if (!CefPostTask(TID_FILE_USER_VISIBLE,
                   base::BindOnce(&HistoryDbCheck::CheckOnFileThread, state,
                                  path, std::move(done)))) {
    return false;
  }
  // Kept only once the task is posted: with a State whose task never runs, |running| would stay
  // true and Cancel would wait its full time.
  state_ = std::move(state);
  return true;
}

void HistoryDbCheck::Cancel() {
  if (!state_) {
    return;
  }
  std::shared_ptr<State> state = std::move(state_);
  // Set before the lock is taken: either OpenAndCheck sees the flag when it stores its connection,
  // or the connection is already there to interrupt.
  state->cancelled = true;
  std::unique_lock<std::mutex> lock(state->mutex);
  if (state->db) {
    sqlite3_interrupt(state->db);
  }
  // The wait releases the mutex, which the file thread needs to clear |db| and |running|. A check
  // that has already ended passes at once.
  if (!state->ended.wait_for(lock, kCancelWait,
                             [&state] { return !state->running; })) {
    LOG(WARNING) << "PENNYLOOM-STORAGE: History.db's check did not end in time";
  }
}

// static
HistoryDbCheck::Outcome HistoryDbCheck::CheckNow(const std::string& path) {
  return OpenAndCheck(path, nullptr);
}

// static
HistoryDbCheck::Outcome HistoryDbCheck::OpenAndCheck(const std::string& path,
                                                     State* state) {
  sqlite3* db = nullptr;
  Outcome outcome = Outcome::kUnknown;
  const int opened = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (opened != SQLITE_OK) {
    LOG(WARNING) << "PENNYLOOM-STORAGE: History.db could not be opened to be "
                    "checked: "
                 << sqlite3_errstr(opened);
    outcome = IsDamage(opened) ? Outcome::kDamaged : Outcome::kUnknown;
  } else {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    bool cancelled = false;
    if (state) {
      // SQLite calls the handler about every 1000 virtual machine instructions; a nonzero return
      // ends the step with SQLITE_INTERRUPT.
      sqlite3_progress_handler(db, 1000, &StopWhenCancelled, &state->cancelled);
      std::lock_guard<std::mutex> lock(state->mutex);
      cancelled = state->cancelled;
      state->db = db;
    }
    if (!cancelled) {
      outcome = ReadQuickCheck(db);
    }
    if (state) {
      std::lock_guard<std::mutex> lock(state->mutex);
      // Cleared under the lock before the close below, so Cancel can't interrupt a closed
      // connection.
      state->db = nullptr;
    }
  }
  // A failed open can still leave a handle to release, and closing null does nothing.
  sqlite3_close(db);
  return outcome;
}

// static
void HistoryDbCheck::CheckOnFileThread(std::shared_ptr<State> state,
                                       const std::string& path,
                                       Done done) {
  const Outcome outcome = OpenAndCheck(path, state.get());
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    // OpenAndCheck has closed the connection by now, so a caller woken in Cancel finds the file
    // released.
    state->running = false;
  }
  state->ended.notify_all();
  if (!state->cancelled) {
    CefPostTask(TID_UI, base::BindOnce(&HistoryDbCheck::TellDone, state,
                                       std::move(done), outcome));
  }
}

// static
void HistoryDbCheck::TellDone(std::shared_ptr<State> state,
                              Done done,
                              Outcome outcome) {
  // Cancelled on this thread after the outcome was posted: not told.
  if (!state->cancelled) {
    done(outcome);
  }
}

}  // namespace client
