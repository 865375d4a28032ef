#ifndef PENNYLOOM_BROWSER_DATA_PENNYLOOM_HISTORY_MANAGER_H_
#define PENNYLOOM_BROWSER_DATA_PENNYLOOM_HISTORY_MANAGER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace client {

struct HistoryVisit {
  int64_t id = 0;
  std::string url;
  std::string title;
  int64_t visit_time = 0;
  bool is_product_page = false;
  std::string miner_id;
  std::string identifier_product;
};

struct ClosedTabEntry {
  int64_t id = 0;
  std::string url;
  std::string title;
  int64_t closed_time = 0;
};

struct OmnibarInput {
  int64_t id = 0;
  std::string input_text;
  std::string input_type;
  std::string url;
  int64_t input_time = 0;
};

// Records and reads visits, closed tabs and omnibar inputs in "History.db".
// Every call runs its statements on the storage manager's connection; the
// manager keeps only the last visit id it handed out. Used on the UI thread
// only.
class PennyloomHistoryManager {
 public:
  static PennyloomHistoryManager* GetInstance();

  PennyloomHistoryManager(const PennyloomHistoryManager&) = delete;
  PennyloomHistoryManager& operator=(const PennyloomHistoryManager&) = delete;

  // Whether |url| is an address a visit may hold: false for one without a
  // scheme, and for the browser's and the engine's own pages, scripts,
  // data, local files and source views, in any letter case. Visits kept
  // on disk pass it too (see RunHistoryWrite).
  static bool ShouldRecordUrl(const std::string& url);

  // An id no visit has had, nor will get from a write waiting now: above
  // the database's sequence, the ids of the visits waiting to be added (kept
  // at the last quit too) and every id handed out before, also from a
  // database since replaced. None when the database can't be read.
  std::optional<int64_t> NextVisitId();

  // Records a visit; the id of its row, or none when it is not recorded.
  // The id is known at once, also when the write waits for the database
  // (see PennyloomStorageManager::Write): a visit is changed through it.
  std::optional<int64_t> AddVisit(const std::string& url,
                                  const std::string& title);
  // Moves the visit of row |id| to |to_url|, with |title| and the current
  // time: a document that changed its own address (same-document
  // navigations) keeps one visit, at its latest address. A row the user
  // deleted stays deleted. False when |to_url| is never recorded or the
  // write failed.
  bool MoveVisit(int64_t id,
                 const std::string& to_url,
                 const std::string& title);
  std::vector<HistoryVisit> GetRecentVisits(int limit);
  // Visits whose URL or title contains |query| as plain text (ASCII letters
  // in any case), newest first.
  std::vector<HistoryVisit> SearchVisits(const std::string& query, int limit);
  // Marks the visit of row |id| as the web application reported its page:
  // a product page (or not), found by |miner_id|, and the product it names.
  bool UpdateVisitProductPage(int64_t id,
                              bool is_product_page,
                              const std::string& miner_id);
  bool UpdateVisitIdentifierProduct(int64_t id,
                                    const std::string& identifier_product);
  // Gives the visit of row |id| the page's title, which usually arrives after
  // the address the visit was recorded with.
  bool UpdateVisitTitle(int64_t id, const std::string& title);
  // True when a visit with that id was deleted.
  bool DeleteVisit(int64_t id);
  bool ClearAllHistory();

  // Keeps a closed tab whose address a reopened tab may open, a web address
  // (IsWebURL); false for any other.
  bool AddClosedTab(const std::string& url, const std::string& title);
  // Takes the newest closed tab a tab may be reopened on out of the table
  // into |entry|; rows above it that no tab may open go too.
  bool PopClosedTab(ClosedTabEntry* entry);

  bool AddOmnibarInput(const std::string& input_text,
                       const std::string& input_type,
                       const std::string& url);
  // Newest first; an empty |text| lists all, otherwise inputs containing it.
  std::vector<OmnibarInput> GetRecentOmnibarInputs(const std::string& text,
                                                   int limit);

 private:
  PennyloomHistoryManager() = default;
  ~PennyloomHistoryManager() = default;

  int64_t last_visit_id_ = 0;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_PENNYLOOM_HISTORY_MANAGER_H_
