#ifndef PENNYLOOM_BROWSER_DATA_PENNYLOOM_BOOKMARKS_MANAGER_H_
#define PENNYLOOM_BROWSER_DATA_PENNYLOOM_BOOKMARKS_MANAGER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace client {

struct BookmarkEntry {
  int64_t id = 0;
  std::string url;
  std::string title;
  int64_t created_time = 0;
  int32_t visit_count = 0;
  // Added or renamed while the database could not take it (another program
  // holds its lock, the disk is full): kept in the write queue, and stored
  // once the database takes writes again. Such an entry has no row id yet.
  bool waiting = false;
};

// Keeps the user's bookmarks in "History.db", one per exact URL. Holds no
// state: every call runs one statement on the storage manager's connection.
// Used on the UI thread only.
class PennyloomBookmarksManager {
 public:
  static PennyloomBookmarksManager* GetInstance();

  PennyloomBookmarksManager(const PennyloomBookmarksManager&) = delete;
  PennyloomBookmarksManager& operator=(const PennyloomBookmarksManager&) =
      delete;

  // Stores a new bookmark, or replaces the title of the URL's bookmark;
  // false for an address that is no web address (IsWebURL).
  bool AddBookmark(const std::string& url, const std::string& title);
  // True when a bookmark of that URL was deleted.
  bool RemoveBookmark(const std::string& url);
  // Newest created first, as they will be once the writes waiting for the
  // database are made: bookmarks added or renamed meanwhile are listed
  // (marked waiting), those removed are not.
  std::vector<BookmarkEntry> GetRecentBookmarks(int limit);
  // Bookmarks whose URL or title contains |query| as plain text (ASCII
  // letters in any case), most visited first, then newest created first.
  std::vector<BookmarkEntry> SearchBookmarks(const std::string& query,
                                             int limit);

 private:
  PennyloomBookmarksManager() = default;
  ~PennyloomBookmarksManager() = default;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_PENNYLOOM_BOOKMARKS_MANAGER_H_
