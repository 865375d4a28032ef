// The history and bookmark actions of the internal pages and the web
// application.

#include <vector>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/common/url_display.h"
#include "shared/common/string_util.h"

namespace client::pennyloom_http {

namespace {

// The lists hold at most this many of the newest entries; the filter runs
// over them.
constexpr int kListLimit = 500;

// Whether the URL (as stored or as shown) or the title contains the query,
// ASCII letters in any case. An empty query keeps everything.
class ListFilter {
 public:
  // The query is lowered once here, and Keeps lowers the other side for each entry, so "SHOES"
  // finds the title "Red Shoes".
  explicit ListFilter(const std::string& query)
      : query_(AsciiStrToLower(query)) {}

  // One match is enough. The display form is tested last, so UrlForDisplay runs only for entries
  // that the stored URL and the title did not already settle.
  bool Keeps(const std::string& url, const std::string& title) const {
    return query_.empty() ||
           AsciiStrToLower(url).find(query_) != std::string::npos ||
           AsciiStrToLower(title).find(query_) != std::string::npos ||
           AsciiStrToLower(UrlForDisplay(url)).find(query_) !=
               std::string::npos;
  }

 private:
  const std::string query_;
};

// Both lists leave in the same shape, an object with the single member "items"; a list without
// matches is sent as an empty array, not as a failure.
void AnswerItems(const ActionRequest& request, CefRefPtr<CefListValue> items) {
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetList("items", items);
  AnswerJSON(request, answer);
}

// Builds the item from the stored visit. The page gets both URL forms: "url" is the stored one,
// "display_url" is for showing only.
CefRefPtr<CefDictionaryValue> VisitToItem(const HistoryVisit& visit) {
  CefRefPtr<CefDictionaryValue> item = CefDictionaryValue::Create();
  SetRowId(item, "id", visit.id);
  item->SetString("url", visit.url);
  item->SetString("display_url", UrlForDisplay(visit.url));
  item->SetString("title", visit.title);
  // CEF values have no 64-bit integer, so the time travels as a double, which holds whole numbers
  // exactly up to 2 to the power of 53.
  item->SetDouble("visit_time", static_cast<double>(visit.visit_time));
  item->SetBool("is_product_page", visit.is_product_page);
  item->SetString("miner_id", visit.miner_id);
  item->SetString("identifier_product", visit.identifier_product);
  return item;
}

// Differs from a visit's item in its time member, "created_time" instead of "visit_time", so a
// page cannot read both lists with the same code.
CefRefPtr<CefDictionaryValue> BookmarkToItem(const BookmarkEntry& bookmark) {
  CefRefPtr<CefDictionaryValue> item = CefDictionaryValue::Create();
  SetRowId(item, "id", bookmark.id);
  item->SetString("url", bookmark.url);
  item->SetString("display_url", UrlForDisplay(bookmark.url));
  item->SetString("title", bookmark.title);
  item->SetDouble("created_time", static_cast<double>(bookmark.created_time));
  item->SetInt("visit_count", bookmark.visit_count);
  // The member is present only when true, so a page must read its absence as false.
  if (bookmark.waiting) {
    item->SetBool("waiting", true);
  }
  return item;
}

// The newest entries that pass the request's "query", as list items.
template <typename Entry, typename ToItem>
CefRefPtr<CefListValue> FilteredItems(const ActionRequest& request,
                                      const std::vector<Entry>& entries,
                                      ToItem to_item) {
  // Built once for the whole list, so the query is read and lowered a single time. Entry needs
  // only "url" and "title" members, which lets visits and bookmarks share this function.
  const ListFilter filter(GetStringMember(request, "query"));
  CefRefPtr<CefListValue> items = CefListValue::Create();
  for (const Entry& entry : entries) {
    if (filter.Keeps(entry.url, entry.title)) {
      // Using the current size as the index appends, so skipped entries leave no gaps and the
      // order of the input is kept.
      items->SetDictionary(items->GetSize(), to_item(entry));
    }
  }
  return items;
}

void HandleGetHistoryAll(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: GetHistoryAll";
  PennyloomHistoryManager* history = PennyloomHistoryManager::GetInstance();
  // A missing manager is reported as a failure, so that the page can tell it from an empty
  // history.
  if (!history) {
    AnswerFailure(request, "History manager not available");
    return;
  }
  // The limit applies before the filter: if 3 of the 500 fetched visits match, the page gets 3,
  // and older matches are not looked up to fill the list.
  AnswerItems(request,
              FilteredItems(request, history->GetRecentVisits(kListLimit),
                            VisitToItem));
}

void HandleDeleteHistoryItem(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: DeleteHistoryItem";
  if (!RequireMember(request, "id")) {
    return;
  }
  const std::optional<int64_t> id = GetRowIdMember(request, "id");
  // A member that is present but does not read as a row id is refused here, before the optional is
  // dereferenced below.
  if (!id) {
    AnswerRefused(request, "Invalid id");
    return;
  }
  AnswerOutcome(request,
                PennyloomHistoryManager::GetInstance()->DeleteVisit(*id),
                "History item not found");
}

// Reads nothing from the request, so a "query" that narrowed the list on the page does not narrow
// what is cleared.
void HandleClearHistory(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: ClearHistory";
  AnswerOutcome(request,
                PennyloomHistoryManager::GetInstance()->ClearAllHistory(),
                "Failed to clear history");
}

void HandleGetBookmarksAll(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: GetBookmarksAll";
  PennyloomBookmarksManager* bookmarks =
      PennyloomBookmarksManager::GetInstance();
  if (!bookmarks) {
    AnswerFailure(request, "Bookmarks manager not available");
    return;
  }
  AnswerItems(request,
              FilteredItems(request, bookmarks->GetRecentBookmarks(kListLimit),
                            BookmarkToItem));
}

void HandleDeleteBookmark(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: DeleteBookmark";
  if (!RequireMember(request, "url")) {
    return;
  }
  // Bookmarks are removed by URL, not by the row id that their items also carry. The page has to
  // send back the item's "url", since "display_url" may differ from the stored text.
  AnswerOutcome(request,
                PennyloomBookmarksManager::GetInstance()->RemoveBookmark(
                    GetStringMember(request, "url")),
                "Bookmark not found");
}

void HandleUpdateBookmark(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: UpdateBookmark";
  // The two members are checked together, so one message names both whichever is missing.
  if (!HasMember(request, "url") || !HasMember(request, "title")) {
    AnswerFailure(request, "Missing required parameters: url, title");
    return;
  }
  const std::string url = GetStringMember(request, "url");
  // The pages link to bookmarks: a script or browser address is no bookmark.
  if (!IsWebURL(url)) {
    AnswerFailure(request, kURLNotAllowed);
    return;
  }
  // There is no separate update call: the new title is saved through AddBookmark under the given
  // URL. The URL is therefore the key, and this action cannot move a bookmark to another address.
  AnswerOutcome(request,
                PennyloomBookmarksManager::GetInstance()->AddBookmark(
                    url, GetStringMember(request, "title")),
                "Failed to save bookmark");
}

}  // namespace

// The handlers above have internal linkage, so this table is how the rest of the program reaches
// them; a new handler has no effect until it is added here under its action name.
void RegisterHistoryActions(ActionTable& table) {
  table.Add(kActionGetHistoryAll, HandleGetHistoryAll);
  table.Add(kActionDeleteHistoryItem, HandleDeleteHistoryItem);
  table.Add(kActionClearHistory, HandleClearHistory);
  table.Add(kActionGetBookmarksAll, HandleGetBookmarksAll);
  table.Add(kActionDeleteBookmark, HandleDeleteBookmark);
  table.Add(kActionUpdateBookmark, HandleUpdateBookmark);
}

}  // namespace client::pennyloom_http
