#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_DB_LOG_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_DB_LOG_H_

#include <cstdint>
#include <string>

// History.db's write-ahead log ("History.db-wal") as SQLite will read it
// when the database opens. SQLite replays the log's frames up to the first
// one whose checksum or salts don't match, and silently drops the rest: a
// log damaged after a crash loses every change written after the damage.
// Reading the log first tells whether opening will drop changes, so that
// the log can be copied aside (and the user told) before SQLite writes over
// it.
namespace client::history_db_log {

struct Reading {
  // Whether the file is a log with a readable header.
  bool has_header = false;
  // The database's page size from the header (0 without one).
  uint32_t page_size = 0;
  // Transactions SQLite replays from the log.
  int64_t commits = 0;
  // Transactions of this log past the point where SQLite stops reading:
  // changes that were saved and that opening drops.
  int64_t lost_commits = 0;
  // Whether opening drops anything that was written after the point where
  // SQLite stops (lost_commits, or frames of this log it can't place).
  bool drops_changes = false;
};

// Reads the log at |path| (a regular file, never followed through a link),
// each byte once. A missing or empty log drops nothing.
Reading Read(const std::string& path);

}  // namespace client::history_db_log

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_DB_LOG_H_
