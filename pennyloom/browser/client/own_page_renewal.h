#ifndef PENNYLOOM_BROWSER_CLIENT_OWN_PAGE_RENEWAL_H_
#define PENNYLOOM_BROWSER_CLIENT_OWN_PAGE_RENEWAL_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <set>

#include "include/cef_browser.h"

namespace client {

// Gives a browser page (tab strip, omnibar, dropdown) a fresh renderer once
// its renderer has grown past a limit since the page loaded, a little while
// after a tab closed, unless the page is loading or has the keys. Drawing a tab
// added, loaded and closed leaves garbage that the web engine collects late in
// pages this quiet, and it gives the browser no way to ask for a collection;
// the old renderer takes it along when it ends, and the page comes back with
// its state as after any end of its renderer. Nothing runs at rest: a look at
// the renderers is due only after a tab closed. UI thread only.
class OwnPageRenewal {
 public:
  // How much a page's renderer may grow past its size when the page loaded.
  static constexpr int64_t kGrowthLimitBytes = 16 * 1024 * 1024;
  // How long after a tab closed (and no other since) the look comes.
  static constexpr std::chrono::milliseconds kRest{2000};

  static OwnPageRenewal* GetInstance();

  // |browser|'s page has loaded (again): its renderer's size now is where
  // its growth is counted from.
  void OnPageLoaded(CefRefPtr<CefBrowser> browser);
  // |browser| closes: it is no longer looked at.
  void OnPageClosed(CefRefPtr<CefBrowser> browser);

  // A tab closed: the pages' renderers are looked at once nothing else
  // closed for kRest.
  void LookAfterRest();

  // Whether the end of |browser|'s renderer was a renewal (asked once per
  // end).
  bool TakeRenewal(CefRefPtr<CefBrowser> browser);

  // A smaller limit and rest for tests.
  void SetLimitsForTesting(int64_t growth_limit_bytes,
                           std::chrono::milliseconds rest);

 private:
  struct Page {
    CefRefPtr<CefBrowser> browser;
    int64_t loaded_bytes = -1;
  };

  OwnPageRenewal() = default;

  // Renews every page at rest whose renderer grew past the limit.
  void Look(int look);
  // Whether |browser|'s page is in nobody's use: not loading and without the
  // keys.
  static bool AtRest(CefRefPtr<CefBrowser> browser);

  int64_t growth_limit_bytes_ = kGrowthLimitBytes;
  std::chrono::milliseconds rest_ = kRest;
  // By browser id.
  std::map<int, Page> pages_;
  std::set<int> renewing_;
  // The latest look asked for; an earlier one due later does nothing.
  int latest_look_ = 0;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_OWN_PAGE_RENEWAL_H_
