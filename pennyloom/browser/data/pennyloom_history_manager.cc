#include "pennyloom/browser/data/pennyloom_history_manager.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client {

namespace {

PennyloomHistoryManager* g_history_manager = nullptr;

// The schemes of addresses that are no visit: the browser's and the
// engine's own pages, scripts, data, local files and a page's source.
constexpr const char* kSkipSchemes[] = {"about",
                                        "chrome",
                                        "chrome-extension",
                                        "chrome-devtools",
                                        "pennyloom",
                                        "pennyloom-colossix",
                                        "data",
                                        "javascript",
                                        "file",
                                        "view-source"};

// The largest id the visits table has used: AUTOINCREMENT's sequence never
// goes back, also when rows are deleted. Its table comes with the first
// table made with AUTOINCREMENT.
constexpr char kHasIdSequence[] =
    "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
    "name='sqlite_sequence';";
constexpr char kSelectLastVisitId[] =
    "SELECT IFNULL((SELECT seq FROM sqlite_sequence WHERE name='visits'), 0);";
constexpr char kSelectRecentVisits[] =
    "SELECT id, url, title, visit_time, is_product_page, miner_id, "
    "identifier_product FROM visits ORDER BY visit_time DESC LIMIT ?;";
// The query is matched as plain text: the pattern escapes LIKE's wildcards.
constexpr char kSearchVisits[] =
    "SELECT id, url, title, visit_time, is_product_page, miner_id, "
    "identifier_product FROM visits "
    "WHERE url LIKE ? ESCAPE '\\' OR title LIKE ? ESCAPE '\\' "
    "ORDER BY visit_time DESC LIMIT ?;";
// The same search over the newest visits only (by the time index, stopping
// at the limit). When they hold enough matches, those are the answer and the
// rest of the table is never read.
constexpr char kSearchRecentVisits[] =
    "SELECT id, url, title, visit_time, is_product_page, miner_id, "
    "identifier_product FROM visits WHERE visit_time >= IFNULL("
    "(SELECT visit_time FROM visits ORDER BY visit_time DESC "
    "LIMIT 1 OFFSET 499), -9223372036854775807) "
    "AND (url LIKE ?1 ESCAPE '\\' OR title LIKE ?2 ESCAPE '\\') "
    "ORDER BY visit_time DESC LIMIT ?3;";
// The same search with the trigram index as a pre-filter: only rows that hold
// every trigram of the query are tested with LIKE, which alone decides. The
// index drives the read (a list of its rows would be a temporary table to
// build and drop on every keystroke); ties come lower id first, as the time
// index gives them to the plain search.
constexpr char kSearchIndexedVisits[] =
    "SELECT v.id, v.url, v.title, v.visit_time, v.is_product_page, "
    "v.miner_id, v.identifier_product FROM visits_fts JOIN visits v "
    "ON v.id = visits_fts.rowid WHERE visits_fts MATCH ?4 "
    "AND (v.url LIKE ?1 ESCAPE '\\' OR v.title LIKE ?2 ESCAPE '\\') "
    "ORDER BY v.visit_time DESC, v.id LIMIT ?3;";
// The matching visits, newest id first, as the index streams them (?3 is
// bound but unused: the reader stops on its own).
constexpr char kSearchIndexedVisitsByIdDesc[] =
    "SELECT v.id, v.url, v.title, v.visit_time, v.is_product_page, "
    "v.miner_id, v.identifier_product FROM visits_fts JOIN visits v "
    "ON v.id = visits_fts.rowid WHERE visits_fts MATCH ?4 "
    "AND (v.url LIKE ?1 ESCAPE '\\' OR v.title LIKE ?2 ESCAPE '\\') "
    "AND ?3 IS NOT NULL ORDER BY visits_fts.rowid DESC;";

constexpr char kSelectClosedTabsNewestFirst[] =
    "SELECT id, url, title, closed_time FROM closed_tabs "
    "ORDER BY closed_time DESC;";

constexpr char kSelectRecentOmnibarInputs[] =
    "SELECT id, input_text, input_type, url, input_time FROM omnibar_inputs "
    "ORDER BY input_time DESC LIMIT ?;";
constexpr char kSearchOmnibarInputs[] =
    "SELECT id, input_text, input_type, url, input_time FROM omnibar_inputs "
    "WHERE input_text LIKE ?1 ESCAPE '\\' ORDER BY input_time DESC LIMIT ?3;";
constexpr char kSearchRecentOmnibarInputs[] =
    "SELECT id, input_text, input_type, url, input_time FROM omnibar_inputs "
    "WHERE input_time >= IFNULL((SELECT input_time FROM omnibar_inputs "
    "ORDER BY input_time DESC LIMIT 1 OFFSET 499), -9223372036854775807) "
    "AND input_text LIKE ?1 ESCAPE '\\' ORDER BY input_time DESC LIMIT ?3;";
constexpr char kSearchIndexedOmnibarInputs[] =
    "SELECT i.id, i.input_text, i.input_type, i.url, i.input_time "
    "FROM omnibar_inputs_fts JOIN omnibar_inputs i "
    "ON i.id = omnibar_inputs_fts.rowid WHERE omnibar_inputs_fts MATCH ?4 "
    "AND i.input_text LIKE ?1 ESCAPE '\\' "
    "ORDER BY i.input_time DESC, i.id LIMIT ?3;";

sqlite3* HistoryDb() {
  return PennyloomStorageManager::GetInstance()->GetHistoryDb();
}

// Makes a write, or keeps it for later while another connection holds the
// database's lock (see PennyloomStorageManager::Write).
bool Write(HistoryWriteKind kind, std::vector<BoundValue> fields) {
  return PennyloomStorageManager::GetInstance()->Write(
      {kind, std::move(fields)});
}

// The largest id the visits table has used (0 before its first row); none
// when the database can't be read.
std::optional<int64_t> LastUsedVisitId() {
  ScopedSqliteStatement has_sequence;
  if (!has_sequence.PrepareCachedOrLog(
          kHasIdSequence, "PENNYLOOM-HISTORY: Failed to prepare statement") ||
      !has_sequence.StepRow()) {
    return std::nullopt;
  }
  if (has_sequence.ColumnInt64(0) == 0) {
    return 0;
  }
  has_sequence.Reset();
  ScopedSqliteStatement last;
  if (!last.PrepareCachedOrLog(
          kSelectLastVisitId,
          "PENNYLOOM-HISTORY: Failed to prepare statement") ||
      !last.StepRow()) {
    return std::nullopt;
  }
  return last.ColumnInt64(0);
}

// The largest id the visits still waiting to be added name: this run's,
// and those kept at the last quit.
int64_t LargestWaitingVisitId() {
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  int64_t largest = storage->LargestKeptVisitId();
  for (const QueuedWrite& queued : storage->QueuedWrites()) {
    if (queued.write.kind == HistoryWriteKind::kAddVisit) {
      largest = std::max(largest, AddedVisitId(queued.write));
    }
  }
  return largest;
}

HistoryVisit ReadVisit(const ScopedSqliteStatement& statement) {
  HistoryVisit visit;
  visit.id = statement.ColumnInt64(0);
  visit.url = statement.ColumnText(1);
  visit.title = statement.ColumnText(2);
  visit.visit_time = statement.ColumnInt64(3);
  visit.is_product_page = statement.ColumnInt64(4) != 0;
  visit.miner_id = statement.ColumnText(5);
  visit.identifier_product = statement.ColumnText(6);
  return visit;
}

// The byte offset at which each UTF-8 character of |text| starts, and the
// text's length last; empty when |text| is not UTF-8.
std::vector<size_t> CharacterOffsets(const std::string& query) {
  std::vector<size_t> offsets;
  size_t i = 0;
  while (i < query.size()) {
    const unsigned char lead = static_cast<unsigned char>(query[i]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > query.size()) {
      return {};
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(query[i + k]) & 0xC0) != 0x80) {
        return {};
      }
    }
    offsets.push_back(i);
    i += length;
  }
  offsets.push_back(query.size());
  return offsets;
}

// Trigrams need three characters; text that is not UTF-8 is left to LIKE
// alone, which compares bytes.
bool CanUseTrigramIndex(const std::string& query) {
  return CharacterOffsets(query).size() > 3;
}

// An FTS5 string literal holding |text|.
std::string QuotedForFts(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}

// The FTS5 query for rows that can hold |query| (three characters or more):
// every row that holds it holds each of its trigrams. Trigrams three
// characters apart (and the last) cover the text; asking for all of them as
// one phrase would make the index read every trigram's positions, which
// costs far more than the few rows it spares LIKE.
std::string MakeTrigramQuery(const std::string& query) {
  const std::vector<size_t> offsets = CharacterOffsets(query);
  if (offsets.size() < 4) {
    return QuotedForFts(query);  // Matches nothing: too short for a trigram.
  }
  const size_t characters = offsets.size() - 1;
  std::string any;
  const auto add = [&](size_t first) {
    any += (any.empty() ? "" : " AND ") +
           QuotedForFts(query.substr(offsets[first],
                                     offsets[first + 3] - offsets[first]));
  };
  for (size_t first = 0; first + 3 <= characters; first += 3) {
    add(first);
  }
  if (characters % 3 != 0) {
    add(characters - 3);
  }
  return any;
}

bool StartsWithIgnoringAsciiCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// The part of |query| the trigram index is asked for: without the start
// ("https://", "www.") that nearly every address shares, whose trigrams
// would make the index read almost every row's positions. Any row holding
// the query holds this part, and LIKE still tests the whole query.
std::string IndexedPart(const std::string& query) {
  std::string part = query;
  for (const char* common : {"https://", "http://", "www."}) {
    const size_t length = strlen(common);
    if (StartsWithIgnoringAsciiCase(part, common) &&
        CanUseTrigramIndex(part.substr(length))) {
      part.erase(0, length);
    }
  }
  return part;
}

OmnibarInput ReadOmnibarInput(const ScopedSqliteStatement& statement) {
  OmnibarInput input;
  input.id = statement.ColumnInt64(0);
  input.input_text = statement.ColumnText(1);
  input.input_type = statement.ColumnText(2);
  input.url = statement.ColumnText(3);
  input.input_time = statement.ColumnInt64(4);
  return input;
}

// The plain and the newest-rows forms of one text search, newest first. Each
// binds ?1 and ?2 to the LIKE pattern and ?3 to the limit; the indexed forms
// bind ?4 to the trigram query as well.
struct TextSearch {
  const char* table;
  const char* plain;
  const char* recent;
  // For text too short for trigrams: the columns read, the searched columns
  // and the LIKE test on ?1 (and ?2), the trigram index, and whether the
  // table's clock step is kept (see ReadIndexedVisitsNewestIdFirst).
  const char* select_list;
  std::array<const char*, 2> columns;
  const char* like;
  const char* index;
  bool keeps_time_step;
};

// One or two ASCII characters: too short for a trigram of its own. (Other
// short text is rare in an address bar and scans.)
bool IsShortAsciiText(const std::string& query) {
  if (query.empty() || query.size() > 2) {
    return false;
  }
  return std::all_of(query.begin(), query.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// The place of every occurrence of the trigrams that begin with |lowered|
// (in small letters, as the index keeps them): ?1 and ?2 bound the range.
std::string TrigramRowsSql(const TextSearch& search) {
  return std::string("SELECT doc FROM temp.") + search.index +
         "_instances WHERE term >= ?1 AND term < ?2;";
}

// The rows whose |column| ends in |lowered| (one character: or whose last two
// characters begin with it): ?1 is the text, ?2 its last character moved up
// by one.
std::string TailRowsSql(const TextSearch& search,
                        const char* column,
                        bool one_character) {
  const std::string from = std::string("SELECT id FROM ") + search.table;
  const std::string tail1 = std::string("lower(substr(") + column + ", -1))";
  const std::string tail2 = std::string("lower(substr(") + column + ", -2))";
  if (one_character) {
    return from + " WHERE " + tail1 + " = ?1 UNION ALL " + from + " WHERE " +
           tail2 + " >= ?1 AND " + tail2 + " < ?2;";
  }
  return from + " WHERE " + tail2 + " = ?1;";
}

void CollectIds(const std::string& sql,
                const std::string& lowered,
                const std::string& end,
                std::set<int64_t>* ids) {
  ScopedSqliteStatement statement;
  if (!statement.PrepareCachedOrLog(
          sql, "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return;
  }
  statement.BindText(1, lowered);
  statement.BindText(2, end);
  while (statement.StepRow()) {
    ids->insert(statement.ColumnInt64(0));
  }
}

// The rows whose searched columns can hold |lowered| (one or two characters),
// newest id first: where it begins a trigram, or where it lies in a column's
// last two characters, which no trigram begins (the tail indexes find those).
std::vector<int64_t> ShortTextCandidateIds(const TextSearch& search,
                                           const std::string& lowered) {
  std::string end = lowered;
  end.back() = static_cast<char>(end.back() + 1);
  std::set<int64_t> ids;
  CollectIds(TrigramRowsSql(search), lowered, end, &ids);
  for (const char* column : search.columns) {
    if (column) {
      CollectIds(TailRowsSql(search, column, lowered.size() == 1), lowered, end,
                 &ids);
    }
  }
  return std::vector<int64_t>(ids.rbegin(), ids.rend());
}

int64_t RowTime(const HistoryVisit& visit) {
  return visit.visit_time;
}

int64_t RowTime(const OmnibarInput& input) {
  return input.input_time;
}

// Keeps the best |limit| rows of those read one by one: newest first, ties
// lower id first, as the time indexes give them to the plain search.
template <typename Row>
class NewestRows {
 public:
  explicit NewestRows(int limit) : wanted_(static_cast<size_t>(limit)) {}

  // Whether no row stored before |row| (a lower id) can be kept any more:
  // such rows are at most |backstep| newer than |row| (see
  // ReadIndexedVisitsNewestIdFirst). Never when |backstep| is unknown (< 0).
  bool EndsAt(const Row& row, int64_t backstep) const {
    return backstep >= 0 && rows_.size() == wanted_ &&
           RowTime(row) + backstep < RowTime(rows_.back());
  }

  void Add(Row row) {
    rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), row, Newer),
                 std::move(row));
    if (rows_.size() > wanted_) {
      rows_.pop_back();
    }
  }

  std::vector<Row> Take() { return std::move(rows_); }

 private:
  static bool Newer(const Row& a, const Row& b) {
    return RowTime(a) != RowTime(b) ? RowTime(a) > RowTime(b) : a.id < b.id;
  }

  size_t wanted_;
  std::vector<Row> rows_;
};

// Text of one or two characters that the newest rows don't hold enough of:
// the candidates are read newest id first, each tested with LIKE, which
// alone decides.
template <typename Row, typename ReadRow>
std::vector<Row> RunShortTextSearch(const TextSearch& search,
                                    const std::string& query,
                                    int limit,
                                    int64_t backstep,
                                    ReadRow read_row) {
  const std::vector<int64_t> ids =
      ShortTextCandidateIds(search, LowerAscii(query));
  if (ids.empty()) {
    return {};
  }
  ScopedSqliteStatement statement;
  if (!statement.PrepareCachedOrLog(
          std::string("SELECT ") + search.select_list + " FROM " +
              search.table + " WHERE " + search.table + ".id = ?4 AND (" +
              search.like + ");",
          "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return {};
  }
  // The patterns stay bound while the statement is reset for each id.
  BindUrlOrTitleSearch(statement, query, limit);
  NewestRows<Row> newest(limit);
  for (int64_t id : ids) {
    statement.BindInt64(4, id);
    const bool found = statement.StepRow();
    std::optional<Row> row;
    if (found) {
      row = read_row(statement);
    }
    sqlite3_reset(statement.get());
    if (!row) {
      continue;
    }
    if (newest.EndsAt(*row, backstep)) {
      break;
    }
    newest.Add(std::move(*row));
  }
  return newest.Take();
}

template <typename Row, typename ReadRow>
std::vector<Row> RunTextSearch(const char* sql,
                               const std::string& query,
                               int limit,
                               ReadRow read_row) {
  ScopedSqliteStatement statement;
  if (!statement.PrepareCachedOrLog(
          sql, "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return {};
  }
  BindUrlOrTitleSearch(statement, query, limit);
  if (sqlite3_bind_parameter_count(statement.get()) >= 4) {
    statement.BindText(4, MakeTrigramQuery(IndexedPart(query)));
  }
  return ReadAllRows<Row>(statement, read_row);
}

// The omnibar searches on every keystroke; a scan of a large table for text
// that only old rows (or none) hold would stall it. The newest rows answer
// common text; the trigram index finds rare text. Both give exactly the rows
// and order of the plain search.
template <typename Row, typename ReadRow, typename ReadIndexed>
std::vector<Row> SearchNewestFirst(const TextSearch& search,
                                   const std::string& query,
                                   int limit,
                                   ReadRow read_row,
                                   ReadIndexed read_indexed) {
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  const bool indexed =
      storage->HasSearchIndex(search.table) && CanUseTrigramIndex(query);
  const bool short_text =
      storage->HasShortTextIndex(search.table) && IsShortAsciiText(query);
  if ((!indexed && !short_text) || limit <= 0) {
    return RunTextSearch<Row>(search.plain, query, limit, read_row);
  }
  std::vector<Row> recent =
      RunTextSearch<Row>(search.recent, query, limit, read_row);
  if (static_cast<int>(recent.size()) >= limit) {
    return recent;
  }
  if (short_text) {
    const int64_t backstep =
        search.keeps_time_step ? storage->GetVisitsTimeBackstep() : -1;
    return RunShortTextSearch<Row>(search, query, limit, backstep, read_row);
  }
  return read_indexed();
}

// Visits stored later may be older only by the clock's largest step back
// (|backstep|): for visits a stored before b, a's time is at most b's time
// plus the step. So the index can be read newest id first, keeping the best
// |limit| by time (ties: lower id first, as the time index gives them), and
// the read stops at the first visit older than the worst kept by more than
// the step: no visit stored before it can be newer than that.
std::vector<HistoryVisit> ReadIndexedVisitsNewestIdFirst(
    const std::string& query,
    int limit,
    int64_t backstep) {
  ScopedSqliteStatement statement;
  if (!statement.PrepareCachedOrLog(
          kSearchIndexedVisitsByIdDesc,
          "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return {};
  }
  BindUrlOrTitleSearch(statement, query, limit);
  statement.BindText(4, MakeTrigramQuery(IndexedPart(query)));
  NewestRows<HistoryVisit> newest(limit);
  while (statement.StepRow()) {
    HistoryVisit visit = ReadVisit(statement);
    if (newest.EndsAt(visit, backstep)) {
      break;
    }
    newest.Add(std::move(visit));
  }
  return newest.Take();
}

constexpr TextSearch kVisitSearch{
    "visits",
    kSearchVisits,
    kSearchRecentVisits,
    "visits.id, url, title, visit_time, is_product_page, miner_id, "
    "identifier_product",
    {"url", "title"},
    "url LIKE ?1 ESCAPE '\\' OR title LIKE ?2 ESCAPE '\\'",
    "visits_fts",
    true};
constexpr TextSearch kOmnibarInputSearch{
    "omnibar_inputs",
    kSearchOmnibarInputs,
    kSearchRecentOmnibarInputs,
    "omnibar_inputs.id, input_text, input_type, url, input_time",
    {"input_text", nullptr},
    "input_text LIKE ?1 ESCAPE '\\'",
    "omnibar_inputs_fts",
    false};

}  // namespace

// static
PennyloomHistoryManager* PennyloomHistoryManager::GetInstance() {
  if (!g_history_manager) {
    g_history_manager = new PennyloomHistoryManager();
  }
  return g_history_manager;
}

// static
bool PennyloomHistoryManager::ShouldRecordUrl(const std::string& url) {
  // Schemes are read as a browser reads them, whatever their letters' case;
  // an address without one is none the engine reports.
  const std::string scheme = UrlScheme(url);
  if (scheme.empty()) {
    return false;
  }
  return std::none_of(
      std::begin(kSkipSchemes), std::end(kSkipSchemes),
      [&scheme](const char* skipped) { return scheme == skipped; });
}

std::optional<int64_t> PennyloomHistoryManager::AddVisit(
    const std::string& url,
    const std::string& title) {
  if (!ShouldRecordUrl(url)) {
    return std::nullopt;
  }
  sqlite3* db = HistoryDb();
  if (!db) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: No database connection";
    return std::nullopt;
  }
  std::optional<int64_t> id = NextVisitId();
  if (!id) {
    // A damaged database is replaced, and the id read from the new one.
    PennyloomStorageManager::GetInstance()->ReplaceIfDamaged();
    id = NextVisitId();
  }
  if (!id) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: The visits' ids can't be read";
    return std::nullopt;
  }
  if (!Write(HistoryWriteKind::kAddVisit,
             {*id, url, title, GetCurrentTimeMs()})) {
    return std::nullopt;
  }
  return id;
}

std::optional<int64_t> PennyloomHistoryManager::NextVisitId() {
  const std::optional<int64_t> stored = LastUsedVisitId();
  if (!stored) {
    return std::nullopt;
  }
  last_visit_id_ =
      std::max({*stored, last_visit_id_, LargestWaitingVisitId()}) + 1;
  return last_visit_id_;
}

bool PennyloomHistoryManager::MoveVisit(int64_t id,
                                        const std::string& to_url,
                                        const std::string& title) {
  if (!ShouldRecordUrl(to_url)) {
    return false;
  }
  return Write(HistoryWriteKind::kMoveVisit,
               {to_url, title, GetCurrentTimeMs(), id});
}

std::vector<HistoryVisit> PennyloomHistoryManager::GetRecentVisits(int limit) {
  ScopedSqliteStatement statement;
  if (!statement.PrepareCachedOrLog(
          kSelectRecentVisits,
          "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return {};
  }
  statement.BindInt(1, limit);
  return ReadAllRows<HistoryVisit>(statement, ReadVisit);
}

std::vector<HistoryVisit> PennyloomHistoryManager::SearchVisits(
    const std::string& query,
    int limit) {
  return SearchNewestFirst<HistoryVisit>(
      kVisitSearch, query, limit, ReadVisit, [&query, limit] {
        const int64_t backstep =
            PennyloomStorageManager::GetInstance()->GetVisitsTimeBackstep();
        if (backstep < 0) {
          return RunTextSearch<HistoryVisit>(kSearchIndexedVisits, query, limit,
                                             ReadVisit);
        }
        return ReadIndexedVisitsNewestIdFirst(query, limit, backstep);
      });
}

bool PennyloomHistoryManager::UpdateVisitProductPage(
    int64_t id,
    bool is_product_page,
    const std::string& miner_id) {
  return Write(HistoryWriteKind::kUpdateVisitProductPage,
               {int64_t{is_product_page ? 1 : 0}, miner_id, id});
}

bool PennyloomHistoryManager::UpdateVisitTitle(int64_t id,
                                               const std::string& title) {
  return Write(HistoryWriteKind::kUpdateVisitTitle, {title, id});
}

bool PennyloomHistoryManager::UpdateVisitIdentifierProduct(
    int64_t id,
    const std::string& identifier_product) {
  return Write(HistoryWriteKind::kUpdateVisitIdentifierProduct,
               {identifier_product, id});
}

bool PennyloomHistoryManager::DeleteVisit(int64_t id) {
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  const size_t waiting = storage->QueuedWriteCount();
  if (!Write(HistoryWriteKind::kDeleteVisit, {id})) {
    return false;
  }
  // A deletion kept for later counts as done: it will be.
  return storage->QueuedWriteCount() > waiting ||
         sqlite3_changes(HistoryDb()) > 0;
}

bool PennyloomHistoryManager::ClearAllHistory() {
  sqlite3* db = HistoryDb();
  if (!db) {
    return false;
  }
  return PennyloomStorageManager::GetInstance()->ClearVisits();
}

bool PennyloomHistoryManager::AddClosedTab(const std::string& url,
                                           const std::string& title) {
  // A reopened tab opens only the web: nothing else is kept.
  if (!IsWebURL(url) || !HistoryDb()) {
    return false;
  }
  return Write(HistoryWriteKind::kAddClosedTab,
               {url, title, GetCurrentTimeMs()});
}

bool PennyloomHistoryManager::PopClosedTab(ClosedTabEntry* entry) {
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  sqlite3* db = HistoryDb();
  if (!entry || !db) {
    return false;
  }
  // The newest closed tab may still wait to be written.
  storage->RetryQueuedWrites();
  ScopedSqliteStatement statement;
  if (!statement.Prepare(db, kSelectClosedTabsNewestFirst)) {
    return false;
  }
  // Rows are data another program may have written: one a tab may not be
  // reopened on (a script, a local file, the browser's own pages) is passed
  // over, and goes with the row taken.
  std::vector<int64_t> taken;
  bool found = false;
  while (!found && statement.StepRow()) {
    taken.push_back(statement.ColumnInt64(0));
    const std::string url = statement.ColumnText(1);
    if (IsWebURL(url)) {
      entry->id = taken.back();
      entry->url = url;
      entry->title = statement.ColumnText(2);
      entry->closed_time = statement.ColumnInt64(3);
      found = true;
    }
  }
  statement.Reset();

  const size_t passed_over = taken.size() - (found ? 1 : 0);
  if (passed_over > 0) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: Left out " << passed_over
                 << " closed tab(s) whose address a tab may not open";
  }
  for (int64_t id : taken) {
    Write(HistoryWriteKind::kDeleteClosedTab, {id});
  }
  return found;
}

bool PennyloomHistoryManager::AddOmnibarInput(const std::string& input_text,
                                              const std::string& input_type,
                                              const std::string& url) {
  if (input_text.empty()) {
    return false;
  }
  return Write(HistoryWriteKind::kAddOmnibarInput,
               {input_text, input_type, url, GetCurrentTimeMs()});
}

std::vector<OmnibarInput> PennyloomHistoryManager::GetRecentOmnibarInputs(
    const std::string& text,
    int limit) {
  if (text.empty()) {
    ScopedSqliteStatement statement;
    if (!statement.PrepareCachedOrLog(
            kSelectRecentOmnibarInputs,
            "PENNYLOOM-HISTORY: Failed to prepare statement")) {
      return {};
    }
    statement.BindInt(1, limit);
    return ReadAllRows<OmnibarInput>(statement, ReadOmnibarInput);
  }
  return SearchNewestFirst<OmnibarInput>(
      kOmnibarInputSearch, text, limit, ReadOmnibarInput, [&text, limit] {
        return RunTextSearch<OmnibarInput>(kSearchIndexedOmnibarInputs, text,
                                           limit, ReadOmnibarInput);
      });
}

}  // namespace client
