#ifndef PENNYLOOM_BROWSER_DATA_PENNYLOOM_WATCHING_CACHE_H_
#define PENNYLOOM_BROWSER_DATA_PENNYLOOM_WATCHING_CACHE_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace client {

struct WatchedProductItem {
  std::string path;
  std::string title;
  std::string image;
  double price = 0;
  std::string currency;
  int64_t time_updated = 0;
};

struct WatchedSearchItem {
  std::string path;
  std::string name;
  std::string include;
  int64_t time_updated = 0;
};

struct WatchingData {
  std::vector<WatchedSearchItem> searches;
  std::vector<WatchedProductItem> products;
  bool signed_in = false;
  int64_t last_updated = 0;
};

// Copy of the signed-in user's watched products and searches, as the web
// application reports them. Once restored from its file it is kept there
// (Save), so that the menus show the signed-in user and the watched items
// from the start, before any page of the web application has reported.
// Every operation on the data holds the one lock, so readers get a
// consistent snapshot; the file is read and written on the UI thread.
class PennyloomWatchingCache {
 public:
  static PennyloomWatchingCache* GetInstance();

  // "watching.json" beside the web application's settings in the default
  // profile's folder; empty without HOME.
  static std::string DefaultStoragePath();

  PennyloomWatchingCache(const PennyloomWatchingCache&) = delete;
  PennyloomWatchingCache& operator=(const PennyloomWatchingCache&) = delete;

  // Replaces both lists (and the signed-in flag when given) from the web
  // application's update. Unreadable input changes nothing.
  void UpdateFromJSON(const std::string& json);

  WatchingData GetData();

  // Signing out also forgets the lists.
  void SetSignedIn(bool signed_in);

  // Takes what the file at |path| holds and keeps the data there from now
  // on (the browser does this once, with its first window). A missing file
  // changes nothing; one that can't be read is set aside (the user is told)
  // and replaced at the next save. An empty |path| keeps the data in memory
  // only.
  void RestoreFrom(const std::string& path);
  // Whether RestoreFrom ran in this process.
  bool IsRestored();

  // Writes the data to the file of RestoreFrom when it differs from what
  // was last read or written there. A private window's reports are not
  // saved: its changes live in memory until the browser quits.
  void Save();

 private:
  PennyloomWatchingCache() = default;
  ~PennyloomWatchingCache() = default;

  std::string ToJSONLocked() const;

  std::mutex lock_;
  WatchingData data_;
  bool restored_ = false;
  std::string path_;
  // The file's text as last read or written.
  std::string stored_text_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_PENNYLOOM_WATCHING_CACHE_H_
