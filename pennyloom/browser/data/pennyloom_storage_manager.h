#ifndef PENNYLOOM_BROWSER_DATA_PENNYLOOM_STORAGE_MANAGER_H_
#define PENNYLOOM_BROWSER_DATA_PENNYLOOM_STORAGE_MANAGER_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pennyloom/browser/data/history_db_aside.h"
#include "pennyloom/browser/data/history_db_check.h"
#include "pennyloom/browser/data/history_log_checkpoints.h"
#include "pennyloom/browser/data/history_write_queue.h"
#include "pennyloom/browser/data/history_writes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace client {

// Owns the process's one SQLite connection, to a profile's "History.db", and
// creates and migrates its schema. Other managers borrow the connection.
// Used on the UI thread only.
class PennyloomStorageManager {
 public:
  static PennyloomStorageManager* GetInstance();

  PennyloomStorageManager(const PennyloomStorageManager&) = delete;
  PennyloomStorageManager& operator=(const PennyloomStorageManager&) = delete;

  // Closes any connection, then opens and prepares the profile's database.
  bool InitializeForProfile(const std::string& profile_name);

  // The current connection, or null. Callers borrow it and must not close it.
  sqlite3* GetHistoryDb() const { return history_db_; }

  // HOME + "/Library/Application Support/Pennyloom", or empty without HOME.
  static std::string GetAppSupportDir();

  // The folder of the stored profile; empty without profile name or HOME.
  std::string GetProfileDataDir() const;

  // Makes sure |path| exists as a private directory (0700), creating
  // missing parents.
  bool EnsureProfileDirExists(const std::string& path);

  // Closes the connection, if any, and forgets the profile name.
  void Close();

  // At quit (Ctrl+Q, the last window closed, a logout's SIGTERM): waits a
  // short, bounded time for the writes still waiting, keeps the rest beside
  // History.db for the next start to make, and closes the database, which
  // then leaves no log file behind. The next InitializeForProfile is a new
  // start: it reads the kept writes again.
  void CloseForQuit();

  // Runs |sql| without a row callback; logs and returns false on an error.
  bool Execute(sqlite3* db, const std::string& sql);

  // Creates and migrates the schema on the stored connection.
  bool InitializeHistoryDb();

  // Whether the open database keeps a trigram search index for |table|
  // ("visits" or "omnibar_inputs"), which text searches use as a pre-filter.
  bool HasSearchIndex(const std::string& table) const {
    return search_indexes_.count(table) != 0;
  }

  // Whether text of one or two characters can be searched in |table| without
  // reading every row: the trigram index, a list of its trigrams and indexes
  // on the columns' last characters.
  bool HasShortTextIndex(const std::string& table) const {
    return short_text_indexes_.count(table) != 0;
  }

  // The largest amount (ms) by which a visit is older than the newest visit
  // stored before it: 0 while visit times only grow. -1 when unknown.
  int64_t GetVisitsTimeBackstep() const;

  // Deletes every visit, and their search index entries. False (and nothing
  // deleted) when no database is open or SQLite refuses.
  bool ClearVisits();
  // The statements that clear the visits of the open database, with its
  // search index when it keeps one.
  std::vector<std::string> ClearVisitsStatements() const;

  // Runs |write| on the open database. A write that still finds the database
  // locked by another connection after the busy timeout, or that comes while
  // earlier writes wait, is kept and retried in order until it goes through:
  // true then too. False without a database or on any other failure, and
  // for a write that is not whole (IsWholeHistoryWrite).
  bool Write(HistoryWrite write);

  // Runs a slice of the waiting writes now (the rest follow in later
  // tasks); true when none is left waiting.
  bool RetryQueuedWrites();
  // A window's page has loaded: the start's own work is over, and the writes
  // kept at the last quit are made now, a slice a task.
  void OnWindowPageLoaded();
  size_t QueuedWriteCount() const { return write_queue_.size(); }
  // This run's waiting writes, in order.
  const std::deque<QueuedWrite>& QueuedWrites() const {
    return write_queue_.pending();
  }
  // The largest id of a visit the writes kept at the last quit add, while
  // any of them waits; 0 for none.
  int64_t LargestKeptVisitId() const;

  // Where the writes still waiting are kept for the next start, and the room
  // kept free for that file on a full disk: beside the open History.db.
  std::string GetKeptWritesPath() const;
  std::string GetRoomReservePath() const;

  // A statement for |sql| prepared once for the open connection and kept
  // until it closes, reset and without bindings; null without a database,
  // when SQLite refuses |sql| or while the kept one is being stepped.
  // Searches run on every omnibar keystroke: preparing costs more than
  // running many of them. Borrow it through ScopedSqliteStatement.
  sqlite3_stmt* TakeCachedStatement(const std::string& sql);

  // Whether |table| has a column named exactly |column| (case-sensitive).
  bool ColumnExists(sqlite3* db,
                    const std::string& table,
                    const std::string& column);

  // A statement on |db| ended with |result|. One that finds History.db
  // damaged has the file set aside with the notice and a new one started in
  // its place, outside any statement (see ReplaceIfDamaged); writes wait
  // for that, and are made in the new one.
  void OnStatementResult(sqlite3* db, int result);
  // Replaces a database found damaged now, unless a statement is held (it
  // is then replaced after the task): a new file, the old one set aside
  // with the notice; the waiting writes (the kept ones from the first) are
  // made in the new one.
  void ReplaceIfDamaged();
  // A statement is held (ScopedSqliteStatement) or let go: the connection
  // is not replaced under one.
  void OnStatementHeld() { ++held_statements_; }
  void OnStatementLetGo() { --held_statements_; }

 private:
  PennyloomStorageManager() = default;

  // Opens |db_path| (0600) and prepares its schema. SQLITE_OK, or the
  // result of the step that failed; the connection stays open when only the
  // schema failed.
  int OpenHistoryDb(const std::string& db_path);
  // Opens |db_path|; a damaged database, or one whose tables are not
  // History.db's, is set aside (and the user told) and a new one started;
  // so is what stands in its place and is no database (see
  // history_db_aside::FindNoDatabase).
  // One that finds the disk full or the database locked stays open, its
  // tables made later. False when none could be opened and set up.
  bool OpenOrReplaceHistoryDb(const std::string& db_path);
  // Takes the result of OpenHistoryDb: true when the database is ready, or
  // open and waiting for room or a lock to make its tables.
  bool AcceptOpened(int error);
  // Sets the database at |db_path_|, found damaged (|error|) or no database
  // (|why|), aside with its log, opens a new one there, carries over what
  // still reads of the old one and tells the user. False when none could be
  // opened.
  bool StartAfresh(history_db_aside::Why why, int error);
  // Rows added in bulk go in without the triggers that index them row by
  // row; resuming makes the search indexes and the visits' time step whole
  // again from the tables (as the next open would, when a run ends first).
  void PauseRowTriggers();
  void ResumeRowTriggers();
  // Checks the database just opened, unless this run checked it already or
  // it is new (|had_data| false); writes wait for the outcome.
  void CheckOpenedDatabase(bool had_data);
  void OnQuickCheckDone(int64_t generation, HistoryDbCheck::Outcome outcome);
  // Damage was found (|result| says how): the database is replaced soon.
  void OnDamageFound(int result);
  void ReplaceDamagedLater();
  // The database could not be replaced: what waits is kept on disk, and
  // the user told that history is not kept.
  void StopKeepingHistory();
  // Whether the waiting writes may be made now: the tables are there, the
  // check passed and no damage waits to be dealt with.
  bool WritesAllowed() const;
  // Renames what is no regular file where the database's journals go (a
  // symbolic link, a FIFO, a folder), so that SQLite makes files of its own
  // there.
  static void MoveForeignFilesAside(const std::string& db_path);
  void CloseHistoryDb();

  // Makes the tables an open left undone for want of room or for a lock;
  // true once they are there.
  bool FinishSchema();
  // Runs the waiting writes until |deadline|, once the tables are there and
  // writes are allowed; false when one had to stay for a failure.
  bool RunQueuedNow(std::chrono::steady_clock::time_point deadline);
  // A write was queued: retry later, and keep the queue on disk.
  void OnWritesWaiting();
  // No write waits: the kept file and the notes of what was made go.
  void OnQueueEmptied();
  // Flushes the database's log to the disk; false when it could not be.
  bool SyncLog();

  // Puts the writes an earlier run kept at quit ahead of the queue, read
  // from their file as they are made; true when there were any. A damaged
  // file (a kind or field of write the browser doesn't make included) is set
  // aside, and the user told.
  bool LoadKeptWrites();
  // Writes the waiting writes to the kept file (with the reserved room when
  // the disk is full); false, and the user told, when they can't be kept.
  bool SaveKeptWrites();
  void ScheduleKeptWritesSave();
  void SaveKeptWritesLater();
  // Posts |task| to the UI thread, |delay_ms| later, unless one is waiting
  // already (|*scheduled|, which the task clears as it runs).
  void PostOnceLater(bool* scheduled,
                     void (PennyloomStorageManager::*task)(),
                     int64_t delay_ms);
  // Makes the reserved room when it is missing and there is room for it.
  void EnsureRoomReserve();
  ~PennyloomStorageManager() = default;

  // Creates a search index and its triggers, indexing existing rows the
  // first time. False when this SQLite has no FTS5 trigram support.
  bool InitializeSearchIndex(sqlite3* db,
                             const std::string& table,
                             const std::string& index,
                             const std::string& create_sql,
                             const std::string& triggers_sql);
  bool TableExists(sqlite3* db, const std::string& table);
  bool TriggerExists(sqlite3* db, const std::string& trigger);
  // Retries the waiting writes a little later, without waiting for the lock
  // then; again until none is left.
  void ScheduleWriteRetry();
  // Makes a slice of the waiting writes, and posts itself again at once
  // while they go through.
  void RetryQueuedWritesLater();
  // Makes every waiting write now (there is no task loop to post to).
  void RetryQueuedWritesNow();
  // The waiting writes are made from the next task on, or now when there is
  // no task loop.
  void RetryQueuedWritesSoon();
  // RunQueuedNow, failing at once when another program holds the lock.
  bool RunQueuedWithoutWaiting(std::chrono::steady_clock::time_point deadline);

  std::string profile_name_;
  sqlite3* history_db_ = nullptr;
  // The open database's path, kept when it is closed for a reopen.
  std::string db_path_;
  // Whether the open database has its tables (see FinishSchema).
  bool schema_ready_ = false;
  // The connection's own "PRAGMA synchronous" level.
  int synchronous_level_ = 2;
  // Whether the quick check of the open database passed (or it is new, or
  // could not be checked); the path checked in this run, whose later opens
  // are not checked again.
  bool checked_ = true;
  std::string checked_path_;
  HistoryDbCheck check_;
  // Damage found and not yet dealt with, and how SQLite said it.
  bool damage_found_ = false;
  int damage_result_ = 0;
  bool replace_scheduled_ = false;
  // How often a damaged database was replaced: in all (a check's outcome
  // for an earlier database is dropped), and in this run.
  int64_t generation_ = 0;
  int64_t fresh_starts_ = 0;
  int held_statements_ = 0;
  std::set<std::string> search_indexes_;
  std::set<std::string> short_text_indexes_;
  // Whether the visits' time step is kept by its trigger (see
  // GetVisitsTimeBackstep).
  bool visits_time_step_kept_ = false;
  HistoryWriteQueue write_queue_{[this](int result) { OnDamageFound(result); }};
  // Off the UI thread: folding the log in waits for the disk.
  HistoryLogCheckpoints log_checkpoints_;
  bool write_retry_scheduled_ = false;
  // Until when the writes kept at the last quit wait for the start's own
  // work (see OnWindowPageLoaded).
  std::chrono::steady_clock::time_point kept_writes_due_;
  // The kept file read in this run: read once, however often the database
  // is opened again.
  std::string kept_writes_read_from_;
  // The newest of this run's writes the kept file holds, so that an
  // unchanged queue is not written again.
  std::string kept_newest_run_;
  int64_t kept_newest_number_ = 0;
  bool kept_writes_save_scheduled_ = false;
  // Whether the queue was used since it was last found empty: its files and
  // notes are then cleared.
  bool queue_cleanup_due_ = false;
  // Kept statements by their SQL text; finalised before the connection
  // closes.
  std::map<std::string, sqlite3_stmt*> cached_statements_;
};

// Finalises a prepared statement when it goes out of scope, so every path
// out of a query releases it.
class ScopedSqliteStatement {
 public:
  ScopedSqliteStatement() = default;
  ~ScopedSqliteStatement();

  ScopedSqliteStatement(const ScopedSqliteStatement&) = delete;
  ScopedSqliteStatement& operator=(const ScopedSqliteStatement&) = delete;

  // Prepares |sql| on |db|; false when SQLite refuses it.
  bool Prepare(sqlite3* db, const char* sql);

  // As Prepare, and on failure logs |error_prefix| with SQLite's message.
  bool PrepareOrLog(sqlite3* db, const char* sql, const char* error_prefix);

  // Borrows the history database's kept statement for |sql| (see
  // PennyloomStorageManager::TakeCachedStatement), or prepares one of its
  // own when that is busy. On failure logs |error_prefix| with SQLite's
  // message. A borrowed statement is reset, not finalised, when this ends.
  bool PrepareCachedOrLog(const std::string& sql, const char* error_prefix);

  // Steps once; true while a result row is ready to read.
  bool StepRow();

  // Runs the statement to its end; on failure logs |error_prefix| with
  // SQLite's message and returns false.
  bool StepDoneOrLog(const char* error_prefix);

  // Parameter indexes start at 1, as in SQLite.
  void BindText(int index, const std::string& value);
  void BindInt(int index, int value);
  void BindInt64(int index, int64_t value);

  // Column readers; a NULL text column reads as the empty string.
  std::string ColumnText(int column) const;
  int64_t ColumnInt64(int column) const;

  // Finalises now (or hands a borrowed statement back); used before running
  // a follow-up statement.
  void Reset();

  sqlite3_stmt* get() const { return statement_; }

 private:
  // Steps once and returns SQLite's result, which the storage manager looks
  // at for damage.
  int Step();

  sqlite3_stmt* statement_ = nullptr;
  bool borrowed_ = false;
};

// Steps |statement| through all its rows, turning each into a Row with
// |read_row|.
template <typename Row, typename ReadRow>
std::vector<Row> ReadAllRows(ScopedSqliteStatement& statement,
                             ReadRow read_row) {
  std::vector<Row> rows;
  while (statement.StepRow()) {
    rows.push_back(read_row(statement));
  }
  return rows;
}

// The LIKE pattern that finds |query| as plain text anywhere in a column.
// "%", "_" and the escape character itself are escaped, so the statement
// must say ESCAPE '\' after the LIKE.
std::string MakeLikeContainsPattern(const std::string& query);

// Binds a plain-text search for |query| and a row limit to a statement of the
// form "... WHERE url LIKE ? ESCAPE '\' OR title LIKE ? ESCAPE '\' ...
// LIMIT ?".
void BindUrlOrTitleSearch(ScopedSqliteStatement& statement,
                          const std::string& query,
                          int limit);

// Prepares |sql| on the open history database. False when no database is open
// (silently: the managers answer "nothing" then) or when preparing fails
// (logged with |error_prefix|).
bool PrepareOnHistoryDb(ScopedSqliteStatement& statement,
                        const char* sql,
                        const char* error_prefix);

// Milliseconds since the Unix epoch, from the system clock.
int64_t GetCurrentTimeMs();

// A time stored as a JSON number; 0 when it is not finite or out of range.
int64_t TimeFromJSONNumber(double value);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_PENNYLOOM_STORAGE_MANAGER_H_
