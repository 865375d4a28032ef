// The omnibar and navigation actions of the omnibar and dropdown pages: typed
// addresses and searches go to the active tab of the window whose omnibar
// sent them (else of the window that owns the active window's active
// sidebar), and are remembered as omnibar inputs.

#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/window/views_window.h"
#include "shared/common/string_util.h"

namespace client::pennyloom_http {

namespace {

// Whether |page| is the page |browser| shows.
bool Shows(CefRefPtr<ChromePageView> page, CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowser> shown = page ? page->GetBrowser() : nullptr;
  return shown && browser && shown->IsSame(browser);
}

// The window the request acts on: the one whose omnibar or dropdown page
// sent it, so that what was typed into a window acts there also when the
// user has gone on to another window meanwhile; else the window that owns
// the active window's active sidebar, or null.
ViewsWindow* GetTargetWindow(const ActionRequest& request) {
  for (const CefRefPtr<ViewsWindow>& window : GetViewsWindows()) {
    if (Shows(window->GetOmnibarHtml(), request.browser) ||
        Shows(window->GetOmnibarDropdownHtml(), request.browser)) {
      return window.get();
    }
  }
  CefRefPtr<PennyloomSidebar> sidebar = FindSidebarOrActive(nullptr);
  return sidebar ? sidebar->GetOwnerWindow() : nullptr;
}

// A private window remembers nothing of what is typed into it.
bool IsFromPrivateWindow(const ActionRequest& request, ViewsWindow* target) {
  if (target && target->IsPrivate()) {
    return true;
  }
  return PennyloomProfileManager::GetInstance()->IsGuestBrowser(
      request.browser);
}

// The omnibar page names the Return press ("returnNumber", counted from 1)
// that an address or a search answers, so that it loads in the tab the
// press was for.
void NoteReturnAnswered(const ActionRequest& request, ViewsWindow* window) {
  if (HasMember(request, "returnNumber")) {
    window->OnOmnibarAnswerForReturn(GetIntMember(request, "returnNumber"));
  }
}

void HandleOmnibarNavigate(const ActionRequest& request) {
  if (!RequireMember(request, "url")) {
    return;
  }
  const std::string url = GetStringMember(request, "url");
  // Any page may send this, so the typed-address rule holds here too.
  if (!url.empty() && !IsAllowedTypedURL(url)) {
    AnswerFailure(request, kURLNotAllowed);
    return;
  }
  ViewsWindow* window = GetTargetWindow(request);
  if (!IsFromPrivateWindow(request, window)) {
    PennyloomHistoryManager::GetInstance()->AddOmnibarInput(url, "navigation",
                                                            url);
  }
  if (window) {
    NoteReturnAnswered(request, window);
    window->OnOmnibarNavigate(url);
  }
  AnswerSucceeded(request);
}

void HandleOmnibarSearch(const ActionRequest& request) {
  if (!RequireMember(request, "query")) {
    return;
  }
  const std::string query = GetStringMember(request, "query");
  ViewsWindow* window = GetTargetWindow(request);
  if (!IsFromPrivateWindow(request, window)) {
    PennyloomHistoryManager::GetInstance()->AddOmnibarInput(query, "search",
                                                            "");
  }
  if (window) {
    NoteReturnAnswered(request, window);
    window->OnOmnibarSearch(query);
  }
  AnswerSucceeded(request);
}

void HandleOmnibarAction(const ActionRequest& request) {
  if (!RequireMember(request, "actionId")) {
    return;
  }
  const std::string action_id = GetStringMember(request, "actionId");
  LOG(INFO) << "PennyloomHTTP: Omnibar action: " << action_id;
  if (ViewsWindow* window = GetTargetWindow(request)) {
    window->OnOmnibarAction(action_id);
  }
  AnswerSucceeded(request);
}

void HandleOmnibarFocusChanged(const ActionRequest& request) {
  const bool focused = GetBoolMember(request, "focused", false);
  LOG(INFO) << "PennyloomHTTP: Omnibar focus changed: "
            << (focused ? "focused" : "blurred");
  if (ViewsWindow* window = GetTargetWindow(request)) {
    window->OnOmnibarFocusChanged(focused);
  }
  AnswerSucceeded(request);
}

// What the user is typing into the omnibar, kept by the window so that the
// page that comes back after its renderer ended shows it again. Only the
// omnibar's own page says it; the text is never logged.
void HandleOmnibarTyping(const ActionRequest& request) {
  for (const CefRefPtr<ViewsWindow>& window : GetViewsWindows()) {
    CefRefPtr<PennyloomOmnibarHtml> omnibar = window->GetOmnibarHtml();
    if (Shows(omnibar, request.browser)) {
      omnibar->SetTypedText(GetStringMember(request, "text"));
      break;
    }
  }
  AnswerSucceeded(request);
}

void HandleOmnibarShowDropdown(const ActionRequest& request) {
  CefRefPtr<CefListValue> suggestions =
      HasMember(request, "suggestions") ? request.args->GetList("suggestions")
                                        : nullptr;
  if (!suggestions || !HasMember(request, "selectedIndex")) {
    AnswerFailure(request,
                  "Missing required parameters: suggestions, selectedIndex");
    return;
  }
  const int selected_index = GetIntMember(request, "selectedIndex");
  const int count = static_cast<int>(suggestions->GetSize());
  // The page's texts reach the dropdown page's script as JSON values only.
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetList(suggestions->Copy());
  const std::string text = CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
  LOG(INFO) << "PennyloomHTTP: Show dropdown with " << count << " suggestions";
  if (ViewsWindow* window = GetTargetWindow(request)) {
    window->ShowOmnibarDropdown(text, selected_index, count);
  }
  AnswerSucceeded(request);
}

void HandleOmnibarSelectSuggestion(const ActionRequest& request) {
  if (!RequireMember(request, "index")) {
    return;
  }
  const int index = GetIntMember(request, "index");
  LOG(INFO) << "PennyloomHTTP: Select suggestion at index: " << index;
  if (ViewsWindow* window = GetTargetWindow(request)) {
    window->OnOmnibarSuggestionSelected(index);
  }
  AnswerSucceeded(request);
}

// Deletes every remembered input whose text is exactly |text|, of any type.
bool DeleteOmnibarInputsWithText(const std::string& text) {
  // Through the write queue: a deletion made while another program holds
  // the database's lock is kept in order with the other writes.
  return PennyloomStorageManager::GetInstance()->Write(
      {HistoryWriteKind::kDeleteOmnibarInputs, {text}});
}

bool DeleteRecentInput(const std::string& text) {
  bool deleted = false;
  const std::vector<OmnibarInput> newest =
      PennyloomHistoryManager::GetInstance()->GetRecentOmnibarInputs(text, 1);
  if (!newest.empty() && newest[0].input_text == text) {
    deleted = true;
  }
  return DeleteOmnibarInputsWithText(text) || deleted;
}

bool DeleteNewestVisit(const std::string& text, const std::string& url) {
  PennyloomHistoryManager* history = PennyloomHistoryManager::GetInstance();
  const std::vector<HistoryVisit> newest =
      history->SearchVisits(url.empty() ? text : url, 1);
  if (newest.empty() || (newest[0].url != url && newest[0].url != text)) {
    return false;
  }
  history->DeleteVisit(newest[0].id);
  return true;
}

void HandleOmnibarDeleteSuggestion(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> suggestion =
      HasMember(request, "suggestion")
          ? request.args->GetDictionary("suggestion")
          : nullptr;
  if (!suggestion) {
    AnswerMissingParameter(request, "suggestion");
    return;
  }
  auto flag = [&](const char* key) {
    return suggestion->GetType(key) == VTYPE_BOOL && suggestion->GetBool(key);
  };
  const std::string text = suggestion->GetString("text");
  const std::string url = suggestion->GetString("url");
  bool deleted = false;
  if (flag("isRecentInput")) {
    deleted = DeleteRecentInput(text);
  } else if (flag("isHistory")) {
    deleted = DeleteNewestVisit(text, url);
  } else if (flag("isBookmark") && !url.empty()) {
    PennyloomBookmarksManager::GetInstance()->RemoveBookmark(url);
    deleted = true;
  }
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  answer->SetBool("deleted", deleted);
  AnswerJSON(request, answer);
}

// An action without parameters: a log line and a call on the target window.
ActionFunction WindowAction(const char* log_text,
                            void (ViewsWindow::*operation)()) {
  return [log_text, operation](const ActionRequest& request) {
    LOG(INFO) << "PennyloomHTTP: " << log_text;
    if (ViewsWindow* window = GetTargetWindow(request)) {
      (window->*operation)();
    }
    AnswerSucceeded(request);
  };
}

}  // namespace

void RegisterOmnibarActions(ActionTable& table) {
  table.Add(kActionOmnibarNavigate, HandleOmnibarNavigate);
  table.Add(kActionOmnibarSearch, HandleOmnibarSearch);
  table.Add(kActionOmnibarAction, HandleOmnibarAction);
  table.Add(kActionOmnibarExpeditionClicked,
            WindowAction("Omnibar expedition button clicked",
                         &ViewsWindow::OnOmnibarExpeditionClicked));
  table.Add(kActionOmnibarFocusChanged, HandleOmnibarFocusChanged);
  table.Add(kActionOmnibarTyping, HandleOmnibarTyping);
  table.Add(kActionOmnibarShowDropdown, HandleOmnibarShowDropdown);
  table.Add(kActionOmnibarHideDropdown,
            WindowAction("Hide dropdown", &ViewsWindow::HideOmnibarDropdown));
  table.Add(kActionOmnibarSelectSuggestion, HandleOmnibarSelectSuggestion);
  table.Add(kActionOmnibarDeleteSuggestion, HandleOmnibarDeleteSuggestion);
  table.Add(kActionNavigationBack,
            WindowAction("Navigation back", &ViewsWindow::NavigateBack));
  table.Add(kActionNavigationForward,
            WindowAction("Navigation forward", &ViewsWindow::NavigateForward));
  table.Add(kActionNavigationReload,
            WindowAction("Navigation reload", &ViewsWindow::NavigateReload));
  table.Add(kActionNavigationStop,
            WindowAction("Navigation stop", &ViewsWindow::NavigateStop));
}

}  // namespace client::pennyloom_http
