#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_UTIL_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_UTIL_H_

#include <map>
#include <string>
#include <utility>

#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

// Helpers that the window's parts (views_window*.cc) share.
namespace client::views_window_util {

using ::client::kStartPageUrl;
inline constexpr char kInternalScheme[] = "pennyloom://";

// The product's own pages: the start page, search, the web application.
bool IsInternalAddress(const std::string& url);

// What the plain address field shows for |url|: nothing for the start page,
// so that what is typed in a new tab is all the field holds.
std::string AddressFieldText(const std::string& url);

// A tab whose web page has loaded: its sidebar's web application has to see
// it (to mark a product page, offer the watch button, start a price search).
bool ShowsLoadedWebPage(const TabState* state);

// The per-tab maps are keyed by tab index: they follow every change of the
// tab list. Moves every key of |map| as |new_key| says; keys it maps to -1
// are dropped.
template <typename Value, typename KeyMap>
void Rekey(std::map<int, Value>& map, const KeyMap& new_key) {
  std::map<int, Value> rekeyed;
  for (auto& [key, value] : map) {
    const int key_after = new_key(key);
    if (key_after >= 0) {
      rekeyed[key_after] = std::move(value);
    }
  }
  map = std::move(rekeyed);
}

// Where the key of a tab lands when the tab at |from| moves to |to|.
int KeyAfterMove(int key, int from, int to);

}  // namespace client::views_window_util

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_UTIL_H_
