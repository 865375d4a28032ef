#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"

#include <sqlite3.h>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client {

namespace {

PennyloomBookmarksManager* g_bookmarks_manager = nullptr;

constexpr char kUpsertBookmark[] =
    "INSERT INTO bookmarks (url, title, created_time, visit_count)\n"
    "VALUES (?, ?, ?, 0)\n"
    "ON CONFLICT(url) DO UPDATE SET title = excluded.title;";
constexpr char kDeleteBookmark[] = "DELETE FROM bookmarks WHERE url = ?;";
constexpr char kSelectRecentBookmarks[] =
    "SELECT id, url, title, created_time, visit_count FROM bookmarks "
    "ORDER BY created_time DESC LIMIT ?;";
// The query is matched as plain text: the pattern escapes LIKE's wildcards.
constexpr char kSearchBookmarks[] =
    "SELECT id, url, title, created_time, visit_count FROM bookmarks "
    "WHERE url LIKE ? ESCAPE '\\' OR title LIKE ? ESCAPE '\\' "
    "ORDER BY visit_count DESC, created_time DESC LIMIT ?;";

sqlite3* HistoryDb() {
  return PennyloomStorageManager::GetInstance()->GetHistoryDb();
}

BookmarkEntry ReadBookmark(const ScopedSqliteStatement& statement) {
  BookmarkEntry bookmark;
  bookmark.id = statement.ColumnInt64(0);
  bookmark.url = statement.ColumnText(1);
  bookmark.title = statement.ColumnText(2);
  bookmark.created_time = statement.ColumnInt64(3);
  bookmark.visit_count = static_cast<int32_t>(statement.ColumnInt64(4));
  return bookmark;
}

}  // namespace

// static
PennyloomBookmarksManager* PennyloomBookmarksManager::GetInstance() {
  if (!g_bookmarks_manager) {
    g_bookmarks_manager = new PennyloomBookmarksManager();
  }
  return g_bookmarks_manager;
}

bool PennyloomBookmarksManager::AddBookmark(const std::string& url,
                                            const std::string& title) {
  sqlite3* db = HistoryDb();
  if (!db) {
    LOG(WARNING) << "PENNYLOOM-BOOKMARKS: No database connection";
    return false;
  }
  ScopedSqliteStatement statement;
  if (!statement.PrepareOrLog(
          db, kUpsertBookmark,
          "PENNYLOOM-BOOKMARKS: Failed to prepare statement")) {
    return false;
  }
  statement.BindText(1, url);
  statement.BindText(2, title);
  statement.BindInt64(3, GetCurrentTimeMs());
  if (!statement.StepDoneOrLog(
          "PENNYLOOM-BOOKMARKS: Failed to insert bookmark")) {
    return false;
  }
  LOG(INFO) << "PENNYLOOM-BOOKMARKS: Added a bookmark";
  return true;
}

bool PennyloomBookmarksManager::RemoveBookmark(const std::string& url) {
  sqlite3* db = HistoryDb();
  ScopedSqliteStatement statement;
  if (!db || !statement.Prepare(db, kDeleteBookmark)) {
    return false;
  }
  statement.BindText(1, url);
  const bool done = sqlite3_step(statement.get()) == SQLITE_DONE;
  if (!done || sqlite3_changes(db) < 1) {
    return false;
  }
  LOG(INFO) << "PENNYLOOM-BOOKMARKS: Removed a bookmark";
  return true;
}

std::vector<BookmarkEntry> PennyloomBookmarksManager::GetRecentBookmarks(
    int limit) {
  ScopedSqliteStatement statement;
  if (!PrepareOnHistoryDb(statement, kSelectRecentBookmarks,
                          "PENNYLOOM-BOOKMARKS: Failed to prepare statement")) {
    return {};
  }
  statement.BindInt(1, limit);
  return ReadAllRows<BookmarkEntry>(statement, ReadBookmark);
}

std::vector<BookmarkEntry> PennyloomBookmarksManager::SearchBookmarks(
    const std::string& query,
    int limit) {
  ScopedSqliteStatement statement;
  if (!statement.PrepareCachedOrLog(
          kSearchBookmarks,
          "PENNYLOOM-BOOKMARKS: Failed to prepare SearchBookmarks")) {
    return {};
  }
  BindUrlOrTitleSearch(statement, query, limit);
  return ReadAllRows<BookmarkEntry>(statement, ReadBookmark);
}

}  // namespace client
