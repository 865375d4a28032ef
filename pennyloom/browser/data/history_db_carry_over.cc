#include "pennyloom/browser/data/history_db_carry_over.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/browser/data/history_db_log.h"
#include "pennyloom/browser/data/history_write_queue.h"
#include "pennyloom/browser/data/history_writes.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "shared/browser/file_util.h"

namespace client::history_db_carry_over {

namespace {

using Clock = std::chrono::steady_clock;

// The copies' names inside their folder: SQLite finds the log beside the
// database by its name.
constexpr char kCopyName[] = "/db";
constexpr const char* kCopySuffixes[] = {"", "-wal", "-shm", "-journal"};
// A page size for a log SQLite can't read either (nothing is read then).
constexpr off_t kDefaultPageSize = 4096;
// No value the browser writes is longer: a longer one (damage, or another
// program's) fails its row instead of being read into memory.
constexpr int kMaxValueBytes = 2 * static_cast<int>(kMaxHistoryTextBytes);
// Rows carried over are committed this many at a time: a full disk keeps
// the ones before.
constexpr int kRowsPerTransaction = 2000;
// Ids the browser hands out are counted up from 1; a row of another id
// gets a new one, so that none is near the largest SQLite can give.
constexpr int64_t kLargestCarriedId = int64_t{1} << 52;
// Past a row that doesn't read, the next ids are tried one by one this
// often (a damaged page holds a few dozen rows), then in growing steps.
constexpr int64_t kIdsTriedOneByOne = 64;
// The browser keeps at most this many recently closed tabs.
constexpr int kClosedTabsKept = 10;

using Value = std::variant<std::monostate, int64_t, std::string>;

enum class Type { kText, kInteger };

struct Column {
  const char* name;
  Type type;
  bool required = false;
  bool is_title = false;
  // What a missing or NULL value becomes, for a column with a default.
  std::optional<int64_t> default_value = std::nullopt;
};

struct TableSpec {
  const char* table;
  // In the order of |insert|'s parameters, after the id.
  std::vector<Column> columns;
  const char* insert;
  // Whether the row's values (in |columns|' order) are what the browser
  // writes to the table.
  bool (*fits)(std::vector<Value>& values);
  int64_t Carried::*count;
};

const std::string& Text(const Value& value) {
  static const std::string* empty = new std::string();
  const std::string* text = std::get_if<std::string>(&value);
  return text ? *text : *empty;
}

bool VisitFits(std::vector<Value>& values) {
  // is_product_page is a flag.
  if (const auto* flag = std::get_if<int64_t>(&values[5])) {
    values[5] = int64_t{*flag != 0};
  }
  return PennyloomHistoryManager::ShouldRecordUrl(Text(values[0]));
}

bool BookmarkFits(std::vector<Value>& values) {
  return !Text(values[0]).empty();
}

// A reopened tab opens only the web.
bool ClosedTabFits(std::vector<Value>& values) {
  return IsWebURL(Text(values[0]));
}

bool OmnibarInputFits(std::vector<Value>& values) {
  return !Text(values[0]).empty();
}

const std::vector<TableSpec>& Tables() {
  static const std::vector<TableSpec>* tables = new std::vector<TableSpec>{
      {"visits",
       {{"url", Type::kText, true},
        {"title", Type::kText, false, true},
        {"visit_time", Type::kInteger, true},
        {"transition_type", Type::kInteger, false, false, 0},
        {"is_product_page", Type::kInteger, false, false, 0},
        {"miner_id", Type::kText},
        {"identifier_product", Type::kText}},
       "INSERT OR IGNORE INTO visits (id, url, title, visit_time, "
       "transition_type, is_product_page, miner_id, identifier_product) "
       "VALUES (?, ?, ?, ?, ?, ?, ?, ?);",
       &VisitFits,
       &Carried::visits},
      {"bookmarks",
       {{"url", Type::kText, true},
        {"title", Type::kText, false, true},
        {"created_time", Type::kInteger, true},
        {"visit_count", Type::kInteger, false, false, 0}},
       "INSERT OR IGNORE INTO bookmarks (id, url, title, created_time, "
       "visit_count) VALUES (?, ?, ?, ?, ?);",
       &BookmarkFits,
       &Carried::bookmarks},
      {"closed_tabs",
       {{"url", Type::kText, true},
        {"title", Type::kText, false, true},
        {"closed_time", Type::kInteger, true}},
       "INSERT OR IGNORE INTO closed_tabs (id, url, title, closed_time) "
       "VALUES (?, ?, ?, ?);",
       &ClosedTabFits,
       &Carried::closed_tabs},
      {"omnibar_inputs",
       {{"input_text", Type::kText, true},
        {"input_type", Type::kText, true},
        {"url", Type::kText},
        {"input_time", Type::kInteger, true}},
       "INSERT OR IGNORE INTO omnibar_inputs (id, input_text, input_type, "
       "url, input_time) VALUES (?, ?, ?, ?, ?);",
       &OmnibarInputFits,
       &Carried::omnibar_inputs},
  };
  return *tables;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes a folder of reading copies: only the files this code makes in it.
void RemoveCopiesFolder(const std::string& folder) {
  for (const char* suffix : kCopySuffixes) {
    unlink((folder + kCopyName + suffix).c_str());
  }
  if (rmdir(folder.c_str()) != 0) {
    LOG(WARNING) << "PENNYLOOM-STORAGE: Could not remove " << folder;
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Copies of a set-aside database and its log, in a private folder beside
// them, removed when this ends.
class ReadingCopies {
 public:
  ~ReadingCopies() {
    if (!folder_.empty()) {
      RemoveCopiesFolder(folder_);
    }
  }

  // False when the copies could not be made (no room); |*anything| says
  // whether there is anything to read.
  bool Make(const std::string& aside, bool* anything) {
    const std::string log = aside + "-wal";
    const bool has_database = IsRegularFile(aside);
    const bool has_log = IsRegularFile(log);
    *anything = has_database || has_log;
    if (!*anything) {
      return true;
    }
    std::string folder = aside + kCopiesSuffix + "XXXXXX";
    if (!mkdtemp(folder.data())) {
      return false;
    }
    folder_ = folder;
    database_ = folder_ + kCopyName;
    if (has_database ? !file_util::CopyRegularFile(aside, database_)
                     : !MakeEmptyFile(database_)) {
      return false;
    }
    if (!has_log) {
      return true;
    }
    const std::string log_copy = database_ + "-wal";
    if (!file_util::CopyRegularFile(log, log_copy)) {
      return false;
    }
    // SQLite drops the log of a database shorter than a page: the log may
    // hold every page (the file was emptied or cut, or a folder stood in
    // its place). Pages found neither in the log nor in the file read as
    // zeros, which SQLite finds damaged: their rows are left.
    const history_db_log::Reading reading = history_db_log::Read(log_copy);
    const off_t page =
        reading.has_header ? reading.page_size : kDefaultPageSize;
    struct stat info;
    if (stat(database_.c_str(), &info) == 0 && info.st_size < page) {
      return truncate(database_.c_str(), page) == 0;
    }
    return true;
  }

  const std::string& database() const { return database_; }

 private:
  static bool MakeEmptyFile(const std::string& path) {
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      return false;
    }
    close(fd);
    return true;
  }

  std::string folder_;
  std::string database_;
};

int StopAtDeadline(void* deadline) {
  return Clock::now() >= *static_cast<Clock::time_point*>(deadline) ? 1 : 0;
}

// A read-only way into the copy: damage or another program's schema can't
// run code, hold the thread past the deadline or read a huge value. The
// schema is taken as it reads ("writable_schema", never written to): else
// SQLite refuses a whole file cut shorter than its header says.
class Source {
 public:
  Source(const std::string& path, Clock::time_point deadline)
      : deadline_(deadline) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_progress_handler(db_, 1000, &StopAtDeadline, &deadline_);
    sqlite3_exec(db_,
                 "PRAGMA query_only=ON; PRAGMA cell_size_check=ON; "
                 "PRAGMA writable_schema=ON;",
                 nullptr, nullptr, nullptr);
  }
  ~Source() { sqlite3_close(db_); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  sqlite3* get() const { return db_; }
  bool TimeIsUp() const { return Clock::now() >= deadline_; }

  // The columns |table| has, when it is a table with rows of its own.
  std::optional<std::vector<std::string>> ColumnsOf(const char* table) {
    sqlite3_stmt* statement = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_,
                           "SELECT 1 FROM sqlite_master WHERE type = 'table' "
                           "AND name = ? AND rootpage > 0;",
                           -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
      found = sqlite3_step(statement) == SQLITE_ROW;
    }
    sqlite3_finalize(statement);
    if (!found) {
      return std::nullopt;
    }
    std::vector<std::string> columns;
    // The table's name is one of the fixed names above.
    const std::string pragma =
        std::string("PRAGMA table_info(\"") + table + "\");";
    if (sqlite3_prepare_v2(db_, pragma.c_str(), -1, &statement, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(statement, 1);
        if (name) {
          columns.push_back(reinterpret_cast<const char*>(name));
        }
      }
    }
    sqlite3_finalize(statement);
    return columns;
  }

 private:
  sqlite3* db_ = nullptr;
  Clock::time_point deadline_;
};

// Writes the rows into the new database, a transaction every
// kRowsPerTransaction rows; counts them once they are committed.
class Destination {
 public:
  explicit Destination(sqlite3* into) : into_(into) {}
  ~Destination() {
    if (open_) {
      sqlite3_exec(into_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
  }
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  // Inserts one row with |statement|; false once the database takes no
  // more.
  bool Insert(sqlite3_stmt* statement,
              int64_t id,
              const std::vector<Value>& values,
              int64_t Carried::*count) {
    if (!Begin()) {
      return false;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (id > 0 && id <= kLargestCarriedId) {
      sqlite3_bind_int64(statement, 1, id);
    }
    for (size_t i = 0; i < values.size(); ++i) {
      const int index = static_cast<int>(i) + 2;
      if (const auto* number = std::get_if<int64_t>(&values[i])) {
        sqlite3_bind_int64(statement, index, *number);
      } else if (const auto* text = std::get_if<std::string>(&values[i])) {
        sqlite3_bind_text(statement, index, text->data(),
                          static_cast<int>(text->size()), SQLITE_TRANSIENT);
      }
    }
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (result != SQLITE_DONE) {
      return Fail(result);
    }
    if (sqlite3_changes(into_) > 0) {
      ++(waiting_.*count);
    }
    return ++in_transaction_ < kRowsPerTransaction || Commit();
  }

  // Commits what waits; false when the database did not take it.
  bool Commit() {
    if (!open_) {
      return true;
    }
    open_ = false;
    in_transaction_ = 0;
    const int result =
        sqlite3_exec(into_, "COMMIT;", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
      if (!sqlite3_get_autocommit(into_)) {
        sqlite3_exec(into_, "ROLLBACK;", nullptr, nullptr, nullptr);
      }
      return Fail(result);
    }
    carried_.visits += waiting_.visits;
    carried_.bookmarks += waiting_.bookmarks;
    carried_.closed_tabs += waiting_.closed_tabs;
    carried_.omnibar_inputs += waiting_.omnibar_inputs;
    waiting_ = Carried();
    return true;
  }

  // Runs |sql| in the open transaction; the number of rows it changed, or
  // -1.
  int Run(const char* sql) {
    if (!Begin() ||
        sqlite3_exec(into_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return -1;
    }
    return sqlite3_changes(into_);
  }

  // The database takes no more: what waits is not kept.
  bool Fail(int result) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: The new History.db took no more of the "
                  "old one's rows: "
               << sqlite3_errstr(result);
    if (open_ && !sqlite3_get_autocommit(into_)) {
      sqlite3_exec(into_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    open_ = false;
    failed_ = true;
    waiting_ = Carried();
    return false;
  }

  // Opens a transaction unless one is open; false once the database takes
  // no more.
  bool Begin() {
    if (failed_) {
      return false;
    }
    if (open_) {
      return true;
    }
    const int result =
        sqlite3_exec(into_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
      return Fail(result);
    }
    open_ = true;
    return true;
  }

  sqlite3* get() const { return into_; }
  Carried& waiting() { return waiting_; }
  const Carried& carried() const { return carried_; }
  bool failed() const { return failed_; }

 private:
  sqlite3* const into_;
  bool open_ = false;
  bool failed_ = false;
  int in_transaction_ = 0;
  Carried waiting_;
  Carried carried_;
};

// The values of the row |statement| stands on (its columns after the
// rowid), as |spec| wants them; none when the row is not one the browser
// writes.
std::optional<std::vector<Value>> ReadRow(sqlite3_stmt* statement,
                                          const TableSpec& spec) {
  std::vector<Value> values;
  values.reserve(spec.columns.size());
  for (size_t i = 0; i < spec.columns.size(); ++i) {
    const Column& column = spec.columns[i];
    const int index = static_cast<int>(i) + 1;
    const int type = sqlite3_column_type(statement, index);
    if (type == SQLITE_NULL) {
      if (column.required) {
        return std::nullopt;
      }
      values.push_back(column.default_value ? Value(*column.default_value)
                                            : Value());
    } else if (column.type == Type::kInteger && type == SQLITE_INTEGER) {
      values.push_back(sqlite3_column_int64(statement, index));
    } else if (column.type == Type::kText && type == SQLITE_TEXT) {
      const unsigned char* text = sqlite3_column_text(statement, index);
      std::string value(reinterpret_cast<const char*>(text),
                        sqlite3_column_bytes(statement, index));
      if (column.is_title) {
        CutToTitleLength(&value);
      } else if (value.size() > kMaxHistoryTextBytes) {
        return std::nullopt;
      }
      values.push_back(std::move(value));
    } else {
      return std::nullopt;
    }
  }
  if (!spec.fits(values)) {
    return std::nullopt;
  }
  return values;
}

// Reads |spec|'s table in the order of its rows' ids, from the first id on,
// going past every row that doesn't read.
class TableReader {
 public:
  TableReader(Source& source,
              Destination& destination,
              const TableSpec& spec,
              const std::vector<std::string>& present)
      : source_(source), destination_(destination), spec_(spec) {
    std::string sql = "SELECT rowid";
    for (const Column& column : spec.columns) {
      bool has = false;
      for (const std::string& name : present) {
        has = has || name == column.name;
      }
      // A column an older version had not added yet reads as its default.
      sql += has ? std::string(", \"") + column.name + "\"" : ", NULL";
    }
    sql += std::string(" FROM \"") + spec.table +
           "\" WHERE rowid >= ? ORDER BY rowid;";
    if (sqlite3_prepare_v2(source.get(), sql.c_str(), -1, &select_, nullptr) !=
        SQLITE_OK) {
      LOG(WARNING) << "PENNYLOOM-STORAGE: The old History.db's " << spec.table
                   << " can't be read: " << sqlite3_errmsg(source.get());
    }
    if (sqlite3_prepare_v2(destination.get(), spec.insert, -1, &insert_,
                           nullptr) != SQLITE_OK) {
      LOG(ERROR) << "PENNYLOOM-STORAGE: Can't carry " << spec.table
                 << " over: " << sqlite3_errmsg(destination.get());
      // The new database lacks its tables (no room to make them).
      destination.Fail(sqlite3_errcode(destination.get()));
    }
  }
  ~TableReader() {
    sqlite3_finalize(select_);
    sqlite3_finalize(insert_);
  }
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // Carries every row that reads; false when the destination took no more.
  bool CarryAll() {
    if (!select_ || !insert_) {
      return !destination_.failed();
    }
    int64_t from = std::numeric_limits<int64_t>::min();
    while (!source_.TimeIsUp()) {
      int result = Seek(from);
      while (result == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(select_, 0);
        if (std::optional<std::vector<Value>> values =
                ReadRow(select_, spec_)) {
          if (!destination_.Insert(insert_, id, *values, spec_.count)) {
            return false;
          }
        } else {
          ++left_out_;
        }
        if (id == std::numeric_limits<int64_t>::max()) {
          return true;
        }
        from = id + 1;
        result = sqlite3_step(select_);
      }
      if (result == SQLITE_DONE || !FindReadableFrom(&from)) {
        return true;
      }
    }
    return true;
  }

  int64_t left_out() const { return left_out_; }

 private:
  // Steps the select from the first row whose id is at least |from|:
  // SQLITE_ROW or SQLITE_DONE when that reads.
  int Seek(int64_t from) {
    sqlite3_reset(select_);
    sqlite3_bind_int64(select_, 1, from);
    return sqlite3_step(select_);
  }

  bool Reads(int64_t from) {
    const int result = Seek(from);
    return result == SQLITE_ROW || result == SQLITE_DONE;
  }

  // Rows from |*from| on don't read (a damaged page, or a damaged row):
  // finds the first id past them from which reading goes on. False when
  // none is found (or the time is up).
  bool FindReadableFrom(int64_t* from) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t bad = *from;
    // The rows of one damaged page are usually a few dozen ids in a row.
    for (int64_t step = 1; step <= kIdsTriedOneByOne; ++step) {
      if (bad > kMax - step || source_.TimeIsUp()) {
        return false;
      }
      if (Reads(bad + step)) {
        *from = bad + step;
        return true;
      }
    }
    bad += kIdsTriedOneByOne;
    // Then in doubling steps to a place that reads, and back by halves to
    // where the damage ends.
    int64_t good = bad;
    for (int64_t gap = kIdsTriedOneByOne;;
         gap = gap > kMax / 2 ? kMax : gap * 2) {
      if (source_.TimeIsUp()) {
        return false;
      }
      good = bad > kMax - gap ? kMax : bad + gap;
      if (Reads(good)) {
        break;
      }
      if (good == kMax) {
        return false;
      }
      bad = good;
    }
    while (good - bad > 1 && !source_.TimeIsUp()) {
      const int64_t middle = bad + (good - bad) / 2;
      (Reads(middle) ? good : bad) = middle;
    }
    *from = good;
    return true;
  }

  Source& source_;
  Destination& destination_;
  const TableSpec& spec_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  int64_t left_out_ = 0;
};

// The notes of which kept writes the old database had made: they are not
// made again over what was carried over. A small table, read as it reads.
void CarryMadeWrites(Source& source, Destination& destination) {
  if (!source.ColumnsOf("queued_writes_made")) {
    return;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(source.get(),
                         "SELECT run, last_number FROM queued_writes_made;", -1,
                         &statement, nullptr) != SQLITE_OK) {
    return;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    if (sqlite3_column_type(statement, 0) != SQLITE_TEXT ||
        sqlite3_column_type(statement, 1) != SQLITE_INTEGER) {
      continue;
    }
    const std::string run(
        reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
        sqlite3_column_bytes(statement, 0));
    if (HistoryWriteQueue::NoteMadeWrites(destination.get(), run,
                                          sqlite3_column_int64(statement, 1)) !=
        SQLITE_OK) {
      break;
    }
  }
  sqlite3_finalize(statement);
}

// The largest ids the old database's tables had handed out: new rows get
// ids past them, so that a write kept from an earlier run never names a new
// row by a lost one's id.
void CarryIdSequences(Source& source, Destination& destination) {
  if (!source.ColumnsOf("sqlite_sequence")) {
    return;
  }
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* raise = nullptr;
  sqlite3_stmt* add = nullptr;
  if (sqlite3_prepare_v2(source.get(),
                         "SELECT seq FROM sqlite_sequence WHERE name = ?;", -1,
                         &read, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(destination.get(),
                         "UPDATE sqlite_sequence SET seq = max(seq, ?2) "
                         "WHERE name = ?1;",
                         -1, &raise, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(destination.get(),
                         "INSERT INTO sqlite_sequence (name, seq) "
                         "SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM "
                         "sqlite_sequence WHERE name = ?1);",
                         -1, &add, nullptr) == SQLITE_OK) {
    for (const TableSpec& spec : Tables()) {
      sqlite3_bind_text(read, 1, spec.table, -1, SQLITE_STATIC);
      if (sqlite3_step(read) == SQLITE_ROW &&
          sqlite3_column_type(read, 0) == SQLITE_INTEGER) {
        const int64_t last = sqlite3_column_int64(read, 0);
        for (sqlite3_stmt* statement : {raise, add}) {
          sqlite3_bind_text(statement, 1, spec.table, -1, SQLITE_STATIC);
          sqlite3_bind_int64(statement, 2, last);
          if (last > 0 && last <= kLargestCarriedId && destination.Begin()) {
            sqlite3_step(statement);
          }
          sqlite3_reset(statement);
        }
      }
      sqlite3_reset(read);
    }
  }
  sqlite3_finalize(read);
  sqlite3_finalize(raise);
  sqlite3_finalize(add);
}

}  // namespace

Carried CarryOver(const std::string& aside,
                  sqlite3* into,
                  Clock::time_point deadline) {
  Carried carried;
  ReadingCopies copies;
  bool anything = false;
  if (!copies.Make(aside, &anything)) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: No room to read " << aside;
    carried.shortfall = Carried::Shortfall::kNotTaken;
    return carried;
  }
  if (!anything) {
    return carried;
  }
  Source source(copies.database(), deadline);
  if (!source.get()) {
    return carried;
  }
  Destination destination(into);
  int64_t left_out = 0;
  for (const TableSpec& spec : Tables()) {
    const std::optional<std::vector<std::string>> columns =
        source.ColumnsOf(spec.table);
    if (!columns) {
      continue;
    }
    TableReader reader(source, destination, spec, *columns);
    const bool taken = reader.CarryAll();
    left_out += reader.left_out();
    if (!taken) {
      break;
    }
  }
  if (!destination.failed()) {
    // As many closed tabs as the browser keeps, the newest.
    const std::string prune =
        "DELETE FROM closed_tabs WHERE id NOT IN (SELECT id FROM closed_tabs "
        "ORDER BY closed_time DESC LIMIT " +
        std::to_string(kClosedTabsKept) + ");";
    const int pruned = destination.Run(prune.c_str());
    if (pruned > 0) {
      destination.waiting().closed_tabs -= pruned;
    }
    CarryIdSequences(source, destination);
    CarryMadeWrites(source, destination);
    destination.Commit();
  }
  carried = destination.carried();
  if (destination.failed()) {
    carried.shortfall = Carried::Shortfall::kNotTaken;
  } else if (source.TimeIsUp()) {
    carried.shortfall = Carried::Shortfall::kTimeUp;
  }
  LOG(WARNING) << "PENNYLOOM-STORAGE: Carried over from the old History.db: "
               << carried.visits << " visits, " << carried.bookmarks
               << " bookmarks, " << carried.closed_tabs << " closed tabs, "
               << carried.omnibar_inputs << " omnibar inputs; " << left_out
               << " rows the browser doesn't keep left out";
  return carried;
}

void RemoveLeftCopies(const std::string& db_path) {
  const std::string folder = FolderOf(db_path);
  const std::string prefix = NameOf(db_path);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) {
    return;
  }
  std::vector<std::string> left;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    const std::string path = folder + "/" + name;
    struct stat info;
    if (name.starts_with(prefix) &&
        name.find(kCopiesSuffix) != std::string::npos &&
        lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      left.push_back(path);
    }
  }
  for (const std::string& path : left) {
    RemoveCopiesFolder(path);
  }
}

}  // namespace client::history_db_carry_over
