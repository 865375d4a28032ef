#include "pennyloom/browser/data/history_write_queue.h"

#include <sqlite3.h>

#include <utility>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/data_notices.h"

namespace client {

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

HistoryWrite MakeStatementWrite(const char* sql,
                                std::vector<BoundValue> values,
                                const char* prepare_error,
                                const char* step_error) {
  return [sql, values = std::move(values), prepare_error,
          step_error](sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (result != SQLITE_OK) {
      if (prepare_error && !IsWorthRetrying(result)) {
        LOG(ERROR) << prepare_error << ": " << sqlite3_errmsg(db);
      }
      sqlite3_finalize(statement);
      return result;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      if (const auto* number = std::get_if<int64_t>(&values[i])) {
        sqlite3_bind_int64(statement, index, *number);
      } else {
        const std::string& text = std::get<std::string>(values[i]);
        sqlite3_bind_text(statement, index, text.data(),
                          static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    result = sqlite3_step(statement);
    if (result != SQLITE_DONE && step_error && !IsWorthRetrying(result)) {
      LOG(ERROR) << step_error << ": " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return result;
  };
}

HistoryWriteQueue::Outcome HistoryWriteQueue::RunOrQueue(sqlite3* db,
                                                         HistoryWrite write) {
  if (!pending_.empty()) {
    Push(std::move(write));
    return Outcome::kQueued;
  }
  const int result = write(db);
  if (result == SQLITE_DONE || result == SQLITE_OK) {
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

bool HistoryWriteQueue::RunQueued(sqlite3* db) {
  while (!pending_.empty()) {
    const int result = pending_.front()(db);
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

void HistoryWriteQueue::Push(HistoryWrite write) {
  if (pending_.size() >= kMaxQueuedWrites) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: History.db has stayed locked; "
                    "dropping the oldest waiting write";
    pending_.pop_front();
  }
  pending_.push_back(std::move(write));
}

}  // namespace client
