// The sidebar, watch and account actions: the web application in the
// sidebar reports that it is ready, its sign-in state and watched items; the
// watch button and the expedition overlay open the sidebar or the watch
// settings; the dialogs' pages report that they are done.

#include "pennyloom/browser/bridge/sidebar_actions.h"

#include <optional>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_search_modal.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "pennyloom/browser/window/views_window.h"
#include "shared/common/string_util.h"

namespace client::pennyloom_http {

namespace {

constexpr char kCheckWatchStatus[] = "checkWatchStatus";
constexpr char kOpenWatchSettings[] = "openWatchSettings";
constexpr char kInternalPageRefusal[] = "Cannot open sidebar on internal pages";
constexpr char kNotTheModal[] = "Not the modal";

// The settings file's object re-written by the JSON writer, so that only
// well-formed JSON is put into the page's script.
std::string SettingsForScript(CefRefPtr<CefBrowser> sidebar) {
  CefRefPtr<CefDictionaryValue> settings = ParseJSON(ReadSettingsFor(sidebar));
  return settings ? ToJSON(settings) : "{}";
}

// The sidebar that sent it, with its settings: the application in a
// background tab or window must not wake the active tab's sidebar instead.
void HandleSidebarReady(const ActionRequest& request) {
  const SidebarLookup sender = FindSidebarInAnyWindow(request.browser);
  if (sender.sidebar && sender.window) {
    sender.window->OnSidebarReady(sender.tab_index);
    sender.sidebar->SendSettingsMessage(SettingsForScript(request.browser));
    sender.sidebar->OnPageReady();
  }
  AnswerSucceeded(request);
}

void HandleOpenSidebar(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: Opening sidebar via overlay request";
  if (!RequireActiveSenderTab(request)) {
    return;
  }
  CefRefPtr<ViewsWindow> window = GetPageScriptWindow(request);
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  if (!window || window->IsOnInternalPage()) {
    answer->SetBool("success", false);
    AnswerJSON(request, answer);
    return;
  }
  if (!window->IsSidebarPanelVisible()) {
    window->ToggleSidebar();
  }
  AnswerSucceeded(request);
}

// What a watched-item dialog opens over: the active sidebar, its window
// and that window's CEF window.
struct ModalTarget {
  CefRefPtr<PennyloomSidebar> sidebar;
  ViewsWindow* window = nullptr;
  CefRefPtr<CefWindow> cef_window;
  CefRefPtr<CefRequestContext> request_context;
};

ModalTarget GetModalTarget(CefRefPtr<PennyloomSidebar> sidebar) {
  ModalTarget target;
  target.sidebar = sidebar;
  if (!target.sidebar) {
    return target;
  }
  target.window = target.sidebar->GetOwnerWindow();
  target.cef_window = target.window ? target.window->GetWindow() : nullptr;
  if (target.sidebar->IsValid() && target.sidebar->GetBrowser()) {
    target.request_context =
        target.sidebar->GetBrowser()->GetHost()->GetRequestContext();
  }
  return target;
}

ModalTarget GetModalTarget() {
  return GetModalTarget(FindSidebarOrActive(nullptr));
}

// The target, or none after answering which link is missing.
std::optional<ModalTarget> RequireModalTarget(
    const ActionRequest& request,
    CefRefPtr<PennyloomSidebar> sidebar) {
  ModalTarget target = GetModalTarget(sidebar);
  if (!target.sidebar) {
    AnswerFailure(request, "No sidebar available");
  } else if (!target.window) {
    AnswerFailure(request, "No window available");
  } else if (!target.cef_window) {
    AnswerFailure(request, "No CEF window available");
  } else {
    return target;
  }
  return std::nullopt;
}

void HandleShowWatchedProductSettings(const ActionRequest& request) {
  if (!RequireMember(request, "pathProduct")) {
    return;
  }
  const std::string path = GetStringMember(request, "pathProduct");
  LOG(INFO) << "PennyloomHTTP: Opening watched product settings modal for: "
            << path;
  if (!RequireActiveSenderTab(request)) {
    return;
  }
  // A web page's request opens the dialog over its own tab only.
  CefRefPtr<PennyloomSidebar> sidebar;
  if (request.sender == BridgeSender::kProductPage) {
    sidebar = FindSidebarOrActive(nullptr);
  } else if (CefRefPtr<ViewsWindow> window = GetPageScriptWindow(request)) {
    sidebar = window->GetActiveSidebar();
  }
  if (std::optional<ModalTarget> target =
          RequireModalTarget(request, sidebar)) {
    PennyloomWatchedProductModal::Show(
        target->cef_window, target->sidebar, target->request_context, path,
        TextForTitle(GetStringMember(request, "title")));
    AnswerSucceeded(request);
  }
}

void HandleShowWatchedSearchSettings(const ActionRequest& request) {
  const std::string path = GetStringMember(request, "pathSearch");
  LOG(INFO) << "PennyloomHTTP: Opening watched search settings modal"
            << (path.empty() ? " (new)" : " for: " + path);
  if (std::optional<ModalTarget> target =
          RequireModalTarget(request, FindSidebarOrActive(nullptr))) {
    PennyloomWatchedSearchModal::Show(target->cef_window, target->sidebar,
                                      target->request_context,
                                      GetStringMember(request, "query"), path);
    AnswerSucceeded(request);
  }
}

void HandleWatchSearch(const ActionRequest& request) {
  const std::string query = GetStringMember(request, "query");
  LOG(INFO) << "PennyloomHTTP: Watch search request";
  const ModalTarget target = GetModalTarget();
  if (!target.sidebar) {
    LOG(WARNING) << "PennyloomHTTP: No sidebar for watch search modal";
  } else if (target.cef_window) {
    PennyloomWatchedSearchModal::Show(target.cef_window, target.sidebar,
                                      target.request_context, query,
                                      std::string());
  }
  AnswerSucceeded(request);
}

// What the web application reports of its user belongs to the profile of
// its page: it is kept for that profile's next start (the private windows'
// copy stays in memory).
PennyloomWatchingCache* WatchingOf(CefRefPtr<CefBrowser> sender) {
  CefRefPtr<CefBrowserHost> host = sender ? sender->GetHost() : nullptr;
  return PennyloomWatchingCache::ForContext(host ? host->GetRequestContext()
                                                 : nullptr);
}

void HandleAuthStateChanged(const ActionRequest& request) {
  const bool signed_in = GetBoolMember(request, "isSignedIn", false);
  LOG(INFO) << "PennyloomHTTP: Auth state changed - signed in: "
            << (signed_in ? "true" : "false");
  // The window of the sidebar that sent it; else (a dialog's page) the
  // active window's.
  CefRefPtr<ViewsWindow> window =
      FindSidebarInAnyWindow(request.browser).window;
  if (!window) {
    CefRefPtr<PennyloomSidebar> sidebar = FindSidebarOrActive(nullptr);
    window = sidebar ? sidebar->GetOwnerWindow() : nullptr;
  }
  if (window) {
    window->SetAuthState(signed_in);
  }
  PennyloomWatchingCache* watching = WatchingOf(request.browser);
  watching->SetSignedIn(signed_in);
  // Signed in, the lists in memory may still be another window's until the
  // application's own follow ("watchingDataUpdate"); signed out, there are
  // none.
  if (!signed_in) {
    watching->Save();
  }
  AnswerSucceeded(request);
}

void HandleWatchingDataUpdate(const ActionRequest& request) {
  PennyloomWatchingCache* watching = WatchingOf(request.browser);
  watching->UpdateFromJSON(ToJSON(request.args));
  watching->Save();
  AnswerSucceeded(request);
}

void HandleCheckWatchStatus(const ActionRequest& request) {
  AnswerText(request, R"({"isWatched":false})");
}

void HandleOpenWatchSettings(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: Opening watch settings via overlay request";
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  if (window && window->IsOnInternalPage()) {
    AnswerRefused(request, kInternalPageRefusal);
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = FindSidebarOrActive(nullptr);
  if (sidebar && !sidebar->IsVisible()) {
    sidebar->Show();
  }
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", sidebar != nullptr);
  AnswerJSON(request, answer);
}

void HandleWatchButtonClicked(const ActionRequest& request) {
  if (!RequireMember(request, "url")) {
    return;
  }
  const std::string url = GetStringMember(request, "url");
  LOG(INFO) << "PennyloomHTTP: Watch button clicked";
  if (!RequireActiveSenderTab(request)) {
    return;
  }
  if (CefRefPtr<ViewsWindow> window = GetPageScriptWindow(request)) {
    if (window->IsOnInternalPage()) {
      AnswerRefused(request, kInternalPageRefusal);
      return;
    }
    if (CefRefPtr<PennyloomSidebar> sidebar = window->GetActiveSidebar()) {
      if (!window->IsSidebarPanelVisible()) {
        window->ToggleSidebar();
      }
      sidebar->SendNavigateMessage(url);
    }
  }
  AnswerSucceeded(request);
}

// A dialog's completion counts only from that dialog's own page: any other
// product page could otherwise finish it, or hand a sign-in to the sidebar.
// |Dialog| is the dialog class; none open is answered as done.
template <class Dialog>
Dialog* GetDialogToComplete(const ActionRequest& request,
                            const char* none_open_warning) {
  Dialog* dialog = Dialog::GetCurrentInstance();
  if (!dialog) {
    LOG(WARNING) << "PennyloomHTTP: " << none_open_warning;
    AnswerSucceeded(request);
    return nullptr;
  }
  if (!dialog->IsOwnPage(request.browser, request.frame)) {
    AnswerFailure(request, kNotTheModal);
    return nullptr;
  }
  return dialog;
}

void HandleAuthModalComplete(const ActionRequest& request) {
  PennyloomAuthModal* modal = GetDialogToComplete<PennyloomAuthModal>(
      request, "No auth modal instance to notify");
  if (!modal) {
    return;
  }
  const bool success = GetBoolMember(request, "success", false);
  const std::string user_id = GetStringMember(request, "userId");
  const std::string email = GetStringMember(request, "authEmail");
  LOG(INFO) << "PennyloomHTTP: Auth modal complete, success="
            << (success ? 1 : 0) << ", userId=" << user_id
            << ", hasCredentials=" << (email.empty() ? 0 : 1);
  modal->OnAuthComplete(success, user_id, email,
                        GetStringMember(request, "authPassword"));
  AnswerSucceeded(request);
}

// The two watch-settings dialogs complete alike; |what| names the dialog in
// the log ("Watched product settings").
template <class Dialog>
void CompleteWatchedItemDialog(const ActionRequest& request,
                               const char* none_open_warning,
                               const char* what) {
  Dialog* modal = GetDialogToComplete<Dialog>(request, none_open_warning);
  if (!modal) {
    return;
  }
  const bool success = GetBoolMember(request, "success", false);
  LOG(INFO) << "PennyloomHTTP: " << what
            << " complete, success=" << (success ? 1 : 0);
  // A dialog opened with no one signed in asks for the sign-in instead.
  if (!success && GetBoolMember(request, "signIn", false)) {
    modal->CloseForSignIn();
  } else {
    modal->OnComplete(success);
  }
  AnswerSucceeded(request);
}

void HandleWatchedProductSettingsComplete(const ActionRequest& request) {
  CompleteWatchedItemDialog<PennyloomWatchedProductModal>(
      request, "No watched product modal instance to notify",
      "Watched product settings");
}

void HandleWatchedSearchSettingsComplete(const ActionRequest& request) {
  CompleteWatchedItemDialog<PennyloomWatchedSearchModal>(
      request, "No watched search modal instance to notify",
      "Watched search settings");
}

void HandleWatchingReload(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: Sending watching-reload to sidebar";
  CefRefPtr<PennyloomSidebar> sidebar = FindSidebarOrActive(nullptr);
  CefRefPtr<CefBrowser> browser =
      sidebar && sidebar->IsValid() ? sidebar->GetBrowser() : nullptr;
  if (CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr) {
    frame->ExecuteJavaScript(
        "window.postMessage({ id: 'watching-reload' }, '*');",
        "pennyloom://app/", 0);
  }
  AnswerSucceeded(request);
}

// The watch dialog a sign-in asked for with a product ("pathProduct",
// "title": the sidebar's Watch button, signed out) goes on to.
WatchAfterSignIn WatchAfterSignInOf(const ActionRequest& request) {
  const std::string path = GetStringMember(request, "pathProduct");
  if (path.empty()) {
    return WatchAfterSignIn();
  }
  return {WatchAfterSignIn::Dialog::kProduct, path,
          TextForTitle(GetStringMember(request, "title"))};
}

// The sign-in dialog uses the profile of the page that asked for it.
void HandleShowSignIn(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: Show sign-in request";
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  if (!window) {
    AnswerSucceeded(request);
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = window->GetActiveSidebar();
  CefRefPtr<CefRequestContext> request_context;
  if (request.browser) {
    request_context = request.browser->GetHost()->GetRequestContext();
  } else if (sidebar && sidebar->IsValid() && sidebar->GetBrowser()) {
    request_context = sidebar->GetBrowser()->GetHost()->GetRequestContext();
  }
  if (CefRefPtr<CefWindow> cef_window = window->GetWindow()) {
    PennyloomAuthModal::Show(cef_window, sidebar, request_context,
                             std::string(), WatchAfterSignInOf(request));
  }
  AnswerSucceeded(request);
}

// The profiles page's Sign out: as File > Sign Out, for the window the
// page is in, and the page's profile's account is forgotten before the
// answer, so that the page shows it signed out when it asks again.
void HandleSignOut(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: Sign-out request";
  CefRefPtr<ViewsWindow> window = FindWindowShowing(request.browser);
  if (!window) {
    AnswerFailure(request, "Not the active tab");
    return;
  }
  window->SignOut();
  AnswerOutcome(request, ForgetAccountOf(request.browser),
                "Failed to save settings");
}

}  // namespace

void HandleTestShowAuthModal(const ActionRequest& request) {
  if (std::optional<ModalTarget> target =
          RequireModalTarget(request, FindSidebarOrActive(nullptr))) {
    PennyloomAuthModal::Show(target->cef_window, target->sidebar,
                             target->request_context, std::string());
    LOG(INFO) << "PennyloomHTTP: Auth modal shown via test action";
    AnswerSucceeded(request);
  }
}

void HandleTestShowWatchedProductModal(const ActionRequest& request) {
  if (!RequireMember(request, "pathProduct")) {
    return;
  }
  const std::string path = GetStringMember(request, "pathProduct");
  if (std::optional<ModalTarget> target =
          RequireModalTarget(request, FindSidebarOrActive(nullptr))) {
    PennyloomWatchedProductModal::Show(
        target->cef_window, target->sidebar, target->request_context, path,
        TextForTitle(GetStringMember(request, "title")));
    LOG(INFO) << "PennyloomHTTP: Watched product modal shown via test action "
                 "for: "
              << path;
    AnswerSucceeded(request);
  }
}

void RegisterSidebarActions(ActionTable& table) {
  table.Add(kActionSidebarReady, HandleSidebarReady);
  table.Add(kActionOpenSidebar, HandleOpenSidebar);
  table.Add(kActionShowWatchedProductSettings,
            HandleShowWatchedProductSettings);
  table.Add(kActionShowWatchedSearchSettings, HandleShowWatchedSearchSettings);
  table.Add(kActionAuthStateChanged, HandleAuthStateChanged);
  table.Add(kActionWatchingDataUpdate, HandleWatchingDataUpdate);
  table.Add(kCheckWatchStatus, HandleCheckWatchStatus);
  table.Add(kOpenWatchSettings, HandleOpenWatchSettings);
  table.Add(kActionWatchButtonClicked, HandleWatchButtonClicked);
  table.Add(kActionAuthModalComplete, HandleAuthModalComplete);
  table.Add(kActionWatchingReload, HandleWatchingReload);
  table.Add(kActionWatchedProductSettingsComplete,
            HandleWatchedProductSettingsComplete);
  table.Add(kActionWatchSearch, HandleWatchSearch);
  table.Add(kActionWatchedSearchSettingsComplete,
            HandleWatchedSearchSettingsComplete);
  table.Add(kActionShowSignIn, HandleShowSignIn);
  table.Add(kActionSignOut, HandleSignOut);
}

}  // namespace client::pennyloom_http
