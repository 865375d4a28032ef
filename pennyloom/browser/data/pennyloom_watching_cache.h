#ifndef PENNYLOOM_BROWSER_DATA_PENNYLOOM_WATCHING_CACHE_H_
#define PENNYLOOM_BROWSER_DATA_PENNYLOOM_WATCHING_CACHE_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_request_context.h"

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
// application reports them: one per profile, as each profile's windows have
// their own web application's user. Once restored from its file it is kept
// there (Save), so that the menus show the signed-in user and the watched
// items from the start, before any page of the web application has reported.
// Every operation on the data holds the copy's lock, so readers get a
// consistent snapshot; the file is read and written on the UI thread.
class PennyloomWatchingCache {
 public:
  // The copy of the profile named |profile|. The empty name is the private
  // windows' copy, which no file keeps.
  static PennyloomWatchingCache* ForProfile(const std::string& profile);
  // The copy of the profile whose request context |context| is (see
  // PennyloomProfileManager::GetProfileNameForContext), restored from its
  // file at the first call for that profile.
  static PennyloomWatchingCache* ForContext(
      CefRefPtr<CefRequestContext> context);

  // "watching.json" in |profile|'s folder; empty for the private windows'
  // copy or without HOME.
  static std::string StoragePath(const std::string& profile);

  PennyloomWatchingCache(const PennyloomWatchingCache&) = delete;
  PennyloomWatchingCache& operator=(const PennyloomWatchingCache&) = delete;

  // Replaces both lists (and the signed-in flag when given) from the web
  // application's update. Unreadable input changes nothing.
  void UpdateFromJSON(const std::string& json);

  WatchingData GetData();

  // Signing out also forgets the lists.
  void SetSignedIn(bool signed_in);

  // Takes what the file at |path| holds and keeps the data there from now
  // on (ForContext does this once per profile). A missing file
  // changes nothing; one that can't be read is set aside (the user is told)
  // and replaced at the next save. An empty |path| keeps the data in memory
  // only.
  void RestoreFrom(const std::string& path);
  // Whether RestoreFrom ran in this process.
  bool IsRestored();

  // Writes the data to the file of RestoreFrom when it differs from what
  // was last read or written there. The private windows' copy has no file:
  // its changes live in memory until the browser quits.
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
