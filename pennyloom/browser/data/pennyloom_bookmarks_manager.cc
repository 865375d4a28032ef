/*
 * Stores, removes and lists bookmarks through the storage manager's history database. Adding and
 * removing hand a write to its queue, so a success can mean stored or still waiting. The recent
 * list therefore reads the stored rows and then replays the waiting writes over them, while the
 * search answers from stored rows alone. Both turn rows into entries with the same reader.
 */
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"

#include <sqlite3.h>

#include <algorithm>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client {

namespace {

PennyloomBookmarksManager* g_bookmarks_manager = nullptr;

constexpr char kSelectRecentBookmarks[] =
    "SELECT id, url, title, created_time, visit_count FROM bookmarks "
    "ORDER BY created_time DESC LIMIT ?;";
// The query is matched as plain text: the pattern escapes LIKE's wildcards.
constexpr char kSearchBookmarks[] =
    "SELECT id, url, title, created_time, visit_count FROM bookmarks "
    "WHERE url LIKE ? ESCAPE '\\' OR title LIKE ? ESCAPE '\\' "
    "ORDER BY visit_count DESC, created_time DESC LIMIT ?;";

// Reads by column position, so both SELECT statements above must keep the order id, url, title,
// created_time, visit_count.
BookmarkEntry ReadBookmark(const ScopedSqliteStatement& statement) {
  BookmarkEntry bookmark;
  bookmark.id = statement.ColumnInt64(0);
  bookmark.url = statement.ColumnText(1);
  bookmark.title = statement.ColumnText(2);
  bookmark.created_time = statement.ColumnInt64(3);
  bookmark.visit_count = static_cast<int32_t>(statement.ColumnInt64(4));
  return bookmark;
}

// Null when the write has no field at |index| or the field there is not text, so callers need no
// check of their own.
const std::string* TextField(const HistoryWrite& write, size_t index) {
  return index < write.fields.size()
             ? std::get_if<std::string>(&write.fields[index])
             : nullptr;
}

// |bookmarks| as the waiting bookmark writes will leave them.
void ApplyWaitingWrites(const std::deque<QueuedWrite>& waiting,
                        std::vector<BookmarkEntry>& bookmarks) {
  // Queue order matters: for one URL, an add followed by a removal leaves nothing listed, and a
  // removal followed by an add lists it again as a new entry.
  for (const QueuedWrite& queued : waiting) {
    const HistoryWrite& write = queued.write;
    const std::string* url = TextField(write, 0);
    if (!url) {
      continue;
    }
    auto listed = std::find_if(
        bookmarks.begin(), bookmarks.end(),
        [url](const BookmarkEntry& bookmark) { return bookmark.url == *url; });
    if (write.kind == HistoryWriteKind::kRemoveBookmark) {
      if (listed != bookmarks.end()) {
        bookmarks.erase(listed);
      }
    } else if (write.kind == HistoryWriteKind::kAddBookmark) {
      const std::string* title = TextField(write, 1);
      // A bookmark already listed keeps its id, creation time and visit count; only its title and
      // the waiting mark change below.
      if (listed == bookmarks.end()) {
        BookmarkEntry added;
        added.url = *url;
        // The fields lie as AddBookmark gives them: URL, title, time. Without a time the entry
        // gets 0 and sorts after those with a later one.
        const int64_t* time = write.fields.size() > 2
                                  ? std::get_if<int64_t>(&write.fields[2])
                                  : nullptr;
        added.created_time = time ? *time : 0;
        // The insertion may move the vector's storage, so |listed| is taken anew from its result
        // before it is used below.
        listed = bookmarks.insert(bookmarks.end(), std::move(added));
      }
      listed->title = title ? *title : std::string();
      listed->waiting = true;
    }
  }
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
  // The browser's pages open and link only web addresses.
  if (!IsWebURL(url)) {
    return false;
  }
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  if (!storage->GetHistoryDb()) {
    LOG(WARNING) << "PENNYLOOM-BOOKMARKS: No database connection";
    return false;
  }
  // Through the write queue, as visits: while another program holds the
  // database's lock (or the disk is full) the bookmark waits and lands in
  // order afterwards.
  if (!storage->Write(
          {HistoryWriteKind::kAddBookmark, {url, title, GetCurrentTimeMs()}})) {
    return false;
  }
  LOG(INFO) << "PENNYLOOM-BOOKMARKS: Added a bookmark";
  return true;
}

bool PennyloomBookmarksManager::RemoveBookmark(const std::string& url) {
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  if (!storage->GetHistoryDb()) {
    return false;
  }
  // Counted before the write, to tell a kept deletion from one made at once: going from 3 waiting
  // to 4 means it was kept, while 3 or fewer leaves the answer to sqlite3_changes, which counts
  // the rows of the latest change on the connection.
  const size_t waiting = storage->QueuedWriteCount();
  if (!storage->Write({HistoryWriteKind::kRemoveBookmark, {url}})) {
    return false;
  }
  // A deletion kept for later counts as done: it will be. (The write may
  // have started a new database in place of a damaged one.)
  if (storage->QueuedWriteCount() <= waiting &&
      sqlite3_changes(storage->GetHistoryDb()) < 1) {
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
  std::vector<BookmarkEntry> bookmarks =
      ReadAllRows<BookmarkEntry>(statement, ReadBookmark);
  const std::deque<QueuedWrite>& waiting =
      PennyloomStorageManager::GetInstance()->QueuedWrites();
  if (waiting.empty()) {
    return bookmarks;
  }
  ApplyWaitingWrites(waiting, bookmarks);
  // Entries added from the queue stand at the end whatever their time. A stable sort puts them in
  // place and leaves equal times in the order they had.
  std::stable_sort(bookmarks.begin(), bookmarks.end(),
                   [](const BookmarkEntry& a, const BookmarkEntry& b) {
                     return a.created_time > b.created_time;
                   });
  // The query's limit did not count the added entries: with a limit of 5, five stored rows and two
  // added make seven, and the two oldest are dropped. This has to follow the sort.
  if (bookmarks.size() > static_cast<size_t>(std::max(limit, 0))) {
    bookmarks.resize(std::max(limit, 0));
  }
  return bookmarks;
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
  // Fills the three placeholders in their order: the pattern for the URL, the pattern for the
  // title, then the limit.
  BindUrlOrTitleSearch(statement, query, limit);
  return ReadAllRows<BookmarkEntry>(statement, ReadBookmark);
}

}  // namespace client
