#include "pennyloom/browser/data/history_writes.h"

#include <sqlite3.h>

#include <cstring>
#include <optional>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/browser/data/history_write_queue.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client {

namespace {

// What a kind of write is: its name and fields in the kept-writes file, and
// the statements it is made of, in order. Each statement's parameters are
// the kind's fields, from the first on, in their order.
struct KindInfo {
  HistoryWriteKind kind;
  const char* name;
  std::vector<HistoryWriteField> fields;
  std::vector<const char*> statements;
  // Prefixes of the logged failures; null keeps that failure silent.
  const char* prepare_error;
  const char* step_error;
  // Whether a whole write of the kind holds values the browser makes; one
  // that doesn't (another program's, in the kept file) is left out unmade.
  bool (*is_made_by_the_browser)(const HistoryWrite& write) = nullptr;
};

constexpr HistoryWriteField kId{"id", false};
constexpr HistoryWriteField kUrl{"url", true};
constexpr HistoryWriteField kTitle{"title", true, /*is_title=*/true};
constexpr HistoryWriteField kTime{"time", false};
constexpr HistoryWriteField kIsProductPage{"is_product_page", false};
constexpr HistoryWriteField kMinerId{"miner_id", true};
constexpr HistoryWriteField kIdentifierProduct{"identifier_product", true};

// The address that |write| (of its kind's fields) stores, in |field|.
const std::string& StoredUrl(const HistoryWrite& write, size_t field) {
  return std::get<std::string>(write.fields[field]);
}

// A closed tab the browser keeps is one a reopened tab may open.
bool IsReopenableClosedTab(const HistoryWrite& write) {
  return IsWebURL(StoredUrl(write, 0));
}

// The visits and bookmarks of a kept file pass the rules their live writes
// pass (PennyloomHistoryManager::AddVisit and MoveVisit, the bookmark
// actions): another program's script, data, local file or source-view
// address is never stored.
bool IsRecordedVisit(const HistoryWrite& write) {
  const size_t url_field = write.kind == HistoryWriteKind::kAddVisit ? 1 : 0;
  return PennyloomHistoryManager::ShouldRecordUrl(StoredUrl(write, url_field));
}

bool IsWebBookmark(const HistoryWrite& write) {
  return IsWebURL(StoredUrl(write, 0));
}

const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo>* kinds = new std::vector<KindInfo>{
      {HistoryWriteKind::kAddVisit,
       "visit.add",
       {kId, kUrl, kTitle, kTime},
       {"INSERT INTO visits (id, url, title, visit_time) VALUES (?, ?, ?, ?);"},
       "PENNYLOOM-HISTORY: Failed to prepare statement",
       "PENNYLOOM-HISTORY: Failed to insert visit",
       &IsRecordedVisit},
      {HistoryWriteKind::kMoveVisit,
       "visit.move",
       {kUrl, kTitle, kTime, kId},
       {"UPDATE visits SET url=?, title=?, visit_time=? WHERE id=?;"},
       "PENNYLOOM-HISTORY: Failed to prepare statement",
       "PENNYLOOM-HISTORY: Failed to move visit",
       &IsRecordedVisit},
      {HistoryWriteKind::kUpdateVisitTitle,
       "visit.title",
       {kTitle, kId},
       {"UPDATE visits SET title=? WHERE id=?;"},
       "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitTitle",
       "PENNYLOOM-HISTORY: Failed to update visit title"},
      {HistoryWriteKind::kUpdateVisitProductPage,
       "visit.product_page",
       {kIsProductPage, kMinerId, kId},
       {"UPDATE visits SET is_product_page=?, miner_id=? WHERE id=?;"},
       "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitProductPage",
       "PENNYLOOM-HISTORY: Failed to update product page"},
      {HistoryWriteKind::kUpdateVisitIdentifierProduct,
       "visit.identifier_product",
       {kIdentifierProduct, kId},
       {"UPDATE visits SET identifier_product=? WHERE id=?;"},
       "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitIdentifierProduct",
       "PENNYLOOM-HISTORY: Failed to update identifier_product"},
      {HistoryWriteKind::kDeleteVisit,
       "visit.delete",
       {kId},
       {"DELETE FROM visits WHERE id = ?;"},
       "PENNYLOOM-HISTORY: Failed to prepare delete statement",
       nullptr},
      // Its statements follow the open database's search index (see
      // PennyloomStorageManager::ClearVisitsStatements).
      {HistoryWriteKind::kClearVisits,
       "visits.clear",
       {},
       {},
       "PENNYLOOM-STORAGE: Failed to clear visits",
       "PENNYLOOM-STORAGE: Failed to clear visits"},
      // Nine are kept so that, with the new row, at most ten closed tabs
      // remain.
      {HistoryWriteKind::kAddClosedTab,
       "closed_tab.add",
       {kUrl, kTitle, kTime},
       {"DELETE FROM closed_tabs WHERE id NOT IN "
        "(SELECT id FROM closed_tabs ORDER BY closed_time DESC LIMIT 9);",
        "INSERT INTO closed_tabs (url, title, closed_time) VALUES (?, ?, ?);"},
       "PENNYLOOM-HISTORY: Failed to prepare AddClosedTab",
       "PENNYLOOM-HISTORY: Failed to add closed tab",
       &IsReopenableClosedTab},
      {HistoryWriteKind::kDeleteClosedTab,
       "closed_tab.delete",
       {kId},
       {"DELETE FROM closed_tabs WHERE id = ?;"},
       nullptr,
       nullptr},
      {HistoryWriteKind::kAddOmnibarInput,
       "omnibar_input.add",
       {{"text", true}, {"type", true}, kUrl, kTime},
       {"INSERT INTO omnibar_inputs (input_text, input_type, url, input_time) "
        "VALUES (?, ?, ?, ?) ON CONFLICT(input_text, input_type) DO UPDATE "
        "SET input_time = excluded.input_time, url = excluded.url;"},
       "PENNYLOOM-HISTORY: Failed to prepare AddOmnibarInput",
       "PENNYLOOM-HISTORY: Failed to insert omnibar input"},
      // Every remembered input of that text, of any type.
      {HistoryWriteKind::kDeleteOmnibarInputs,
       "omnibar_inputs.delete",
       {{"text", true}},
       {"DELETE FROM omnibar_inputs WHERE input_text = ?;"},
       "PENNYLOOM-HISTORY: Failed to prepare omnibar input deletion",
       "PENNYLOOM-HISTORY: Failed to delete omnibar inputs"},
      // A new bookmark, or a new title for the address's bookmark.
      {HistoryWriteKind::kAddBookmark,
       "bookmark.add",
       {kUrl, kTitle, kTime},
       {"INSERT INTO bookmarks (url, title, created_time, visit_count) "
        "VALUES (?, ?, ?, 0) ON CONFLICT(url) DO UPDATE SET "
        "title = excluded.title;"},
       "PENNYLOOM-BOOKMARKS: Failed to prepare statement",
       "PENNYLOOM-BOOKMARKS: Failed to insert bookmark",
       &IsWebBookmark},
      {HistoryWriteKind::kRemoveBookmark,
       "bookmark.remove",
       {kUrl},
       {"DELETE FROM bookmarks WHERE url = ?;"},
       nullptr,
       nullptr},
      // Made as a kAddVisit (see AddVisitWithoutId).
      {HistoryWriteKind::kAddVisitWithoutId,
       "visit.add",
       {kUrl, kTitle, kTime},
       {},
       "PENNYLOOM-HISTORY: Failed to prepare statement",
       "PENNYLOOM-HISTORY: Failed to insert visit",
       &IsRecordedVisit},
      // The newest visit of "from_url" goes to "url".
      {HistoryWriteKind::kMoveNewestVisit,
       "visit.move",
       {kUrl, kTitle, kTime, {"from_url", true}},
       {"UPDATE visits SET url=?, title=?, visit_time=? WHERE id = "
        "(SELECT id FROM visits WHERE url=? ORDER BY visit_time DESC "
        "LIMIT 1);"},
       "PENNYLOOM-HISTORY: Failed to prepare statement",
       "PENNYLOOM-HISTORY: Failed to move visit",
       &IsRecordedVisit},
      {HistoryWriteKind::kUpdateNewestVisitTitle,
       "visit.title",
       {kTitle, kUrl},
       {"UPDATE visits SET title=? WHERE id = "
        "(SELECT id FROM visits WHERE url=? ORDER BY visit_time DESC "
        "LIMIT 1);"},
       "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitTitle",
       "PENNYLOOM-HISTORY: Failed to update visit title"},
      {HistoryWriteKind::kUpdateNewestVisitProductPage,
       "visit.product_page",
       {kIsProductPage, kMinerId, kUrl},
       {"UPDATE visits SET is_product_page=?, miner_id=? WHERE id = "
        "(SELECT id FROM visits WHERE url=? ORDER BY visit_time DESC "
        "LIMIT 1);"},
       "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitProductPage",
       "PENNYLOOM-HISTORY: Failed to update product page"},
      {HistoryWriteKind::kUpdateNewestVisitIdentifierProduct,
       "visit.identifier_product",
       {kIdentifierProduct, kUrl},
       {"UPDATE visits SET identifier_product=? WHERE id = "
        "(SELECT id FROM visits WHERE url=? ORDER BY visit_time DESC "
        "LIMIT 1);"},
       "PENNYLOOM-HISTORY: Failed to prepare UpdateVisitIdentifierProduct",
       "PENNYLOOM-HISTORY: Failed to update identifier_product"},
  };
  return *kinds;
}

const KindInfo& Describe(HistoryWriteKind kind) {
  const std::vector<KindInfo>& kinds = Kinds();
  const size_t index = static_cast<size_t>(kind);
  CHECK_LT(index, kinds.size());
  CHECK(kinds[index].kind == kind);
  return kinds[index];
}

int LogFailure(sqlite3* db, const char* prefix, int result) {
  if (prefix && !IsWorthRetrying(result)) {
    LOG(ERROR) << prefix << ": " << sqlite3_errmsg(db);
  }
  return result;
}

// Prepares |sql| and binds the write's fields to its parameters, in order.
int RunStatement(sqlite3* db,
                 const std::string& sql,
                 const HistoryWrite& write,
                 const KindInfo& info) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    return LogFailure(db, info.prepare_error, result);
  }
  const int count = sqlite3_bind_parameter_count(statement);
  CHECK_LE(static_cast<size_t>(count), write.fields.size());
  for (int i = 0; i < count && result == SQLITE_OK; ++i) {
    const BoundValue& value = write.fields[i];
    if (const auto* number = std::get_if<int64_t>(&value)) {
      result = sqlite3_bind_int64(statement, i + 1, *number);
    } else {
      const std::string& text = std::get<std::string>(value);
      result =
          sqlite3_bind_text(statement, i + 1, text.data(),
                            static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  if (result == SQLITE_OK) {
    result = sqlite3_step(statement);
  }
  if (result != SQLITE_DONE) {
    LogFailure(db, info.step_error, result);
  }
  sqlite3_finalize(statement);
  return result;
}

// A visit an earlier version kept without its row's id gets one as a new
// visit does: the id SQLite would choose may be one handed out to a tab
// whose insert still waits.
int AddVisitWithoutId(sqlite3* db, const HistoryWrite& write) {
  const std::optional<int64_t> id =
      PennyloomHistoryManager::GetInstance()->NextVisitId();
  if (!id) {
    LOG(ERROR) << "PENNYLOOM-HISTORY: The visits' ids can't be read";
    return SQLITE_ERROR;
  }
  HistoryWrite with_id{HistoryWriteKind::kAddVisit, {*id}};
  with_id.fields.insert(with_id.fields.end(), write.fields.begin(),
                        write.fields.end());
  return RunHistoryWrite(db, with_id);
}

std::vector<std::string> StatementsFor(const KindInfo& info) {
  if (info.kind == HistoryWriteKind::kClearVisits) {
    return PennyloomStorageManager::GetInstance()->ClearVisitsStatements();
  }
  return std::vector<std::string>(info.statements.begin(),
                                  info.statements.end());
}

}  // namespace

const char* HistoryWriteKindName(HistoryWriteKind kind) {
  return Describe(kind).name;
}

std::vector<HistoryWriteKind> FindHistoryWriteKinds(std::string_view name) {
  std::vector<HistoryWriteKind> kinds;
  for (const KindInfo& info : Kinds()) {
    if (name == info.name) {
      kinds.push_back(info.kind);
    }
  }
  return kinds;
}

const std::vector<HistoryWriteField>& HistoryWriteFields(
    HistoryWriteKind kind) {
  return Describe(kind).fields;
}

bool IsWholeHistoryWrite(const HistoryWrite& write) {
  const std::vector<HistoryWriteField>& fields = HistoryWriteFields(write.kind);
  if (write.fields.size() != fields.size()) {
    return false;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto* text = std::get_if<std::string>(&write.fields[i]);
    const size_t limit =
        fields[i].is_title ? kMaxHistoryTitleBytes : kMaxHistoryTextBytes;
    if (fields[i].is_text != (text != nullptr) ||
        (text && text->size() > limit)) {
      return false;
    }
  }
  return true;
}

void CutToTitleLength(std::string* title) {
  if (title->size() <= kMaxHistoryTitleBytes) {
    return;
  }
  size_t cut = kMaxHistoryTitleBytes;
  // Back to the first byte of the character the cut falls in.
  while (cut > 0 &&
         (static_cast<unsigned char>((*title)[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  title->resize(cut);
}

void CutHistoryWriteTitles(HistoryWrite* write) {
  const std::vector<HistoryWriteField>& fields =
      HistoryWriteFields(write->kind);
  for (size_t i = 0; i < fields.size() && i < write->fields.size(); ++i) {
    auto* text = std::get_if<std::string>(&write->fields[i]);
    if (fields[i].is_title && text) {
      CutToTitleLength(text);
    }
  }
}

int64_t AddedVisitId(const HistoryWrite& write) {
  DCHECK(write.kind == HistoryWriteKind::kAddVisit);
  return std::get<int64_t>(write.fields[0]);
}

int RunHistoryWrite(sqlite3* db, const HistoryWrite& write) {
  const KindInfo& info = Describe(write.kind);
  if (info.is_made_by_the_browser && !info.is_made_by_the_browser(write)) {
    LOG(WARNING) << "PENNYLOOM-HISTORY: Left out a " << info.name
                 << " write the browser doesn't make";
    return SQLITE_DONE;
  }
  if (write.kind == HistoryWriteKind::kAddVisitWithoutId) {
    return AddVisitWithoutId(db, write);
  }
  const std::vector<std::string> statements = StatementsFor(info);
  if (statements.size() == 1) {
    return RunStatement(db, statements[0], write, info);
  }
  int result = ExecuteHistorySql(db, "SAVEPOINT history_write;");
  for (size_t i = 0; i < statements.size() && result == SQLITE_OK; ++i) {
    result = RunStatement(db, statements[i], write, info);
    result = result == SQLITE_DONE ? SQLITE_OK : result;
  }
  if (result == SQLITE_OK) {
    // Commits when no transaction is open: that may find the lock held.
    result = ExecuteHistorySql(db, "RELEASE history_write;");
  }
  if (result != SQLITE_OK) {
    // Unless SQLite rolled the whole transaction back already.
    if (!sqlite3_get_autocommit(db)) {
      ExecuteHistorySql(db,
                        "ROLLBACK TO history_write; RELEASE history_write;");
    }
    return result;
  }
  return SQLITE_DONE;
}

}  // namespace client
