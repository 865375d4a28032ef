/*
 * Receives the JSON queries of pages, decides whether the sender may run the named action, and
 * passes accepted ones to the function registered in the action table. OnQuery filters in steps,
 * from the cheap sender and first-character tests to the rate limit and the user-gesture rule. The
 * free functions below convert JSON and map a browser to its window or sidebar, which action code
 * needs because a query arrives with only a browser and a frame. Some lookups search just the
 * active window, others all Views windows, so the choice between them matters.
 */
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_task.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "pennyloom/browser/window/views_window.h"

namespace client::pennyloom_http {

namespace {

// Whether |text| can be a JSON object: its first character after white space
// opens one. Reads no further than that.
template <typename Char>
bool StartsAsJSONObject(const Char* text, size_t length) {
  // Leading white space is skipped, so "\n {" passes while "[1]", an empty text and a text of
  // blanks do not.
  for (size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '{':
        return true;
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        continue;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

Handler::Handler() {
  CHECK(CefCurrentlyOn(TID_UI));
}

Handler::~Handler() = default;

// Passing false means that actions for which NeedsUserActivation holds are refused on this path.
bool Handler::OnQuery(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      int64_t query_id,
                      const CefString& request,
                      bool persistent,
                      CefRefPtr<Callback> callback) {
  return OnQuery(browser, frame, query_id, request, persistent,
                 /*user_gesture=*/false, callback);
}

bool Handler::OnQuery(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      int64_t query_id,
                      const CefString& request,
                      bool persistent,
                      bool user_gesture,
                      CefRefPtr<Callback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));

  // Who sent it and how long it is are judged before anything is read, so
  // that what a page may not send costs nothing to refuse.
  const BridgeSender sender = ClassifySender(frame);
  // Returning false tells the message router that this handler did not take the query; returning
  // true means that the callback is answered here or by the action.
  if (sender == BridgeSender::kWebPageSubFrame ||
      !StartsAsJSONObject(request.c_str(), request.length())) {
    return false;
  }
  // This comes before the parse, so an oversized request is never turned into a dictionary.
  if (request.length() > RequestSizeLimit(sender)) {
    callback->Failure(-1, kRequestTooLarge);
    return true;
  }

  CefRefPtr<CefDictionaryValue> args = ParseJSON(request);
  if (!args || !args->HasKey("action")) {
    return false;
  }
  // An action of another JSON type, such as 5, becomes an empty name and then goes through the
  // same permission and table checks as any other name.
  const std::string action = args->GetType("action") == VTYPE_STRING
                                 ? args->GetString("action").ToString()
                                 : std::string();

  // Permission is checked before the table lookup, and both refusals return false alike.
  if (!IsActionAllowedForSender(sender, action, args)) {
    return false;
  }
  const ActionFunction* run = GetActionTable().Find(action);
  if (!run) {
    return false;
  }

  ActionRequest action_request{this, browser, frame, args, callback, sender};
  action_request.user_gesture = user_gesture;
  // The limiter is reached only for senders subject to it, and only with a permitted, registered
  // action. It is keyed by browser identifier, with 0 when there is no browser.
  if (IsRateLimitedSender(sender) &&
      !web_action_limiter_.TryAcquire(browser ? browser->GetIdentifier() : 0)) {
    AnswerFailure(action_request, "Too many requests");
    return true;
  }
  // The browser's own dialogs and sidebar open for a web page only on the
  // user's click in it, once per click, as pop-ups do.
  if (NeedsUserActivation(sender, action) && !user_gesture) {
    AnswerFailure(action_request, kNeedsUserActivation);
    return true;
  }
  (*run)(action_request);
  return true;
}

void CreateMessageHandlers(MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

CefRefPtr<CefDictionaryValue> ParseJSON(const CefString& text) {
  CefRefPtr<CefValue> value =
      CefParseJSON(text, JSON_PARSER_ALLOW_TRAILING_COMMAS);
  // Valid JSON of another kind, such as an array, gives null too, so callers need only one check.
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    return nullptr;
  }
  return value->GetDictionary();
}

std::string ToJSON(CefRefPtr<CefDictionaryValue> dictionary) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dictionary);
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

CefRefPtr<ViewsWindow> GetActiveViewsWindow() {
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  if (!manager) {
    return nullptr;
  }
  // The IsViewsHosted test is what makes the static_cast below valid; keep it ahead of the cast.
  scoped_refptr<RootWindow> root_window = manager->GetActiveRootWindow();
  if (!root_window || !root_window->IsViewsHosted()) {
    return nullptr;
  }
  return static_cast<RootWindowViews*>(root_window.get())->GetViewsWindow();
}

SidebarLookup FindSidebarForBrowser(CefRefPtr<CefBrowser> browser) {
  if (!browser) {
    return {};
  }
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  if (!window) {
    return {};
  }
  const int tab_index =
      window->FindTabIndexBySidebarBrowserId(browser->GetIdentifier());
  if (tab_index < 0) {
    return {};
  }
  return {window->GetSidebarForTab(tab_index), window, tab_index};
}

// Windows without a ViewsWindow are left out, so callers can use every element without a null
// check. The result is empty when there is no manager.
std::vector<CefRefPtr<ViewsWindow>> GetViewsWindows() {
  std::vector<CefRefPtr<ViewsWindow>> windows;
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  if (!manager) {
    return windows;
  }
  for (const scoped_refptr<RootWindow>& root : manager->GetRootWindows()) {
    if (!root->IsViewsHosted()) {
      continue;
    }
    if (CefRefPtr<ViewsWindow> window =
            static_cast<RootWindowViews*>(root.get())->GetViewsWindow()) {
      windows.push_back(window);
    }
  }
  return windows;
}

// Tab indexes belong to one window, so the index returned is meaningful only together with the
// window in the same lookup. The search stops at the first match.
SidebarLookup FindSidebarInAnyWindow(CefRefPtr<CefBrowser> browser) {
  if (!browser) {
    return {};
  }
  for (const CefRefPtr<ViewsWindow>& window : GetViewsWindows()) {
    const int tab_index =
        window->FindTabIndexBySidebarBrowserId(browser->GetIdentifier());
    if (tab_index >= 0) {
      return {window->GetSidebarForTab(tab_index), window, tab_index};
    }
  }
  return {};
}

CefRefPtr<ViewsWindow> FindWindowShowing(CefRefPtr<CefBrowser> browser) {
  if (!browser) {
    return nullptr;
  }
  for (const CefRefPtr<ViewsWindow>& window : GetViewsWindows()) {
    // IsSame compares the browsers themselves, since two CefRefPtr wrappers for one browser need
    // not be the same pointer.
    CefRefPtr<CefBrowser> shown = window->GetActiveBrowser();
    if (shown && shown->IsSame(browser)) {
      return window;
    }
  }
  return nullptr;
}

// The first lookup covers the active window only, so a browser that is a sidebar in another window
// gets the active window's sidebar instead.
CefRefPtr<PennyloomSidebar> FindSidebarOrActive(CefRefPtr<CefBrowser> browser) {
  if (CefRefPtr<PennyloomSidebar> sidebar =
          FindSidebarForBrowser(browser).sidebar) {
    return sidebar;
  }
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  return window ? window->GetActiveSidebar() : nullptr;
}

}  // namespace client::pennyloom_http
