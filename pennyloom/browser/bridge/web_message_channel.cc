// The inbound half of the web application's message channel. The sidebar's
// application sends "messageFromWeb" with a message naming what it wants:
// its set-up data, the watch button on a product page, the display of a
// running expedition (price search), or a page load in the active tab.

#include "pennyloom/browser/bridge/web_message_channel.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "include/base/cef_logging.h"
#include "include/views/cef_browser_view.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client::pennyloom_http {

namespace {

constexpr char kEmptyAnswer[] = "{}";

int64_t MonotonicNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The window a message acts on and the sender's tab in it (-1 when the
// sender is no sidebar).
struct Sender {
  CefRefPtr<ViewsWindow> window;
  int tab_index = -1;
};

// A sidebar is found in whichever window holds it, so that a background
// window's application shows its searches in its own window, never in the
// active one. Any other sender acts on the active window.
Sender LocateSender(CefRefPtr<CefBrowser> browser) {
  const SidebarLookup lookup = FindSidebarForBrowser(browser);
  if (lookup.window) {
    return {lookup.window, lookup.tab_index};
  }
  CefRefPtr<CefBrowserView> view =
      browser ? CefBrowserView::GetForBrowser(browser) : nullptr;
  CefRefPtr<CefViewDelegate> delegate = view ? view->GetDelegate() : nullptr;
  auto* sidebar = dynamic_cast<PennyloomSidebar*>(delegate.get());
  if (sidebar && sidebar->GetOwnerWindow()) {
    ViewsWindow* owner = sidebar->GetOwnerWindow();
    if (owner->GetSidebarForTab(sidebar->GetTabIndex()).get() == sidebar) {
      return {owner, sidebar->GetTabIndex()};
    }
    return {};
  }
  return {GetActiveViewsWindow(), -1};
}

int ActiveTabIndex(ViewsWindow* window) {
  CefRefPtr<PennyloomTabManager> tabs = window->GetTabManager();
  return tabs ? tabs->GetActiveTabIndex() : -1;
}

// The sender is the active tab's sidebar, or no sidebar at all.
bool SpeaksForActiveTab(const Sender& sender) {
  return sender.tab_index < 0 ||
         sender.tab_index == ActiveTabIndex(sender.window.get());
}

// The message's members read with the bridge's type rules.
ActionRequest MessageMembers(const ActionRequest& request,
                             CefRefPtr<CefDictionaryValue> message) {
  ActionRequest members = request;
  members.args = message;
  return members;
}

void RunSetup(const ActionRequest& request) {
  if (!request.frame) {
    return;
  }
  request.frame->ExecuteJavaScript(SetupMessageScript(),
                                   request.frame->GetURL(), 0);
  LOG(INFO) << "PennyloomHTTP: Sent setup message to Colossix";
}

// Whether the sender's tab (the active one for no sidebar) shows one of the
// browser's own pages. A request still on its way when the tab left its page
// for one is about the left page: an own page shows no search and no watch
// button.
bool SendersTabShowsOwnPage(const Sender& sender) {
  CefRefPtr<PennyloomTabManager> tabs = sender.window->GetTabManager();
  if (!tabs) {
    return false;
  }
  const TabState* state = tabs->GetTabState(
      sender.tab_index >= 0 ? sender.tab_index : tabs->GetActiveTabIndex());
  return state && views_window_util::IsInternalAddress(state->url);
}

void InjectWatchButton(const ActionRequest& request,
                       const ActionRequest& message) {
  if (!HasMember(message, "url")) {
    return;
  }
  const std::string url = GetStringMember(message, "url");
  const Sender sender = LocateSender(request.browser);
  if (!sender.window || SendersTabShowsOwnPage(sender)) {
    return;
  }
  if (SpeaksForActiveTab(sender)) {
    sender.window->InjectWatchButton(url);
    LOG(INFO) << "PennyloomHTTP: Watch button injection for the active tab";
  } else {
    LOG(INFO) << "PennyloomHTTP: Watch button skipped (tab " << sender.tab_index
              << " not active, active=" << ActiveTabIndex(sender.window.get())
              << ")";
  }
}

struct ExpeditionReport {
  int progress = 0;
  bool complete = false;
  int offers = 0;
  bool error = false;
  std::string expedition_id;
  std::string expedition_json;
  std::string identifier_product;
  std::string injection_points_json;
};

std::string StringMemberOr(const ActionRequest& message,
                           const char* key,
                           const char* fallback) {
  return HasMember(message, key) ? GetStringMember(message, key) : fallback;
}

ExpeditionReport ReadExpeditionReport(const ActionRequest& message) {
  ExpeditionReport report;
  report.progress = GetIntMember(message, "progressPercentage");
  report.complete = GetBoolMember(message, "isComplete", false);
  report.offers = GetIntMember(message, "offersFound");
  report.error = GetBoolMember(message, "isError", false);
  report.expedition_id = GetStringMember(message, "expeditionId");
  report.expedition_json = StringMemberOr(message, "expeditionJson", "null");
  report.identifier_product = GetStringMember(message, "identifierProduct");
  report.injection_points_json =
      StringMemberOr(message, "injectionPointsJson", "[]");
  return report;
}

// The history row of the visit of the page in tab |index| of |window|: the
// row a report about that page changes, never another tab's visit of the
// same address. None in a private window, whose pages reach no file.
std::optional<int64_t> VisitOfTab(ViewsWindow* window, int index) {
  CefRefPtr<PennyloomTabManager> tabs =
      window ? window->GetTabManager() : nullptr;
  return tabs ? tabs->GetTabVisitId(index) : std::nullopt;
}

// Kept for the sender's tab whatever the display shows, so that the tab's
// state comes back when it is activated again.
void CacheReport(const Sender& sender, const ExpeditionReport& report) {
  if (sender.tab_index < 0) {
    return;
  }
  sender.window->CacheExpeditionState(sender.tab_index, report.progress,
                                      report.complete, report.offers,
                                      report.error);
  sender.window->CacheExpeditionOverlay(sender.tab_index, report.expedition_id,
                                        report.expedition_json,
                                        report.injection_points_json);
  if (report.identifier_product.empty()) {
    return;
  }
  sender.window->CacheIdentifierProduct(sender.tab_index,
                                        report.identifier_product);
  if (const std::optional<int64_t> visit =
          VisitOfTab(sender.window.get(), sender.tab_index)) {
    PennyloomHistoryManager::GetInstance()->UpdateVisitIdentifierProduct(
        *visit, report.identifier_product);
  }
}

void ShowReport(ViewsWindow* window, const ExpeditionReport& report) {
  window->OnExpeditionStateChanged(report.progress, report.complete,
                                   report.offers, report.error);
  if (report.progress > 0 && !window->IsExpeditionOverlayInjected() &&
      !report.expedition_id.empty()) {
    window->InjectExpeditionOverlay(report.expedition_id,
                                    report.injection_points_json);
  }
  if (window->IsExpeditionOverlayInjected() &&
      !report.expedition_json.empty()) {
    window->UpdateExpeditionOverlay(report.expedition_json,
                                    report.identifier_product);
  }
}

void OnExpeditionState(const ActionRequest& request,
                       const ActionRequest& message) {
  const ExpeditionReport report = ReadExpeditionReport(message);
  LOG(INFO) << "PennyloomHTTP: Expedition state update - progress="
            << report.progress << " complete=" << report.complete
            << " offers=" << report.offers << " error=" << report.error
            << " expeditionId=" << report.expedition_id;
  const Sender sender = LocateSender(request.browser);
  if (!sender.window) {
    return;
  }
  if (SendersTabShowsOwnPage(sender)) {
    LOG(INFO) << "PennyloomHTTP: Expedition state dropped: its tab has left "
                 "the page";
    return;
  }
  CacheReport(sender, report);
  if (!SpeaksForActiveTab(sender)) {
    return;
  }
  if (ForwardExpeditionReport(request.handler->expedition_throttle(),
                              report.progress, report.complete, report.error,
                              MonotonicNowMs())) {
    ShowReport(sender.window.get(), report);
  }
}

void Navigate(const ActionRequest& message) {
  if (!HasMember(message, "destination")) {
    return;
  }
  const std::string destination = GetStringMember(message, "destination");
  LOG(INFO) << "PennyloomHTTP: Navigate request to: " << destination;
  // The same rule as every other load a page asks for.
  if (!IsAllowedNavigationURL(destination)) {
    LOG(WARNING) << "PennyloomHTTP: Navigate refused: " << destination;
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = FindSidebarOrActive(nullptr);
  ViewsWindow* window = sidebar ? sidebar->GetOwnerWindow() : nullptr;
  CefRefPtr<PennyloomTabManager> tabs =
      window ? window->GetTabManager() : nullptr;
  CefRefPtr<CefBrowser> browser = tabs ? tabs->GetActiveBrowser() : nullptr;
  if (CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr) {
    frame->LoadURL(destination);
  }
}

void HandleMessageFromWeb(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> message =
      request.args->GetType("message") == VTYPE_DICTIONARY
          ? request.args->GetDictionary("message")
          : nullptr;
  if (!message || !message->HasKey("id")) {
    AnswerText(request, kEmptyAnswer);
    return;
  }
  const ActionRequest members = MessageMembers(request, message);
  const std::string id = GetStringMember(members, "id");
  LOG(INFO) << "PennyloomHTTP: Received message from web: " << id;
  if (id == "setup-request") {
    RunSetup(request);
  } else if (id == "sidebar-state") {
    LOG(INFO) << "PennyloomHTTP: sidebar-state message ignored (auto-show "
                 "disabled)";
  } else if (id == "inject-watch-button") {
    InjectWatchButton(request, members);
  } else if (id == "request-notification-permission" ||
             id == "show-local-notification") {
    LOG(INFO) << "PennyloomHTTP: Notification message received (handled by "
                 "FCM Web SDK): "
              << id;
  } else if (id == "expedition-state") {
    OnExpeditionState(request, members);
  } else if (id == "navigate") {
    Navigate(members);
  }
  AnswerText(request, kEmptyAnswer);
}

void HandleEcho(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  if (HasMember(request, "value")) {
    answer->SetInt("value", GetIntMember(request, "value"));
  }
  AnswerJSON(request, answer);
}

}  // namespace

// The application marks the active tab's page as a product page (or not);
// the omnibar shows the mark with no search running yet.
void HandleSetProductPage(const ActionRequest& request) {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  CefRefPtr<PennyloomOmnibarHtml> omnibar =
      window ? window->GetOmnibarHtml() : nullptr;
  if (!omnibar) {
    AnswerRefused(request, "No window or omnibar available");
    return;
  }
  const bool is_product_page = GetBoolMember(request, "isProductPage", false);
  const std::string miner_id = GetStringMember(request, "minerId");
  omnibar->SetProductPage(is_product_page);
  omnibar->SetExpeditionState(0, 0, 0);
  if (CefRefPtr<PennyloomTabManager> tabs = window->GetTabManager()) {
    if (tabs->GetActiveTabIndex() >= 0) {
      window->CacheProductPageState(tabs->GetActiveTabIndex(), is_product_page);
    }
    // The visit of the page the report is about: the sending sidebar's tab's,
    // else the active tab's.
    const Sender sender = LocateSender(request.browser);
    const std::optional<int64_t> visit =
        sender.tab_index >= 0
            ? VisitOfTab(sender.window.get(), sender.tab_index)
            : tabs->GetTabVisitId(tabs->GetActiveTabIndex());
    if (visit) {
      PennyloomHistoryManager::GetInstance()->UpdateVisitProductPage(
          *visit, is_product_page, miner_id);
    }
  }
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  answer->SetBool("isProductPage", is_product_page);
  AnswerJSON(request, answer);
}

bool ForwardExpeditionReport(Handler::ExpeditionThrottle& throttle,
                             int progress,
                             bool complete,
                             bool error,
                             int64_t now_ms) {
  if (!complete && !error) {
    if (progress == throttle.last_progress ||
        now_ms - throttle.last_forward_ms < kExpeditionThrottleMs) {
      return false;
    }
    throttle.last_forward_ms = now_ms;
  }
  throttle.last_progress = progress;
  return true;
}

std::string SetupMessageScript() {
  return "window.postMessage({\n"
         "  id: 'setup',\n"
         "  versionApp: '1.0.0',\n"
         "  versionBuild: '1',\n"
         "  versionPlatform: 'macOS CEF',\n"
         "  versionDevice: 'Pennyloom Desktop Browser',\n"
         "  locale: 'en-us',\n"
         "  supports: {\n"
         "    'browser-in-app': true,\n"
         "    'share': false,\n"
         "    'haptics': false,\n"
         "    'notifications': true\n"
         "  }\n"
         "}, '*');\n";
}

void RegisterWebMessageChannelActions(ActionTable& table) {
  table.Add(kActionMessageFromWeb, HandleMessageFromWeb);
  table.Add(kActionEcho, HandleEcho);
  table.Add(kActionSetProductPage, HandleSetProductPage);
}

}  // namespace client::pennyloom_http
