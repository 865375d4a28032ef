/*
 * Answers the omnibar's bridge request for suggestions and holds the rules that tell a typed
 * address from a search. HandleOmnibarGetSuggestions reads the query, BuildOmnibarSuggestions
 * appends one dictionary per suggestion, source by source, and the list goes back inside a JSON
 * answer. The sources are linked by a set of texts and addresses already named, which keeps later
 * sources from repeating earlier ones. Their order therefore decides which entry survives as well
 * as where it stands.
 */
#include "pennyloom/browser/bridge/omnibar_suggestions.h"

#include <set>
#include <vector>

#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/omnibar/typed_address.h"
#include "pennyloom/common/url_display.h"

namespace client::pennyloom_http {

namespace {

// At most this many of each stored source.
constexpr int kSourceLimit = 5;

// The scores fall in the order in which BuildOmnibarSuggestions appends its sources, from 1000 for
// the typed text to 70 for commands. Nothing sorts the list there, so changing one without the
// other makes position and score disagree.
constexpr int kTypedTextScore = 1000;
constexpr int kRecentInputScore = 300;
constexpr int kBookmarkScore = 200;
constexpr int kHistoryScore = 150;
constexpr int kCommandScore = 70;

// With start position 0, rfind can match only at the very beginning, so a long text is not scanned
// for a later match.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Fills the fields common to every suggestion type; callers add those of their own type, such as
// url or actionId, before Append.
CefRefPtr<CefDictionaryValue> Suggestion(const char* type,
                                         const std::string& text,
                                         const std::string& secondary_text,
                                         const char* icon,
                                         int score) {
  CefRefPtr<CefDictionaryValue> suggestion = CefDictionaryValue::Create();
  suggestion->SetString("type", type);
  suggestion->SetString("text", text);
  suggestion->SetString("secondaryText", secondary_text);
  suggestion->SetString("iconName", icon);
  suggestion->SetInt("relevanceScore", score);
  return suggestion;
}

// |flag| is the name of a key, not a value: it is set to true, as with isBookmark, to mark the
// source. |url| is stored unchanged, so pass the address to open and not its display form.
CefRefPtr<CefDictionaryValue> Navigation(const std::string& text,
                                         const std::string& secondary_text,
                                         const char* icon,
                                         const std::string& url,
                                         int score,
                                         const char* flag) {
  CefRefPtr<CefDictionaryValue> suggestion =
      Suggestion("navigation", text, secondary_text, icon, score);
  suggestion->SetString("url", url);
  suggestion->SetBool(flag, true);
  return suggestion;
}

// An address keeps its typed form as the label while its link gets the normalized form. Any other
// text becomes a product search, which has no url key.
CefRefPtr<CefDictionaryValue> TypedTextSuggestion(const std::string& query) {
  if (Handler::IsUrl(query)) {
    return Navigation(query, "Go to site", "globe",
                      Handler::NormalizeUrl(query), kTypedTextScore,
                      "isCurrentInput");
  }
  CefRefPtr<CefDictionaryValue> suggestion = Suggestion(
      "productSearch", query, "Search Pennyloom", "search", kTypedTextScore);
  suggestion->SetBool("isCurrentInput", true);
  return suggestion;
}

// Only the exact type "search" gives an entry without a url; every other input type is treated as
// a navigation and needs input.url.
CefRefPtr<CefDictionaryValue> RecentInputSuggestion(const OmnibarInput& input) {
  if (input.input_type == "search") {
    CefRefPtr<CefDictionaryValue> suggestion =
        Suggestion("recentSearch", input.input_text, "Recent search", "clock",
                   kRecentInputScore);
    suggestion->SetBool("isRecentInput", true);
    return suggestion;
  }
  return Navigation(input.input_text, UrlForDisplay(input.url), "clock",
                    input.url, kRecentInputScore, "isRecentInput");
}

CefRefPtr<CefDictionaryValue> CommandSuggestion(const char* text,
                                                const char* secondary_text,
                                                const char* action_id) {
  CefRefPtr<CefDictionaryValue> suggestion =
      Suggestion("action", text, secondary_text, "bolt", kCommandScore);
  suggestion->SetString("actionId", action_id);
  return suggestion;
}

// Writing at index GetSize() extends the list by one. CEF may take the item over here, so it must
// be complete before the call.
void Append(CefRefPtr<CefListValue> list, CefRefPtr<CefDictionaryValue> item) {
  list->SetDictionary(list->GetSize(), item);
}

void HandleOmnibarGetSuggestions(const ActionRequest& request) {
  if (!RequireMember(request, "query")) {
    return;
  }
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  answer->SetList("suggestions",
                  BuildOmnibarSuggestions(GetStringMember(request, "query")));
  AnswerJSON(request, answer);
}

}  // namespace

// static
bool Handler::IsUrl(const std::string& text) {
  if (StartsWith(text, "http://") || StartsWith(text, "https://") ||
      StartsWith(text, "www.")) {
    return true;
  }
  if (text.find(' ') != std::string::npos) {
    return false;
  }
  // A text such as localhost:8080 has no dot and would fail the rule below, so host and port are
  // tested before it.
  if (typed_address::StartsWithHostAndPort(text)) {
    return true;
  }
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
    return false;
  }
  // The part between the first dot and the next slash, or the end, must have 2 to 6 characters.
  // For example.com/a.b the dot is at 7 and the slash at 11, giving 11 - 8 = 3, an address;
  // notes.c gives 1, a search.
  const size_t slash = text.find('/', dot + 1);
  const size_t end = slash == std::string::npos ? text.size() : slash;
  const size_t length = end - (dot + 1);
  return length >= 2 && length <= 6;
}

// static
std::string Handler::NormalizeUrl(const std::string& text) {
  if (StartsWith(text, "http://") || StartsWith(text, "https://")) {
    return text;
  }
  return typed_address::WithScheme(text);
}

// static
std::string Handler::ToLower(const std::string& text) {
  std::string lowered = text;
  for (char& c : lowered) {
    // Comparing with plain ASCII bounds keeps the result independent of the locale and leaves the
    // bytes of UTF-8 sequences intact.
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lowered;
}

CefRefPtr<CefListValue> BuildOmnibarSuggestions(const std::string& query) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  std::set<std::string> seen;

  // An empty query has no typed entry, but the stored sources below are still asked with it.
  if (!query.empty()) {
    Append(list, TypedTextSuggestion(query));
    seen.insert(query);
  }

  // Remembered inputs are listed as they are; they mark what they name as
  // seen for the sources below.
  for (const OmnibarInput& input :
       PennyloomHistoryManager::GetInstance()->GetRecentOmnibarInputs(
           query, kSourceLimit)) {
    Append(list, RecentInputSuggestion(input));
    seen.insert(input.input_text);
    if (!input.url.empty()) {
      seen.insert(input.url);
    }
  }

  const std::vector<BookmarkEntry> bookmarks =
      PennyloomBookmarksManager::GetInstance()->SearchBookmarks(query,
                                                                kSourceLimit);
  std::set<std::string> bookmark_urls;
  // Stored addresses open only when they are web addresses (a suggestion is
  // the dropdown's link).
  for (const BookmarkEntry& bookmark : bookmarks) {
    // Recorded even when the bookmark is not listed, so that its visits are left out below as
    // well. The test that follows looks only at seen, so two bookmarks of one address can both
    // appear.
    bookmark_urls.insert(bookmark.url);
    if (!seen.count(bookmark.url) && IsWebURL(bookmark.url)) {
      const std::string shown_url = UrlForDisplay(bookmark.url);
      Append(list,
             Navigation(bookmark.title.empty() ? shown_url : bookmark.title,
                        shown_url, "star", bookmark.url, kBookmarkScore,
                        "isBookmark"));
    }
  }

  // Visits of one address may each be listed; none that a bookmark found
  // for this query already names.
  for (const HistoryVisit& visit :
       PennyloomHistoryManager::GetInstance()->SearchVisits(query,
                                                            kSourceLimit)) {
    if (seen.count(visit.url) || bookmark_urls.count(visit.url) ||
        !IsWebURL(visit.url)) {
      continue;
    }
    const std::string shown_url = UrlForDisplay(visit.url);
    Append(list,
           Navigation(visit.title.empty() ? shown_url : visit.title, shown_url,
                      "clock", visit.url, kHistoryScore, "isHistory"));
  }

  // The commands match anywhere in the lowered query, so "Side" finds nothing while "my SIDEBAR"
  // offers the toggle. An empty query matches neither command.
  const std::string lowered = Handler::ToLower(query);
  if (lowered.find("sidebar") != std::string::npos ||
      lowered.find("panel") != std::string::npos) {
    Append(list, CommandSuggestion("Toggle Sidebar", "Pennyloom Action",
                                   "toggle-sidebar"));
  }
  if (lowered.find("sign") != std::string::npos ||
      lowered.find("login") != std::string::npos) {
    Append(list, CommandSuggestion("Sign In", "Pennyloom Account", "sign-in"));
  }
  return list;
}

void RegisterOmnibarSuggestionActions(ActionTable& table) {
  table.Add(kActionOmnibarGetSuggestions, HandleOmnibarGetSuggestions);
}

}  // namespace client::pennyloom_http
