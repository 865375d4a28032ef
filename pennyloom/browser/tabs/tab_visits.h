#ifndef PENNYLOOM_BROWSER_TABS_TAB_VISITS_H_
#define PENNYLOOM_BROWSER_TABS_TAB_VISITS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "include/cef_base.h"

namespace client {

// The visits of the tabs' documents in the history, one per document: the
// first address of a document is a new visit; the addresses the document
// gives itself later (history.pushState, fragments) move that visit, and the
// titles it reports while it loads, or after it moved, name it. A document's
// updates are written as a burst of a few, then at most one a second with
// the latest address and title, so that a page rewriting its address in a
// loop costs kilobytes a second, not a write per change. UI thread only.
class TabVisits : public CefBaseRefCounted {
 public:
  TabVisits() = default;
  TabVisits(const TabVisits&) = delete;
  TabVisits& operator=(const TabVisits&) = delete;

  // The engine reported a new document in the tab of |browser_id|: its next
  // address is a new visit. What the last document held back is written.
  void StartDocument(int browser_id);
  // The tab's address is now |url|, with the tab's |title|.
  void SetAddress(int browser_id,
                  const std::string& url,
                  const std::string& title);
  // The tab's page at |url| reported |title|.
  void SetTitle(int browser_id,
                const std::string& url,
                const std::string& title);
  // The page finished loading: later titles leave its visit as it is.
  void FinishLoading(int browser_id);
  // Writes what the tab's document held back and forgets the tab.
  void Forget(int browser_id);
  // The history row of the visit of the tab's document; none while it has
  // none (an address that is not recorded, a private window's tab).
  std::optional<int64_t> VisitId(int browser_id) const;

  // Writes held back per document: at most this many at once, then one per
  // second.
  static constexpr double kBurstWrites = 4;
  static constexpr double kWritesPerSecond = 1;

 private:
  struct Document {
    // The visit's row in the history: another tab's visit of the same
    // address, or a row the user deleted, is never this one.
    int64_t visit_id = 0;
    // What the row holds.
    std::string recorded_url;
    std::string recorded_title;
    // Where it belongs: the document's latest address and title.
    std::string url;
    std::string title;
    bool takes_titles = true;
    // Writes the document may make now, refilled over time.
    double allowance = kBurstWrites;
    double allowance_time = 0;
    bool flush_posted = false;
  };

  // Writes |document|'s latest state now if its allowance lets it, or
  // later, once it does.
  void Update(int browser_id, Document& document);
  // Writes |document|'s latest state, if it differs from its row.
  static void Write(Document& document);
  void FlushDocument(int browser_id);

  std::map<int, Document> documents_;

  IMPLEMENT_REFCOUNTING(TabVisits);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_TAB_VISITS_H_
