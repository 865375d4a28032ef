#include "pennyloom/browser/data/pennyloom_history_manager.h"

#include <sqlite3.h>

#include <algorithm>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client {

namespace {

PennyloomHistoryManager* g_history_manager = nullptr;

constexpr const char* kSkipPrefixes[] = {"about:",
                                         "chrome:",
                                         "chrome-extension:",
                                         "chrome-devtools:",
                                         "pennyloom:",
                                         "pennyloom-colossix:",
                                         "data:",
                                         "javascript:",
                                         "file:"};

constexpr char kInsertVisit[] =
    "INSERT INTO visits (url, title, visit_time) VALUES (?, ?, ?);";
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
// every trigram of the query are tested with LIKE, which alone decides.
constexpr char kSearchIndexedVisits[] =
    "SELECT id, url, title, visit_time, is_product_page, miner_id, "
    "identifier_product FROM visits WHERE id IN "
    "(SELECT rowid FROM visits_fts WHERE visits_fts MATCH ?4) "
    "AND (url LIKE ?1 ESCAPE '\\' OR title LIKE ?2 ESCAPE '\\') "
    "ORDER BY visit_time DESC LIMIT ?3;";
// The matching visits, newest id first, as the index streams them (?3 is
// bound but unused: the reader stops on its own).
constexpr char kSearchIndexedVisitsByIdDesc[] =
    "SELECT v.id, v.url, v.title, v.visit_time, v.is_product_page, "
    "v.miner_id, v.identifier_product FROM visits_fts JOIN visits v "
    "ON v.id = visits_fts.rowid WHERE visits_fts MATCH ?4 "
    "AND (v.url LIKE ?1 ESCAPE '\\' OR v.title LIKE ?2 ESCAPE '\\') "
    "AND ?3 IS NOT NULL ORDER BY visits_fts.rowid DESC;";
constexpr char kUpdateProductPage[] =
    "UPDATE visits SET is_product_page=?, miner_id=? WHERE id = "
    "(SELECT id FROM visits WHERE url=? ORDER BY visit_time DESC LIMIT 1);";
constexpr char kUpdateVisitTitle[] =
    "UPDATE visits SET title=? WHERE id = "
    "(SELECT id FROM visits WHERE url=? ORDER BY visit_time DESC LIMIT 1);";
constexpr char kUpdateIdentifierProduct[] =
    "UPDATE visits SET identifier_product=? WHERE id = "
    "(SELECT id FROM visits WHERE url=? ORDER BY visit_time DESC LIMIT 1);";
constexpr char kDeleteVisit[] = "DELETE FROM visits WHERE id = ?;";

constexpr char kPruneClosedTabs[] =
    "DELETE FROM closed_tabs WHERE id NOT IN "
    "(SELECT id FROM closed_tabs ORDER BY closed_time DESC LIMIT 9);";
constexpr char kInsertClosedTab[] =
    "INSERT INTO closed_tabs (url, title, closed_time) VALUES (?, ?, ?);";
constexpr char kSelectNewestClosedTab[] =
    "SELECT id, url, title, closed_time FROM closed_tabs "
    "ORDER BY closed_time DESC LIMIT 1;";
constexpr char kDeleteClosedTab[] = "DELETE FROM closed_tabs WHERE id = ?;";

constexpr char kUpsertOmnibarInput[] =
    "INSERT INTO omnibar_inputs (input_text, input_type, url, input_time) "
    "VALUES (?, ?, ?, ?) ON CONFLICT(input_text, input_type) DO UPDATE SET "
    "input_time = excluded.input_time, url = excluded.url;";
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
    "SELECT id, input_text, input_type, url, input_time FROM omnibar_inputs "
    "WHERE id IN (SELECT rowid FROM omnibar_inputs_fts "
    "WHERE omnibar_inputs_fts MATCH ?4) "
    "AND input_text LIKE ?1 ESCAPE '\\' ORDER BY input_time DESC LIMIT ?3;";

sqlite3* HistoryDb() {
  return PennyloomStorageManager::GetInstance()->GetHistoryDb();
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

// Trigrams need three characters; text that is not UTF-8 is left to LIKE
// alone, which compares bytes.
bool CanUseTrigramIndex(const std::string& query) {
  size_t characters = 0;
  size_t i = 0;
  while (i < query.size()) {
    const unsigned char lead = static_cast<unsigned char>(query[i]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > query.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(query[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
    ++characters;
  }
  return characters >= 3;
}

// An FTS5 string literal: the query's trigrams as one phrase.
std::string MakeTrigramPhrase(const std::string& query) {
  std::string phrase = "\"";
  for (char c : query) {
    phrase += c;
    if (c == '"') {
      phrase += '"';
    }
  }
  phrase += '"';
  return phrase;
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
// bind ?4 to the trigram phrase as well.
struct TextSearch {
  const char* table;
  const char* plain;
  const char* recent;
};

template <typename Row, typename ReadRow>
std::vector<Row> RunTextSearch(const char* sql,
                               const std::string& query,
                               int limit,
                               ReadRow read_row) {
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(statement, sql,
                          "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return {};
  }
  BindUrlOrTitleSearch(statement, query, limit);
  if (sqlite3_bind_parameter_count(statement.get()) >= 4) {
    statement.BindText(4, MakeTrigramPhrase(query));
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
  const bool indexed =
      PennyloomStorageManager::GetInstance()->HasSearchIndex(search.table) &&
      CanUseTrigramIndex(query);
  if (!indexed || limit <= 0) {
    return RunTextSearch<Row>(search.plain, query, limit, read_row);
  }
  std::vector<Row> recent =
      RunTextSearch<Row>(search.recent, query, limit, read_row);
  if (static_cast<int>(recent.size()) >= limit) {
    return recent;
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
  if (!PrepareOnHistoryDb(statement, kSearchIndexedVisitsByIdDesc,
                          "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return {};
  }
  BindUrlOrTitleSearch(statement, query, limit);
  statement.BindText(4, MakeTrigramPhrase(query));
  const auto newer = [](const HistoryVisit& a, const HistoryVisit& b) {
    return a.visit_time != b.visit_time ? a.visit_time > b.visit_time
                                        : a.id < b.id;
  };
  std::vector<HistoryVisit> best;
  const size_t wanted = static_cast<size_t>(limit);
  while (statement.StepRow()) {
    HistoryVisit visit = ReadVisit(statement);
    if (best.size() == wanted &&
        visit.visit_time + backstep < best.back().visit_time) {
      break;
    }
    best.insert(std::upper_bound(best.begin(), best.end(), visit, newer),
                std::move(visit));
    if (best.size() > wanted) {
      best.pop_back();
    }
  }
  return best;
}

constexpr TextSearch kVisitSearch{"visits", kSearchVisits, kSearchRecentVisits};
constexpr TextSearch kOmnibarInputSearch{"omnibar_inputs", kSearchOmnibarInputs,
                                         kSearchRecentOmnibarInputs};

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
  if (url.empty()) {
    return false;
  }
  for (const char* prefix : kSkipPrefixes) {
    if (url.rfind(prefix, 0) == 0) {
      return false;
    }
  }
  return true;
}

bool PennyloomHistoryManager::AddVisit(const std::string& url,
                                       const std::string& title) {
  if (!ShouldRecordUrl(url)) {
    return false;
  }
  sqlite3* db = HistoryDb();
  if (!db) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: No database connection";
    return false;
  }

  ScopedSqliteStatement statement;
  if (!statement.PrepareOrLog(
          db, kInsertVisit, "PENNYLOOM-HISTORY: Failed to prepare statement")) {
    return false;
  }
  statement.BindText(1, url);
  statement.BindText(2, title);
  statement.BindInt64(3, GetCurrentTimeMs());
  if (!statement.StepDoneOrLog("PENNYLOOM-HISTORY: Failed to insert visit")) {
    return false;
  }
  return true;
}

std::vector<HistoryVisit> PennyloomHistoryManager::GetRecentVisits(int limit) {
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(statement, kSelectRecentVisits,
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
    const std::string& url,
    bool is_product_page,
    const std::string& miner_id) {
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(
          statement, kUpdateProductPage,
          "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitProductPage")) {
    return false;
  }
  statement.BindInt(1, is_product_page ? 1 : 0);
  statement.BindText(2, miner_id);
  statement.BindText(3, url);
  if (!statement.StepDoneOrLog(
          "PENNYLOOM-HISTORY: Failed to update product page")) {
    return false;
  }
  return true;
}

bool PennyloomHistoryManager::UpdateVisitTitle(const std::string& url,
                                               const std::string& title) {
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(
          statement, kUpdateVisitTitle,
          "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitTitle")) {
    return false;
  }
  statement.BindText(1, title);
  statement.BindText(2, url);
  return statement.StepDoneOrLog(
      "PENNYLOOM-HISTORY: Failed to update visit title");
}

bool PennyloomHistoryManager::UpdateVisitIdentifierProduct(
    const std::string& url,
    const std::string& identifier_product) {
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(statement, kUpdateIdentifierProduct,
                          "PENNYLOOM-HISTORY: Failed to prepare "
                          "UpdateVisitIdentifierProduct")) {
    return false;
  }
  statement.BindText(1, identifier_product);
  statement.BindText(2, url);
  if (!statement.StepDoneOrLog(
          "PENNYLOOM-HISTORY: Failed to update identifier_product")) {
    return false;
  }
  return true;
}

bool PennyloomHistoryManager::DeleteVisit(int64_t id) {
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(
          statement, kDeleteVisit,
          "PENNYLOOM-HISTORY: Failed to prepare delete statement")) {
    return false;
  }
  statement.BindInt64(1, id);
  return sqlite3_step(statement.get()) == SQLITE_DONE &&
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
  sqlite3* db = HistoryDb();
  if (!ShouldRecordUrl(url) || !db) {
    return false;
  }

  // Keep nine so that, with the new row, at most ten closed tabs remain.
  PennyloomStorageManager::GetInstance()->Execute(db, kPruneClosedTabs);

  ScopedSqliteStatement statement;
  if (!statement.Prepare(db, kInsertClosedTab)) {
    return false;
  }
  statement.BindText(1, url);
  statement.BindText(2, title);
  statement.BindInt64(3, GetCurrentTimeMs());
  return sqlite3_step(statement.get()) == SQLITE_DONE;
}

bool PennyloomHistoryManager::PopClosedTab(ClosedTabEntry* entry) {
  sqlite3* db = HistoryDb();
  if (!entry || !db) {
    return false;
  }
  ScopedSqliteStatement statement;
  if (!statement.Prepare(db, kSelectNewestClosedTab) ||
      sqlite3_step(statement.get()) != SQLITE_ROW) {
    return false;
  }
  entry->id = statement.ColumnInt64(0);
  entry->url = statement.ColumnText(1);
  entry->title = statement.ColumnText(2);
  entry->closed_time = statement.ColumnInt64(3);
  statement.Reset();

  ScopedSqliteStatement remove;
  if (remove.Prepare(db, kDeleteClosedTab)) {
    remove.BindInt64(1, entry->id);
    sqlite3_step(remove.get());
  }
  return true;
}

bool PennyloomHistoryManager::AddOmnibarInput(const std::string& input_text,
                                              const std::string& input_type,
                                              const std::string& url) {
  if (input_text.empty()) {
    return false;
  }
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(
          statement, kUpsertOmnibarInput,
          "PENNYLOOM-HISTORY: Failed to prepare AddOmnibarInput")) {
    return false;
  }
  statement.BindText(1, input_text);
  statement.BindText(2, input_type);
  statement.BindText(3, url);
  statement.BindInt64(4, GetCurrentTimeMs());
  if (!statement.StepDoneOrLog(
          "PENNYLOOM-HISTORY: Failed to insert omnibar input")) {
    return false;
  }
  return true;
}

std::vector<OmnibarInput> PennyloomHistoryManager::GetRecentOmnibarInputs(
    const std::string& text,
    int limit) {
  if (text.empty()) {
    ScopedSqliteStatement statement;
    if (!PrepareOnHistoryDb(statement, kSelectRecentOmnibarInputs,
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
