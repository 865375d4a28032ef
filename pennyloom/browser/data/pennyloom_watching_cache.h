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

// In-memory copy of the signed-in user's watched products and searches, as
// the web application reports them. Nothing is stored on disk. Every
// operation holds the one lock, so readers get a consistent snapshot.
class PennyloomWatchingCache {
 public:
  static PennyloomWatchingCache* GetInstance();

  PennyloomWatchingCache(const PennyloomWatchingCache&) = delete;
  PennyloomWatchingCache& operator=(const PennyloomWatchingCache&) = delete;

  // Replaces both lists (and the signed-in flag when given) from the web
  // application's update. Unreadable input changes nothing.
  void UpdateFromJSON(const std::string& json);

  WatchingData GetData();

  // Signing out also forgets the lists.
  void SetSignedIn(bool signed_in);

 private:
  PennyloomWatchingCache() = default;
  ~PennyloomWatchingCache() = default;

  std::mutex lock_;
  WatchingData data_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_PENNYLOOM_WATCHING_CACHE_H_
