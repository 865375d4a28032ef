#include "pennyloom/browser/bridge/pennyloom_http_handler.h"

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_task.h"
#include "pennyloom/browser/app/main_context.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "pennyloom/browser/window/views_window.h"

namespace client::pennyloom_http {

Handler::Handler() {
  CHECK(CefCurrentlyOn(TID_UI));
}

Handler::~Handler() = default;

bool Handler::OnQuery(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      int64_t query_id,
                      const CefString& request,
                      bool persistent,
                      CefRefPtr<Callback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));

  CefRefPtr<CefDictionaryValue> args = ParseJSON(request.ToString());
  if (!args || !args->HasKey("action")) {
    return false;
  }
  const std::string action = args->GetType("action") == VTYPE_STRING
                                 ? args->GetString("action").ToString()
                                 : std::string();

  const BridgeSender sender = ClassifySender(frame);
  if (!IsActionAllowedForSender(sender, action, args)) {
    return false;
  }
  const ActionFunction* run = GetActionTable().Find(action);
  if (!run) {
    return false;
  }

  ActionRequest action_request{this, browser, frame, args, callback};
  if (IsRateLimitedSender(sender) &&
      !web_action_limiter_.TryAcquire(browser ? browser->GetIdentifier() : 0)) {
    AnswerFailure(action_request, "Too many requests");
    return true;
  }
  (*run)(action_request);
  return true;
}

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

CefRefPtr<CefDictionaryValue> ParseJSON(const std::string& text) {
  CefRefPtr<CefValue> value =
      CefParseJSON(text, JSON_PARSER_ALLOW_TRAILING_COMMAS);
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

SidebarLookup FindSidebarInAnyWindow(CefRefPtr<CefBrowser> browser) {
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  if (!browser || !manager) {
    return {};
  }
  for (const scoped_refptr<RootWindow>& root : manager->GetRootWindows()) {
    if (!root->IsViewsHosted()) {
      continue;
    }
    CefRefPtr<ViewsWindow> window =
        static_cast<RootWindowViews*>(root.get())->GetViewsWindow();
    const int tab_index =
        window
            ? window->FindTabIndexBySidebarBrowserId(browser->GetIdentifier())
            : -1;
    if (tab_index >= 0) {
      return {window->GetSidebarForTab(tab_index), window, tab_index};
    }
  }
  return {};
}

CefRefPtr<PennyloomSidebar> FindSidebarOrActive(CefRefPtr<CefBrowser> browser) {
  if (CefRefPtr<PennyloomSidebar> sidebar =
          FindSidebarForBrowser(browser).sidebar) {
    return sidebar;
  }
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  return window ? window->GetActiveSidebar() : nullptr;
}

}  // namespace client::pennyloom_http
