#include "pennyloom/browser/data/pennyloom_storage_manager.h"

#include "pennyloom/browser/data/app_paths.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "pennyloom/browser/data/damaged_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/history_db_aside.h"
#include "pennyloom/browser/data/history_db_carry_over.h"
#include "pennyloom/browser/data/kept_writes_file.h"
#include "shared/browser/file_util.h"

namespace client {

namespace {

PennyloomStorageManager* g_storage_manager = nullptr;

constexpr char kHistoryDbName[] = "/History.db";

// Another program (a backup, a second copy of the browser, a user's sqlite3
// shell) may hold History.db's write lock for a moment: a write waits this
// long for it on the UI thread. Past that the write is kept and retried every
// |kWriteRetryDelayMs| without waiting, so the UI never stalls for longer.
constexpr int kBusyTimeoutMs = 250;
constexpr int64_t kWriteRetryDelayMs = 500;
// Waiting writes are made in slices of about this long on the UI thread,
// each its own transaction: the window takes the user's input and paints in
// between. A key pressed meanwhile waits for one slice at most.
constexpr auto kWriteSlice = std::chrono::milliseconds(8);

// What waits is kept on disk this soon after it was queued, so that a crash
// or a kill loses none of it either, and the user hears at once when it
// can't be kept.
constexpr int64_t kKeptWritesSaveDelayMs = 1000;
// The writes kept at the last quit wait for the start's own work: until a
// window's page has loaded, at the latest this long after the database
// opens. Meanwhile the wait is looked at this often.
constexpr auto kKeptWritesLatestStart = std::chrono::seconds(5);
constexpr int64_t kKeptWritesPollMs = 100;
// At quit, writes still waiting get this long to go through; the rest are
// kept for the next start. A logout waits for the browser only a little.
constexpr auto kQuitWait = std::chrono::milliseconds(2000);
constexpr auto kQuitRetryPause = std::chrono::milliseconds(50);
constexpr char kKeptWritesSuffix[] = "-kept";
// Room kept free beside History.db, given up to keep what waits on a full
// disk.
constexpr char kRoomReserveSuffix[] = "-reserve";
constexpr off_t kRoomReserveBytes = 1024 * 1024;
// A disk that damages every new database too gets no more of them.
constexpr int64_t kMaxFreshStartsPerRun = 3;
// Carrying a damaged database's rows over holds the UI thread, once: 20,000
// visits took a second on a busy 8-core machine (load 45). A larger or
// stranger file gives up after this, keeping what it carried; the rest
// stays in the old file.
constexpr auto kCarryOverTime = std::chrono::seconds(20);

const data_notices::DataFileWords& KeptWritesWords() {
  static const data_notices::DataFileWords* words =
      new data_notices::DataFileWords{
          "History and bookmarks that waited to be saved when Pennyloom last "
          "quit",
          "them", "Add again any bookmark you made just before quitting."};
  return *words;
}

// The columns every write of the browser names: a database whose tables
// lack them is not a History.db, even when SQLite reads it well.
constexpr const char* kSchemaProbes[] = {
    "SELECT id, url, title, visit_time, transition_type FROM visits LIMIT 0;",
    "SELECT id, url, title, closed_time FROM closed_tabs LIMIT 0;",
    "INSERT INTO bookmarks (url, title, created_time, visit_count) "
    "VALUES ('', '', 0, 0) ON CONFLICT(url) DO NOTHING;",
    "SELECT id, input_text, input_type, url, input_time FROM omnibar_inputs "
    "LIMIT 0;",
};

// SQLITE_OK when every probe prepares, else the first failure's result.
int CheckSchemaFits(sqlite3* db) {
  for (const char* probe : kSchemaProbes) {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(db, probe, -1, &statement, nullptr);
    sqlite3_finalize(statement);
    if (result != SQLITE_OK) {
      LOG(ERROR) << "PENNYLOOM-STORAGE: History.db's tables are not ours: "
                 << sqlite3_errmsg(db);
      return result;
    }
  }
  return SQLITE_OK;
}

// Failures that stay with the file: SQLite can't read it, or its tables are
// not History.db's.
bool IsDamagedOrForeign(int result) {
  const int primary = result & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ||
         primary == SQLITE_ERROR;
}

// The omnibar's searches read the search indexes' pages on every keystroke;
// SQLite's default cache (2 MB) lets one search's pages push out the next
// one's. The cache grows to this only as pages are read.
constexpr char kCacheSize[] = "PRAGMA cache_size=-8192;";
// The writes kept at the last quit come by the thousand, each touching a few
// pages once: made through the searches' cache they would only fill it, and
// a start with them would hold 8 MB more than one without.
constexpr char kKeptWritesCacheSize[] = "PRAGMA cache_size=-1024;";

constexpr char kCreateVisits[] =
    "CREATE TABLE IF NOT EXISTS visits ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "url TEXT NOT NULL, "
    "title TEXT, "
    "visit_time INTEGER NOT NULL, "
    "transition_type INTEGER DEFAULT 0);";
constexpr char kCreateVisitsTimeIndex[] =
    "CREATE INDEX IF NOT EXISTS idx_visits_time ON visits(visit_time DESC);";
constexpr char kCreateClosedTabs[] =
    "CREATE TABLE IF NOT EXISTS closed_tabs ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "url TEXT NOT NULL, "
    "title TEXT, "
    "closed_time INTEGER NOT NULL);";
constexpr char kCreateBookmarks[] =
    "CREATE TABLE IF NOT EXISTS bookmarks ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "url TEXT NOT NULL UNIQUE, "
    "title TEXT, "
    "created_time INTEGER NOT NULL, "
    "visit_count INTEGER DEFAULT 0);";
constexpr char kCreateBookmarksCreatedIndex[] =
    "CREATE INDEX IF NOT EXISTS idx_bookmarks_created "
    "ON bookmarks(created_time DESC);";
constexpr char kAddIsProductPage[] =
    "ALTER TABLE visits ADD COLUMN is_product_page INTEGER DEFAULT 0;";
constexpr char kAddMinerId[] = "ALTER TABLE visits ADD COLUMN miner_id TEXT;";
constexpr char kAddIdentifierProduct[] =
    "ALTER TABLE visits ADD COLUMN identifier_product TEXT;";
constexpr char kCreateProductPageIndex[] =
    "CREATE INDEX IF NOT EXISTS idx_visits_product_page "
    "ON visits(is_product_page);";
constexpr char kCreateIdentifierProductIndex[] =
    "CREATE INDEX IF NOT EXISTS idx_visits_identifier_product "
    "ON visits(identifier_product);";
constexpr char kCreateOmnibarInputs[] =
    "CREATE TABLE IF NOT EXISTS omnibar_inputs ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "input_text TEXT NOT NULL, "
    "input_type TEXT NOT NULL, "
    "url TEXT, "
    "input_time INTEGER NOT NULL);";
constexpr char kCreateOmnibarTimeIndex[] =
    "CREATE INDEX IF NOT EXISTS idx_omnibar_inputs_time "
    "ON omnibar_inputs(input_time DESC);";
constexpr char kCreateOmnibarUniqueIndex[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_omnibar_inputs_unique "
    "ON omnibar_inputs(input_text, input_type);";

// Trigram indexes over the text columns that the omnibar searches on every
// keystroke, kept in step with their tables by triggers. Searches use them to
// find the few rows that can contain a text without reading every row; LIKE
// still decides which rows match. Names are fixed here, never from input.
struct SearchIndex {
  const char* table;
  const char* index;
  std::vector<const char*> columns;
};

const SearchIndex& VisitsIndex() {
  static const SearchIndex index{"visits", "visits_fts", {"url", "title"}};
  return index;
}

const std::vector<SearchIndex>& SearchIndexes() {
  static const std::vector<SearchIndex> indexes{
      VisitsIndex(), {"omnibar_inputs", "omnibar_inputs_fts", {"input_text"}}};
  return indexes;
}

// "url, title" with each column behind |prefix| ("new." or "old.").
std::string ColumnList(const SearchIndex& index, const char* prefix) {
  std::string list;
  for (const char* column : index.columns) {
    list += (list.empty() ? "" : ", ") + std::string(prefix) + column;
  }
  return list;
}

std::string CreateIndexSql(const SearchIndex& index) {
  return std::string("CREATE VIRTUAL TABLE ") + index.index + " USING fts5(" +
         ColumnList(index, "") + ", content='" + index.table +
         "', content_rowid='id', tokenize='trigram');";
}

std::string DeleteTriggerSql(const SearchIndex& index) {
  return std::string("CREATE TRIGGER IF NOT EXISTS ") + index.index +
         "_delete AFTER DELETE ON " + index.table + " BEGIN INSERT INTO " +
         index.index + "(" + index.index + ", rowid, " + ColumnList(index, "") +
         ") VALUES ('delete', old.id, " + ColumnList(index, "old.") + "); END;";
}

std::string TriggersSql(const SearchIndex& index) {
  const std::string insert_new = std::string("INSERT INTO ") + index.index +
                                 "(rowid, " + ColumnList(index, "") +
                                 ") VALUES (new.id, " +
                                 ColumnList(index, "new.") + ");";
  const std::string delete_old =
      std::string("INSERT INTO ") + index.index + "(" + index.index +
      ", rowid, " + ColumnList(index, "") + ") VALUES ('delete', old.id, " +
      ColumnList(index, "old.") + ");";
  return std::string("CREATE TRIGGER IF NOT EXISTS ") + index.index +
         "_insert AFTER INSERT ON " + index.table + " BEGIN " + insert_new +
         " END;" + DeleteTriggerSql(index) + "CREATE TRIGGER IF NOT EXISTS " +
         index.index + "_update AFTER UPDATE OF " + ColumnList(index, "") +
         " ON " + index.table + " BEGIN " + delete_old + " " + insert_new +
         " END;";
}

// Text of one or two characters begins no trigram where it ends a column: an
// index on each searched column's last one and two characters (in small
// letters) finds those rows, and the list of where each trigram occurs finds
// the rest. "idx_visits_url_tail2" and the like.
std::string TailIndexName(const SearchIndex& index,
                          const char* column,
                          int length) {
  return std::string("idx_") + index.table + "_" + column + "_tail" +
         std::to_string(length);
}

std::string CreateTailIndexSql(const SearchIndex& index,
                               const char* column,
                               int length) {
  return "CREATE INDEX IF NOT EXISTS " + TailIndexName(index, column, length) +
         " ON " + index.table + "(lower(substr(" + column + ", -" +
         std::to_string(length) + ")));";
}

// Every place each trigram of the index occurs, by trigram: the rows that
// hold the trigrams beginning with some text are read from it in one range
// (its "row" form would count every trigram's rows first). Lives with the
// connection only: it writes nothing to the file.
std::string CreateTrigramListSql(const SearchIndex& index) {
  return std::string("CREATE VIRTUAL TABLE IF NOT EXISTS temp.") + index.index +
         "_instances USING fts5vocab(main, " + index.index + ", instance);";
}

bool IndexExists(sqlite3* db, const std::string& index) {
  sqlite3_stmt* statement = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(
          db, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?;", -1,
          &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, index.c_str(), -1, SQLITE_TRANSIENT);
    found = sqlite3_step(statement) == SQLITE_ROW;
  }
  sqlite3_finalize(statement);
  return found;
}

bool InitializeShortTextIndex(PennyloomStorageManager* storage,
                              sqlite3* db,
                              const SearchIndex& index) {
  bool ready = storage->Execute(db, CreateTrigramListSql(index));
  for (const char* column : index.columns) {
    for (int length : {1, 2}) {
      storage->Execute(db, CreateTailIndexSql(index, column, length));
      ready = ready && IndexExists(db, TailIndexName(index, column, length));
    }
  }
  return ready;
}

// The connection's "PRAGMA synchronous" level; FULL (2), SQLite's own
// default, when it can't be read.
int SynchronousLevel(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  int level = 2;
  if (sqlite3_prepare_v2(db, "PRAGMA synchronous;", -1, &statement, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    level = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  return level;
}

constexpr char kClearVisits[] = "DELETE FROM visits;";

// How far the clock has gone back between visits: the largest amount by
// which a visit is older than the newest visit stored before it (0 while
// times only grow). For visits a stored before b, a's time is at most b's
// time plus this step, which lets a search read newest ids first and stop
// early (see the history manager).
constexpr char kCreateVisitsTimeStep[] =
    "DROP TRIGGER IF EXISTS visits_order_insert;"
    "DROP TABLE IF EXISTS visits_order_state;"
    "CREATE TABLE IF NOT EXISTS visits_time_step ("
    "id INTEGER PRIMARY KEY CHECK (id = 1), backstep INTEGER NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS visits_time_step_insert "
    "AFTER INSERT ON visits "
    "WHEN new.visit_time < (SELECT max(visit_time) FROM visits) "
    "BEGIN UPDATE visits_time_step SET backstep = max(backstep, "
    "(SELECT max(visit_time) FROM visits) - new.visit_time); END;";
// Reads every visit: run once, when the table has no row yet.
constexpr char kFillVisitsTimeStep[] =
    "INSERT OR IGNORE INTO visits_time_step (id, backstep) "
    "SELECT 1, IFNULL(max(before - visit_time), 0) FROM (SELECT visit_time, "
    "max(visit_time) OVER (ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND 1 "
    "PRECEDING) AS before FROM visits) WHERE visit_time < before;";
constexpr char kSelectVisitsTimeStep[] =
    "SELECT backstep FROM visits_time_step WHERE id = 1;";
constexpr char kResetVisitsTimeStep[] =
    "UPDATE visits_time_step SET backstep = 0;";
constexpr char kForgetVisitsTimeStep[] = "DELETE FROM visits_time_step;";

// Emptying the index in one step spares the delete trigger's call per visit.
// One write: when a step fails, the visits, the index and its triggers stay
// as they were.
std::vector<std::string> ClearVisitsAndIndexStatements(bool reset_time_step) {
  const SearchIndex& index = VisitsIndex();
  std::vector<std::string> statements = {
      std::string("DROP TRIGGER IF EXISTS ") + index.index + "_delete;",
      kClearVisits,
      std::string("INSERT INTO ") + index.index + "(" + index.index +
          ") VALUES('delete-all');",
      DeleteTriggerSql(index)};
  if (reset_time_step) {
    statements.push_back(kResetVisitsTimeStep);
  }
  return statements;
}

std::chrono::steady_clock::time_point SliceEnd() {
  return std::chrono::steady_clock::now() + kWriteSlice;
}

// Runs |sql| and returns SQLite's result; logs failures other than those the
// write queue deals with.
int ExecuteForResult(sqlite3* db, const std::string& sql) {
  char* error_message = nullptr;
  const int result =
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error_message);
  if (result != SQLITE_OK && !IsWorthRetrying(result)) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: SQL error: "
               << (error_message ? error_message : sqlite3_errmsg(db));
  }
  sqlite3_free(error_message);
  return result;
}

// Whether |path| is a file that holds anything.
bool HasData(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_size > 0;
}

bool HasVisitsTimeStepRow(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, kSelectVisitsTimeStep, -1, &statement, nullptr) ==
      SQLITE_OK) {
    found = sqlite3_step(statement) == SQLITE_ROW;
  }
  sqlite3_finalize(statement);
  return found;
}

}  // namespace

// static
PennyloomStorageManager* PennyloomStorageManager::GetInstance() {
  if (!g_storage_manager) {
    g_storage_manager = new PennyloomStorageManager();
  }
  return g_storage_manager;
}

// static
std::string PennyloomStorageManager::GetAppSupportDir() {
  return app_paths::GetAppSupportDir();
}

std::string PennyloomStorageManager::GetProfileDataDir() const {
  return app_paths::GetProfileDir(profile_name_);
}

bool PennyloomStorageManager::InitializeForProfile(
    const std::string& profile_name) {
  ReplaceIfDamaged();
  Close();
  profile_name_ = profile_name;

  if (GetAppSupportDir().empty()) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: HOME is not set; refusing to store "
                  "History.db";
    return false;
  }

  const std::string profile_dir = GetProfileDataDir();
  if (profile_dir.empty()) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: Failed to get profile directory";
    return false;
  }

  if (!EnsureProfileDirExists(profile_dir)) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: Failed to create profile directory: "
               << profile_dir;
    data_notices::ReportHistoryNotKept(profile_dir + kHistoryDbName);
    return false;
  }

  const std::string db_path = profile_dir + kHistoryDbName;
  if (db_path != db_path_) {
    check_.Cancel();
    checked_path_.clear();
  }
  db_path_ = db_path;
  history_db_carry_over::RemoveLeftCopies(db_path);
  const bool had_data = HasData(db_path) || HasData(db_path + "-wal");
  const bool opened = OpenOrReplaceHistoryDb(db_path);
  if (!history_db_ || sqlite3_db_readonly(history_db_, "main") == 1) {
    // Nothing new is kept (at best the old is read): the user must know.
    LOG(ERROR) << "PENNYLOOM-STORAGE: History.db can't be opened for writing";
    data_notices::ReportHistoryNotKept(db_path);
  }
  if (!opened) {
    return false;
  }
  CheckOpenedDatabase(had_data);
  if (!history_db_) {
    return false;  // Damaged, and no new one could be started.
  }

  if (LoadKeptWrites()) {
    kept_writes_due_ =
        std::chrono::steady_clock::now() + kKeptWritesLatestStart;
  }
  if (write_queue_.empty()) {
    OnQueueEmptied();
  } else {
    // Kept writes go first, before this start's own, but after the window
    // that opens the database has shown its page (see OnWindowPageLoaded).
    RetryQueuedWritesSoon();
  }
  return true;
}

void PennyloomStorageManager::CheckOpenedDatabase(bool had_data) {
  if (checked_path_ == db_path_) {
    return;  // Checked in this run, or being checked.
  }
  if (!had_data) {
    checked_ = true;  // Nothing to check in a new file.
    checked_path_ = db_path_;
    return;
  }
  checked_path_ = db_path_;
  checked_ = false;
  const int64_t generation = generation_;
  if (check_.Start(db_path_, [this, generation](HistoryDbCheck::Outcome o) {
        OnQuickCheckDone(generation, o);
      })) {
    return;
  }
  // No task loop: checked now.
  OnQuickCheckDone(generation, HistoryDbCheck::CheckNow(db_path_));
  ReplaceIfDamaged();
}

void PennyloomStorageManager::OnQuickCheckDone(
    int64_t generation,
    HistoryDbCheck::Outcome outcome) {
  if (generation != generation_) {
    return;  // About a database replaced since.
  }
  checked_ = true;
  if (outcome == HistoryDbCheck::Outcome::kDamaged) {
    OnDamageFound(SQLITE_CORRUPT);
    return;
  }
  if (history_db_ && !write_queue_.empty()) {
    RetryQueuedWritesSoon();
  }
}

void PennyloomStorageManager::OnStatementResult(sqlite3* db, int result) {
  if (db && db == history_db_ && IsDamage(result)) {
    OnDamageFound(result);
  }
}

void PennyloomStorageManager::OnDamageFound(int result) {
  if (damage_found_ || !history_db_) {
    return;
  }
  damage_found_ = true;
  damage_result_ = result;
  PostOnceLater(&replace_scheduled_,
                &PennyloomStorageManager::ReplaceDamagedLater, 0);
}

void PennyloomStorageManager::ReplaceDamagedLater() {
  replace_scheduled_ = false;
  ReplaceIfDamaged();
}

void PennyloomStorageManager::ReplaceIfDamaged() {
  if (!damage_found_) {
    return;
  }
  if (held_statements_ > 0) {
    PostOnceLater(&replace_scheduled_,
                  &PennyloomStorageManager::ReplaceDamagedLater, 0);
    return;
  }
  // The check reads the old file through a connection of its own.
  check_.Cancel();
  ++generation_;
  const bool fresh =
      ++fresh_starts_ <= kMaxFreshStartsPerRun &&
      StartAfresh(history_db_aside::Why::kDamaged, damage_result_);
  damage_found_ = false;
  checked_ = true;
  if (!fresh) {
    StopKeepingHistory();
    return;
  }
  // What was made in the damaged database is made again in the new one.
  write_queue_.RestartKept();
  if (!write_queue_.empty()) {
    RetryQueuedWritesSoon();
  }
}

void PennyloomStorageManager::StopKeepingHistory() {
  LOG(ERROR) << "PENNYLOOM-STORAGE: History.db keeps being damaged; history "
                "is not kept in this run";
  CloseHistoryDb();
  if (!write_queue_.empty() && SaveKeptWrites()) {
    write_queue_.Clear();
  }
  data_notices::ReportHistoryNotKept(db_path_);
}

bool PennyloomStorageManager::StartAfresh(history_db_aside::Why why,
                                          int error) {
  const std::string db_path = db_path_;
  LOG(WARNING) << "PENNYLOOM-STORAGE: History.db is damaged ("
               << sqlite3_errstr(error) << "); starting a new one";
  if (history_db_) {
    // Its log stays as it is: the copy set aside opens with it, and nothing
    // of it is folded into the damaged file.
    sqlite3_db_config(history_db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1,
                      nullptr);
  }
  CloseHistoryDb();
  damage_found_ = false;  // That damage goes with the file.
  const std::string aside = history_db_aside::SetAside(db_path);
  if (aside.empty()) {
    history_db_aside::Tell(why, aside, {});
    return false;
  }
  if (!AcceptOpened(OpenHistoryDb(db_path))) {
    CloseHistoryDb();
    LOG(ERROR) << "PENNYLOOM-STORAGE: Failed to start a new History.db";
    history_db_aside::Tell(why, aside, {});
    return false;
  }
  // Before any write waiting for the new database: what reads of the old
  // one comes first, as it came first.
  PauseRowTriggers();
  const history_db_carry_over::Carried carried =
      history_db_carry_over::CarryOver(
          aside, history_db_,
          std::chrono::steady_clock::now() + kCarryOverTime);
  ResumeRowTriggers();
  history_db_aside::Tell(why, aside, carried);
  return true;
}

void PennyloomStorageManager::PauseRowTriggers() {
  if (!schema_ready_) {
    return;
  }
  // Indexing text row by row takes most of the time adding a row takes; the
  // indexes are made whole from the tables afterwards instead.
  for (const SearchIndex& index : SearchIndexes()) {
    Execute(history_db_,
            std::string("DROP TRIGGER IF EXISTS ") + index.index + "_insert;");
  }
  Execute(history_db_, "DROP TRIGGER IF EXISTS visits_time_step_insert;");
}

void PennyloomStorageManager::ResumeRowTriggers() {
  if (!schema_ready_) {
    return;
  }
  // Also done at the next open, should this run end first.
  InitializeHistoryDb();
}

bool PennyloomStorageManager::OpenOrReplaceHistoryDb(
    const std::string& db_path) {
  // The log a crash left is read before SQLite replays it and writes over
  // what it drops.
  history_db_aside::KeepDamagedLogCopy(db_path);
  if (const std::optional<history_db_aside::Why> why =
          history_db_aside::FindNoDatabase(
              db_path, {GetRoomReservePath(), GetKeptWritesPath()})) {
    // Opened as it is, it would be a new, empty database, and its log
    // dropped: it is set aside, what of it reads carried over.
    if (!StartAfresh(*why, SQLITE_NOTADB)) {
      return false;
    }
    checked_ = true;
    checked_path_ = db_path;
    return true;
  }
  const int error = OpenHistoryDb(db_path);
  if (AcceptOpened(error)) {
    return true;
  }
  if (history_db_) {
    if (!IsDamagedOrForeign(error)) {
      // What could be set up stays usable.
      LOG(ERROR) << "PENNYLOOM-STORAGE: Failed to initialize History.db "
                    "schema";
      return false;
    }
    // A damaged database would stay unusable: keep it aside, start afresh.
    if (!StartAfresh(history_db_aside::Why::kDamaged, error)) {
      return false;
    }
    checked_ = true;
    checked_path_ = db_path;
    return true;
  }
  return false;
}

bool PennyloomStorageManager::AcceptOpened(int error) {
  schema_ready_ = history_db_ && error == SQLITE_OK;
  if (schema_ready_ || !history_db_ || !IsPassingFailure(error)) {
    return schema_ready_;
  }
  // Writes wait in the queue; the tables are made when there is room or the
  // lock goes. The user hears now, not at the first lost save.
  LOG(WARNING) << "PENNYLOOM-STORAGE: History.db can't be set up yet ("
               << sqlite3_errstr(error) << "); retrying";
  if (IsDiskFull(error)) {
    data_notices::ReportSavesFailing();
  }
  return true;
}

int PennyloomStorageManager::OpenHistoryDb(const std::string& db_path) {
  MoveForeignFilesAside(db_path);
  // History is private: the file (and the journal files SQLite creates with
  // the same mode) is the user's alone. Never through a link: its target
  // is not ours to change.
  const int fd =
      open(db_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      fchmod(fd, 0600);
    }
    close(fd);
  }
  if (sqlite3_open_v2(
          db_path.c_str(), &history_db_,
          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
          nullptr) != SQLITE_OK) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: Failed to open History.db: "
               << sqlite3_errmsg(history_db_);
    const int error = history_db_ ? sqlite3_errcode(history_db_) : SQLITE_ERROR;
    CloseHistoryDb();
    return error == SQLITE_OK ? SQLITE_ERROR : error;
  }
  sqlite3_busy_timeout(history_db_, kBusyTimeoutMs);
  Execute(history_db_, "PRAGMA journal_mode=WAL;");
  log_checkpoints_.Attach(history_db_, db_path);
  Execute(history_db_, kCacheSize);
  // The set-up is some thirty small statements, each its own commit; waiting
  // for the disk after every one of them held the first window back. In WAL
  // mode, NORMAL keeps the file consistent (a lost tail of the log is only
  // set up again at the next start); the user's own writes that follow sync
  // as before, and with them everything written so far.
  const int synchronous = SynchronousLevel(history_db_);
  synchronous_level_ = synchronous;
  Execute(history_db_, "PRAGMA synchronous=NORMAL;");
  int result = SQLITE_OK;
  if (!InitializeHistoryDb()) {
    // The failed step's result; a failure always has one.
    result = sqlite3_errcode(history_db_);
    result = result == SQLITE_OK ? SQLITE_ERROR : result;
  } else {
    result = CheckSchemaFits(history_db_);
  }
  Execute(history_db_,
          "PRAGMA synchronous=" + std::to_string(synchronous) + ";");
  return result;
}

// static
void PennyloomStorageManager::MoveForeignFilesAside(
    const std::string& db_path) {
  // History.db itself, when no regular file, went aside with these before
  // the open (see history_db_aside::FindNoDatabase).
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string path = db_path + suffix;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
      continue;
    }
    // A link itself is renamed; what it points to stays as it was. Left in
    // place, a FIFO or a folder would keep history off at every start.
    const std::string aside = file_util::MoveDamagedFileAside(path);
    LOG(WARNING) << "PENNYLOOM-STORAGE: " << path
                 << (S_ISLNK(info.st_mode) ? " is a symbolic link; "
                                           : " is not a regular file; ")
                 << (aside.empty() ? "could not move it aside"
                                   : "moved it to " + aside);
  }
}

void PennyloomStorageManager::CloseHistoryDb() {
  if (history_db_) {
    // A last try for what waits: after this only the next open retries it.
    if (WritesAllowed() && !write_queue_.empty() &&
        write_queue_.RunQueued(history_db_, std::numeric_limits<size_t>::max(),
                               SliceEnd()) &&
        write_queue_.empty()) {
      OnQueueEmptied();
    }
    for (const auto& [sql, statement] : cached_statements_) {
      sqlite3_finalize(statement);
    }
    cached_statements_.clear();
    // The last connection to close folds the log into the database and
    // removes it.
    log_checkpoints_.Detach();
    if (sqlite3_close(history_db_) != SQLITE_OK) {
      LOG(ERROR) << "PENNYLOOM-STORAGE: History.db could not be closed: "
                 << sqlite3_errmsg(history_db_);
      sqlite3_close_v2(history_db_);
    }
    history_db_ = nullptr;
  }
  schema_ready_ = false;
  search_indexes_.clear();
  short_text_indexes_.clear();
  visits_time_step_kept_ = false;
}

bool PennyloomStorageManager::EnsureProfileDirExists(const std::string& path) {
  return file_util::CreatePrivateDirectory(path);
}

void PennyloomStorageManager::Close() {
  CloseHistoryDb();
  damage_found_ = false;
  profile_name_.clear();
}

void PennyloomStorageManager::CloseForQuit() {
  ReplaceIfDamaged();
  // Writes that wait for the check are kept: the next start checks again.
  check_.Cancel();
  if (history_db_ && checked_ && !write_queue_.empty()) {
    const auto deadline = std::chrono::steady_clock::now() + kQuitWait;
    // A lock is waited for by the busy timeout; a full disk answers at once
    // and gets a moment between tries.
    while (!RunQueuedNow(deadline) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kQuitRetryPause);
    }
  }
  if (write_queue_.empty()) {
    OnQueueEmptied();
  } else {
    LOG(WARNING) << "PENNYLOOM-STORAGE: " << write_queue_.size()
                 << " writes still wait at quit; keeping them for the next "
                    "start";
    // Kept: the next start makes them, not a last try at closing.
    if (SaveKeptWrites()) {
      write_queue_.Clear();
    }
  }
  Close();
  // Nothing is made after quit: what waited is in the kept file, read again
  // at the next start.
  write_queue_.Clear();
  kept_writes_due_ = {};
  kept_writes_read_from_.clear();
  checked_path_.clear();
  fresh_starts_ = 0;
  kept_newest_run_.clear();
  kept_newest_number_ = 0;
  queue_cleanup_due_ = false;
}

std::string PennyloomStorageManager::GetKeptWritesPath() const {
  return db_path_.empty() ? std::string() : db_path_ + kKeptWritesSuffix;
}

std::string PennyloomStorageManager::GetRoomReservePath() const {
  return db_path_.empty() ? std::string() : db_path_ + kRoomReserveSuffix;
}

bool PennyloomStorageManager::FinishSchema() {
  if (schema_ready_) {
    return true;
  }
  if (!history_db_) {
    return false;
  }
  // Quietly, while there is still no room or the lock is still held.
  const int created = ExecuteForResult(history_db_, kCreateVisits);
  OnStatementResult(history_db_, created);
  if (IsPassingFailure(created) || damage_found_) {
    return false;
  }
  Execute(history_db_, "PRAGMA journal_mode=WAL;");
  if (!InitializeHistoryDb() || CheckSchemaFits(history_db_) != SQLITE_OK) {
    return false;
  }
  LOG(INFO) << "PENNYLOOM-STORAGE: History.db is set up";
  schema_ready_ = true;
  return true;
}

bool PennyloomStorageManager::RunQueuedNow(
    std::chrono::steady_clock::time_point deadline) {
  if (!FinishSchema() || !WritesAllowed()) {
    return false;
  }
  const bool kept_first = write_queue_.kept() != nullptr;
  if (kept_first) {
    Execute(history_db_, kKeptWritesCacheSize);
  }
  const bool made = write_queue_.RunQueued(
      history_db_, std::numeric_limits<size_t>::max(), deadline);
  if (kept_first && history_db_) {
    Execute(history_db_, kCacheSize);
  }
  return made;
}

bool PennyloomStorageManager::WritesAllowed() const {
  return history_db_ && schema_ready_ && checked_ && !damage_found_;
}

void PennyloomStorageManager::OnWritesWaiting() {
  queue_cleanup_due_ = true;
  ScheduleWriteRetry();
  ScheduleKeptWritesSave();
}

void PennyloomStorageManager::OnQueueEmptied() {
  if (queue_cleanup_due_) {
    if (!SyncLog()) {
      return;  // The kept copy stays until what was made is on the disk.
    }
    // The kept file goes first: while it is there, the notes of what was
    // made keep its writes from being made twice.
    const std::string kept = GetKeptWritesPath();
    if (!kept.empty() && unlink(kept.c_str()) != 0 && errno != ENOENT) {
      LOG(ERROR) << "PENNYLOOM-STORAGE: Could not remove " << kept;
      return;
    }
    kept_newest_run_.clear();
    kept_newest_number_ = 0;
    if (history_db_ && !HistoryWriteQueue::ForgetMadeWrites(history_db_)) {
      return;
    }
    queue_cleanup_due_ = false;
  }
  EnsureRoomReserve();
}

bool PennyloomStorageManager::SyncLog() {
  if (db_path_.empty()) {
    return true;
  }
  // Any descriptor of the file flushes it: everything committed so far.
  const int fd =
      open((db_path_ + "-wal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT;  // No log: all of it is in the database.
  }
  const bool synced = fsync(fd) == 0;
  close(fd);
  if (!synced) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: History.db's log could not be synced";
  }
  return synced;
}

bool PennyloomStorageManager::LoadKeptWrites() {
  const std::string path = GetKeptWritesPath();
  if (path.empty() || path == kept_writes_read_from_) {
    return false;
  }
  kept_writes_read_from_ = path;
  file_util::RemoveStaleTemporaryFiles(path);
  auto kept = std::make_unique<kept_writes_file::Reader>();
  switch (kept->Open(path)) {
    case kept_writes_file::Reader::Opened::kMissing:
      return false;
    case kept_writes_file::Reader::Opened::kDamaged:
      kept.reset();  // Closed before it is moved aside.
      damaged_file::SetAside(path, KeptWritesWords(),
                             /*kept_readable_part=*/false);
      return false;
    case kept_writes_file::Reader::Opened::kWhole:
      break;
  }
  LOG(INFO) << "PENNYLOOM-STORAGE: " << kept->count()
            << " writes kept at the last quit wait for the window's page";
  queue_cleanup_due_ = true;
  // The file holds them: an unchanged queue is not written again.
  kept_newest_run_.clear();
  kept_newest_number_ = 0;
  write_queue_.PutKeptFirst(std::move(kept));
  return true;
}

bool PennyloomStorageManager::SaveKeptWrites() {
  const std::string path = GetKeptWritesPath();
  if (write_queue_.empty() || path.empty()) {
    return !path.empty();
  }
  // Only writes of the kept file wait: it holds them. Or the file holds
  // every waiting write already.
  if (write_queue_.pending().empty()) {
    return true;
  }
  const QueuedWrite& newest = write_queue_.pending().back();
  if (newest.run == kept_newest_run_ && newest.number == kept_newest_number_) {
    return true;
  }
  bool saved = kept_writes_file::Save(path, write_queue_);
  if (!saved && unlink(GetRoomReservePath().c_str()) == 0) {
    LOG(WARNING) << "PENNYLOOM-STORAGE: Using the reserved room to keep the "
                    "waiting writes";
    saved = kept_writes_file::Save(path, write_queue_);
  }
  if (!saved) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: " << write_queue_.size()
               << " waiting writes could not be kept on disk";
    data_notices::ReportWaitingWritesNotKept();
    return false;
  }
  kept_newest_run_ = newest.run;
  kept_newest_number_ = newest.number;
  return true;
}

void PennyloomStorageManager::PostOnceLater(
    bool* scheduled,
    void (PennyloomStorageManager::*task)(),
    int64_t delay_ms) {
  if (*scheduled) {
    return;
  }
  // Without a task loop (no UI thread yet) nothing is posted; the next
  // caller tries again.
  *scheduled = CefPostDelayedTask(
      TID_UI, base::BindOnce(task, base::Unretained(this)), delay_ms);
}

void PennyloomStorageManager::ScheduleKeptWritesSave() {
  PostOnceLater(&kept_writes_save_scheduled_,
                &PennyloomStorageManager::SaveKeptWritesLater,
                kKeptWritesSaveDelayMs);
}

void PennyloomStorageManager::SaveKeptWritesLater() {
  kept_writes_save_scheduled_ = false;
  if (!write_queue_.empty()) {
    SaveKeptWrites();
  }
}

void PennyloomStorageManager::EnsureRoomReserve() {
  const std::string path = GetRoomReservePath();
  struct stat info;
  if (path.empty()) {
    return;
  }
  if (lstat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) {
      return;
    }
    // No room can be given up there (a folder, a link, a FIFO): it makes
    // way for a reserve of our own, and the user hears of it as of any
    // file set aside.
    const std::string aside = damaged_file::SetAsideRepaired(
        path, "The space kept free for your history on a full disk",
        "was no plain file (a folder, a link or a pipe stood in its place): "
        "it is made anew; it held none of your data.");
    if (aside.empty()) {
      return;
    }
  }
  const int fd = open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return;
  }
  const bool made = posix_fallocate(fd, 0, kRoomReserveBytes) == 0;
  close(fd);
  if (!made) {
    // No room for it now: it is made again when the queue next empties.
    unlink(path.c_str());
  }
}

bool PennyloomStorageManager::Execute(sqlite3* db, const std::string& sql) {
  char* error_message = nullptr;
  const int result =
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error_message);
  OnStatementResult(db, result);
  if (result != SQLITE_OK) {
    // Damage is told once, where it is dealt with.
    LOG_IF(ERROR, !IsDamage(result))
        << "PENNYLOOM-STORAGE: SQL error: "
        << (error_message ? error_message : sqlite3_errmsg(db));
    sqlite3_free(error_message);
    return false;
  }
  return true;
}

bool PennyloomStorageManager::InitializeHistoryDb() {
  sqlite3* db = history_db_;

  // Base tables and their indexes: any failure ends the set-up.
  for (const char* sql :
       {kCreateVisits, kCreateVisitsTimeIndex, kCreateClosedTabs,
        kCreateBookmarks, kCreateBookmarksCreatedIndex}) {
    if (!Execute(db, sql)) {
      return false;
    }
  }

  // Columns added after the first release; older databases gain them here.
  // A failed migration is logged by Execute and does not stop the set-up.
  if (!ColumnExists(db, "visits", "is_product_page")) {
    Execute(db, kAddIsProductPage);
  }
  if (!ColumnExists(db, "visits", "miner_id")) {
    Execute(db, kAddMinerId);
  }
  if (!ColumnExists(db, "visits", "identifier_product")) {
    Execute(db, kAddIdentifierProduct);
  }
  Execute(db, kCreateProductPageIndex);
  Execute(db, kCreateIdentifierProductIndex);

  if (!Execute(db, kCreateOmnibarInputs)) {
    return false;
  }
  Execute(db, kCreateOmnibarTimeIndex);
  Execute(db, kCreateOmnibarUniqueIndex);
  // An index is used when it stands with its triggers, whatever this open
  // managed to do: a step that found the database locked by another program
  // must not turn off an index that an earlier open made.
  for (const SearchIndex& index : SearchIndexes()) {
    InitializeSearchIndex(db, index.table, index.index, CreateIndexSql(index),
                          TriggersSql(index));
    const std::string name = index.index;
    if (TableExists(db, name) && TriggerExists(db, name + "_insert") &&
        TriggerExists(db, name + "_delete") &&
        TriggerExists(db, name + "_update")) {
      search_indexes_.insert(index.table);
      if (InitializeShortTextIndex(this, db, index)) {
        short_text_indexes_.insert(index.table);
      }
    }
  }
  // Without its trigger (rows were added in bulk), the step is worked out
  // again from every visit.
  if (TableExists(db, "visits_time_step") &&
      !TriggerExists(db, "visits_time_step_insert")) {
    Execute(db, kForgetVisitsTimeStep);
  }
  Execute(db, kCreateVisitsTimeStep);
  if (!HasVisitsTimeStepRow(db)) {
    Execute(db, kFillVisitsTimeStep);
  }
  visits_time_step_kept_ = TriggerExists(db, "visits_time_step_insert");
  return true;
}

bool PennyloomStorageManager::InitializeSearchIndex(
    sqlite3* db,
    const std::string& table,
    const std::string& index,
    const std::string& create_sql,
    const std::string& triggers_sql) {
  const std::string rebuild =
      "INSERT INTO " + index + "(" + index + ") VALUES('rebuild');";
  if (!TableExists(db, index)) {
    // A database from before the index, or a fresh one: index what is there.
    // Without FTS5 in this SQLite the searches simply scan.
    if (!Execute(db, create_sql)) {
      LOG(WARNING) << "PENNYLOOM-STORAGE: No search index for " << table
                   << "; searches scan the table";
      return false;
    }
    if (!Execute(db, rebuild)) {
      Execute(db, "DROP TABLE IF EXISTS " + index + ";");
      return false;
    }
  } else if (!TriggerExists(db, index + "_insert")) {
    // Rows were added without it (in bulk, see PauseRowTriggers): it is
    // made again from the table.
    Execute(db, rebuild);
  }
  return Execute(db, triggers_sql);
}

bool PennyloomStorageManager::ClearVisits() {
  if (!history_db_) {
    return false;
  }
  return Write({HistoryWriteKind::kClearVisits, {}});
}

std::vector<std::string> PennyloomStorageManager::ClearVisitsStatements()
    const {
  if (!HasSearchIndex("visits")) {
    return {kClearVisits};
  }
  return ClearVisitsAndIndexStatements(visits_time_step_kept_);
}

int64_t PennyloomStorageManager::GetVisitsTimeBackstep() const {
  ScopedSqliteStatement statement;
  if (!history_db_ || !visits_time_step_kept_ ||
      !statement.Prepare(history_db_, kSelectVisitsTimeStep) ||
      !statement.StepRow()) {
    return -1;
  }
  return statement.ColumnInt64(0);
}

bool PennyloomStorageManager::Write(HistoryWrite write) {
  ReplaceIfDamaged();
  if (!history_db_) {
    return false;
  }
  // A write that could wait must fit the file that keeps waiting writes.
  CutHistoryWriteTitles(&write);
  if (!IsWholeHistoryWrite(write)) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: Refusing a "
               << HistoryWriteKindName(write.kind)
               << " write whose fields don't fit";
    return false;
  }
  if (!WritesAllowed()) {
    write_queue_.Queue(std::move(write));
    OnWritesWaiting();
    return true;
  }
  switch (write_queue_.RunOrQueue(history_db_, std::move(write))) {
    case HistoryWriteQueue::Outcome::kDone:
      return true;
    case HistoryWriteQueue::Outcome::kQueued:
      OnWritesWaiting();
      return true;
    case HistoryWriteQueue::Outcome::kFailed:
      return false;
  }
  return false;
}

int64_t PennyloomStorageManager::LargestKeptVisitId() const {
  const kept_writes_file::Reader* kept = write_queue_.kept();
  return kept ? kept->largest_visit_id() : 0;
}

bool PennyloomStorageManager::RetryQueuedWrites() {
  ReplaceIfDamaged();
  if (!history_db_) {
    return false;
  }
  RunQueuedNow(SliceEnd());
  if (!write_queue_.empty()) {
    RetryQueuedWritesSoon();
    return false;
  }
  OnQueueEmptied();
  return true;
}

void PennyloomStorageManager::ScheduleWriteRetry() {
  // Without a task loop the writes wait for the next write, read of closed
  // tabs or open.
  PostOnceLater(&write_retry_scheduled_,
                &PennyloomStorageManager::RetryQueuedWritesLater,
                kWriteRetryDelayMs);
}

void PennyloomStorageManager::OnWindowPageLoaded() {
  kept_writes_due_ = {};
}

void PennyloomStorageManager::RetryQueuedWritesLater() {
  write_retry_scheduled_ = false;
  ReplaceIfDamaged();
  if (!history_db_) {
    return;  // The next open schedules the retry.
  }
  if (std::chrono::steady_clock::now() < kept_writes_due_) {
    PostOnceLater(&write_retry_scheduled_,
                  &PennyloomStorageManager::RetryQueuedWritesLater,
                  kKeptWritesPollMs);
    return;
  }
  // A slice a task: the window takes its input and paints in between.
  const size_t waiting = write_queue_.size();
  const bool made = RunQueuedWithoutWaiting(SliceEnd());
  if (write_queue_.empty()) {
    OnQueueEmptied();
  } else if (made && write_queue_.size() < waiting) {
    PostOnceLater(&write_retry_scheduled_,
                  &PennyloomStorageManager::RetryQueuedWritesLater, 0);
  } else {
    ScheduleWriteRetry();
  }
}

void PennyloomStorageManager::RetryQueuedWritesSoon() {
  PostOnceLater(&write_retry_scheduled_,
                &PennyloomStorageManager::RetryQueuedWritesLater, 0);
  if (!write_retry_scheduled_) {
    RetryQueuedWritesNow();
  }
}

void PennyloomStorageManager::RetryQueuedWritesNow() {
  if (RunQueuedWithoutWaiting(std::chrono::steady_clock::time_point::max()) &&
      write_queue_.empty()) {
    OnQueueEmptied();
  } else {
    ScheduleWriteRetry();
  }
}

bool PennyloomStorageManager::RunQueuedWithoutWaiting(
    std::chrono::steady_clock::time_point deadline) {
  // The lock may still be held: find out at once instead of waiting. And
  // the slices don't wait for the disk at each commit: what they made is
  // synced before the kept copy of it goes (see OnQueueEmptied).
  sqlite3_busy_timeout(history_db_, 0);
  Execute(history_db_, "PRAGMA synchronous=NORMAL;");
  const bool made = RunQueuedNow(deadline);
  if (history_db_) {
    Execute(history_db_,
            "PRAGMA synchronous=" + std::to_string(synchronous_level_) + ";");
    sqlite3_busy_timeout(history_db_, kBusyTimeoutMs);
  }
  return made;
}

sqlite3_stmt* PennyloomStorageManager::TakeCachedStatement(
    const std::string& sql) {
  if (!history_db_) {
    return nullptr;
  }
  auto found = cached_statements_.find(sql);
  if (found != cached_statements_.end()) {
    return sqlite3_stmt_busy(found->second) ? nullptr : found->second;
  }
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare_v3(
      history_db_, sql.c_str(), static_cast<int>(sql.size()) + 1,
      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  OnStatementResult(history_db_, result);
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  cached_statements_.emplace(sql, statement);
  return statement;
}

bool PennyloomStorageManager::TriggerExists(sqlite3* db,
                                            const std::string& trigger) {
  ScopedSqliteStatement statement;
  if (!statement.Prepare(
          db, "SELECT 1 FROM sqlite_master WHERE type='trigger' AND name=?;")) {
    return false;
  }
  statement.BindText(1, trigger);
  return statement.StepRow();
}

bool PennyloomStorageManager::TableExists(sqlite3* db,
                                          const std::string& table) {
  ScopedSqliteStatement statement;
  if (!statement.Prepare(
          db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;")) {
    return false;
  }
  statement.BindText(1, table);
  return statement.StepRow();
}

bool PennyloomStorageManager::ColumnExists(sqlite3* db,
                                           const std::string& table,
                                           const std::string& column) {
  // Table names cannot be bound; callers pass fixed names only.
  const std::string sql = "PRAGMA table_info(" + table + ");";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }

  bool found = false;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(statement, 1);
    if (name && column == reinterpret_cast<const char*>(name)) {
      found = true;
      break;
    }
  }
  sqlite3_finalize(statement);
  return found;
}

ScopedSqliteStatement::~ScopedSqliteStatement() {
  Reset();
}

bool ScopedSqliteStatement::Prepare(sqlite3* db, const char* sql) {
  Reset();
  const int result = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  storage->OnStatementResult(db, result);
  if (statement_) {
    storage->OnStatementHeld();
  }
  return result == SQLITE_OK;
}

bool ScopedSqliteStatement::PrepareOrLog(sqlite3* db,
                                         const char* sql,
                                         const char* error_prefix) {
  if (Prepare(db, sql)) {
    return true;
  }
  LOG(ERROR) << error_prefix << ": " << sqlite3_errmsg(db);
  return false;
}

bool ScopedSqliteStatement::PrepareCachedOrLog(const std::string& sql,
                                               const char* error_prefix) {
  Reset();
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  statement_ = storage->TakeCachedStatement(sql);
  if (statement_) {
    borrowed_ = true;
    storage->OnStatementHeld();
    return true;
  }
  sqlite3* db = storage->GetHistoryDb();
  return db && PrepareOrLog(db, sql.c_str(), error_prefix);
}

bool PrepareOnHistoryDb(ScopedSqliteStatement& statement,
                        const char* sql,
                        const char* error_prefix) {
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  return db && statement.PrepareOrLog(db, sql, error_prefix);
}

bool ScopedSqliteStatement::StepRow() {
  return Step() == SQLITE_ROW;
}

bool ScopedSqliteStatement::StepDoneOrLog(const char* error_prefix) {
  if (Step() == SQLITE_DONE) {
    return true;
  }
  LOG(ERROR) << error_prefix << ": "
             << sqlite3_errmsg(sqlite3_db_handle(statement_));
  return false;
}

void ScopedSqliteStatement::BindText(int index, const std::string& value) {
  sqlite3_bind_text(statement_, index, value.data(),
                    static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void ScopedSqliteStatement::BindInt(int index, int value) {
  sqlite3_bind_int(statement_, index, value);
}

void ScopedSqliteStatement::BindInt64(int index, int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
}

std::string ScopedSqliteStatement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (!text) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(text),
                     sqlite3_column_bytes(statement_, column));
}

int64_t ScopedSqliteStatement::ColumnInt64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

int ScopedSqliteStatement::Step() {
  const int result = sqlite3_step(statement_);
  PennyloomStorageManager::GetInstance()->OnStatementResult(
      sqlite3_db_handle(statement_), result);
  return result;
}

void ScopedSqliteStatement::Reset() {
  if (statement_) {
    PennyloomStorageManager::GetInstance()->OnStatementLetGo();
  }
  if (borrowed_) {
    // Kept for the next search: it ends its read and forgets its values.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    borrowed_ = false;
  } else {
    // Finalising a null statement is a harmless no-op in SQLite.
    sqlite3_finalize(statement_);
  }
  statement_ = nullptr;
}

std::string MakeLikeContainsPattern(const std::string& query) {
  std::string pattern = "%";
  for (char c : query) {
    if (c == '%' || c == '_' || c == '\\') {
      pattern += '\\';
    }
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

void BindUrlOrTitleSearch(ScopedSqliteStatement& statement,
                          const std::string& query,
                          int limit) {
  const std::string pattern = MakeLikeContainsPattern(query);
  statement.BindText(1, pattern);
  statement.BindText(2, pattern);
  statement.BindInt(3, limit);
}

int64_t TimeFromJSONNumber(double value) {
  // 2^63 is exact as a double; int64_t holds [-2^63, 2^63).
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(value) || value >= kLimit || value < -kLimit) {
    return 0;
  }
  return static_cast<int64_t>(value);
}

int64_t GetCurrentTimeMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace client
