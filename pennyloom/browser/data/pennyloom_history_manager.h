#ifndef PENNYLOOM_BROWSER_DATA_PENNYLOOM_HISTORY_MANAGER_H_
#define PENNYLOOM_BROWSER_DATA_PENNYLOOM_HISTORY_MANAGER_H_

#include <cstdint>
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
// Holds no state: every call runs one statement on the storage manager's
// connection. Used on the UI thread only.
class PennyloomHistoryManager {
 public:
  static PennyloomHistoryManager* GetInstance();

  PennyloomHistoryManager(const PennyloomHistoryManager&) = delete;
  PennyloomHistoryManager& operator=(const PennyloomHistoryManager&) = delete;

  // False for an empty URL or one of the browser's own or local schemes.
  static bool ShouldRecordUrl(const std::string& url);

  bool AddVisit(const std::string& url, const std::string& title);
  // Moves the newest visit of |from_url| to |to_url|, with |title| and the
  // current time: a document that changed its own address (same-document
  // navigations) keeps one visit, at its latest address. False when |to_url|
  // is never recorded or the write failed.
  bool MoveNewestVisit(const std::string& from_url,
                       const std::string& to_url,
                       const std::string& title);
  std::vector<HistoryVisit> GetRecentVisits(int limit);
  // Visits whose URL or title contains |query| as plain text (ASCII letters
  // in any case), newest first.
  std::vector<HistoryVisit> SearchVisits(const std::string& query, int limit);
  bool UpdateVisitProductPage(const std::string& url,
                              bool is_product_page,
                              const std::string& miner_id);
  bool UpdateVisitIdentifierProduct(const std::string& url,
                                    const std::string& identifier_product);
  // Gives the newest visit of |url| the page's title, which usually arrives
  // after the address the visit was recorded with.
  bool UpdateVisitTitle(const std::string& url, const std::string& title);
  // True when a visit with that id was deleted.
  bool DeleteVisit(int64_t id);
  bool ClearAllHistory();

  bool AddClosedTab(const std::string& url, const std::string& title);
  // Takes the newest closed tab out of the table into |entry|.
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
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_PENNYLOOM_HISTORY_MANAGER_H_
