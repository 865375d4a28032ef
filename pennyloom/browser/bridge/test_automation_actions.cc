// The test automation actions: a product page drives and inspects the
// active window as an automated test would. They act only when the browser
// was started with "enable-test-actions" ("setProductPage", the web
// application's name for "testSetProductPage", is the message channel's).

#include <algorithm>
#include <string>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/sidebar_actions.h"
#include "pennyloom/browser/bridge/web_message_channel.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"

namespace client::pennyloom_http {

namespace {

// Written without the leading dashes, as HasSwitch takes it; the warning in Gated puts them in
// front for the reader.
constexpr char kEnableTestActions[] = "enable-test-actions";
constexpr char kNoWindow[] = "No window available";
constexpr char kNoOmnibar[] = "No window or omnibar available";
constexpr char kTestActionsDisabled[] = "Test actions are not enabled";

// The window that owns the active window's active sidebar, or null.
ViewsWindow* GetSidebarOwnerWindow() {
  // The sending page plays no part here. The result is null when there is no active sidebar, even
  // if a window is open, so handlers that use this can report no window where those using
  // GetActiveViewsWindow still find one.
  CefRefPtr<PennyloomSidebar> sidebar = FindSidebarOrActive(nullptr);
  return sidebar ? sidebar->GetOwnerWindow() : nullptr;
}

// The URL of |browser|'s main frame; empty when it has none.
std::string MainFrameURL(CefRefPtr<CefBrowser> browser) {
  // Each step may come up empty, as a browser can be without a main frame, so the chain is tested
  // link by link.
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  return frame ? frame->GetURL().ToString() : std::string();
}

std::string SidebarURL(CefRefPtr<PennyloomSidebar> sidebar) {
  // A sidebar without a browser view counts as having no URL. Null is accepted too, so callers can
  // pass on whatever their lookup returned.
  if (!sidebar || !sidebar->GetBrowserView()) {
    return std::string();
  }
  return MainFrameURL(sidebar->GetBrowser());
}

// ---- State queries ----

void AddWindowBounds(ViewsWindow* window, CefRefPtr<CefDictionaryValue> state) {
  CefRefPtr<CefWindow> cef_window = window->GetWindow();
  // Without a CefWindow the "windowBounds" key is left out altogether, so whoever reads the state
  // must treat it as optional.
  if (!cef_window) {
    return;
  }
  // These are screen coordinates, while the mouse click action is limited to a range starting at
  // 0. For a window at x 100 that is 800 wide, clicks run from 0 to 799, not from 100.
  const CefRect bounds = cef_window->GetBoundsInScreen();
  CefRefPtr<CefDictionaryValue> rect = CefDictionaryValue::Create();
  rect->SetInt("x", bounds.x);
  rect->SetInt("y", bounds.y);
  rect->SetInt("width", bounds.width);
  rect->SetInt("height", bounds.height);
  state->SetDictionary("windowBounds", rect);
}

void AddTabs(ViewsWindow* window, CefRefPtr<CefDictionaryValue> state) {
  // There are three outcomes: tabs switched off gives "hasTabs" false, a missing tab manager
  // leaves the key out, and otherwise all the tab keys are set.
  if (!window->IsTabsEnabled()) {
    state->SetBool("hasTabs", false);
    return;
  }
  CefRefPtr<PennyloomTabManager> tabs = window->GetTabManager();
  if (!tabs) {
    return;
  }
  state->SetBool("hasTabs", true);
  const int count = static_cast<int>(tabs->GetTabCount());
  state->SetInt("tabCount", count);
  state->SetInt("activeTabIndex", tabs->GetActiveTabIndex());
  CefRefPtr<CefListValue> titles = CefListValue::Create();
  for (int i = 0; i < count; ++i) {
    const TabState* tab = tabs->GetTabState(i);
    // A tab without state still gets an entry, an empty title. Skipping it would break the match
    // between the list's positions and the tab indexes.
    titles->SetString(i, tab ? tab->title : std::string());
  }
  state->SetList("tabTitles", titles);
}

void HandleGetState(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> state = CefDictionaryValue::Create();
  ViewsWindow* window = GetSidebarOwnerWindow();
  // The lack of a window is a valid result here and not a failure: the answer then holds
  // "hasWindow" false and nothing else.
  state->SetBool("hasWindow", window != nullptr);
  if (window) {
    AddWindowBounds(window, state);
    AddTabs(window, state);
    state->SetBool("sidebarVisible", window->IsSidebarPanelVisible());
  }
  AnswerJSON(request, state);
}

int ActiveTabIndex(CefRefPtr<ViewsWindow> window) {
  CefRefPtr<PennyloomTabManager> tabs = window->GetTabManager();
  // -1 stands for no tab manager, since 0 would name the first tab.
  return tabs ? tabs->GetActiveTabIndex() : -1;
}

void HandleGetSidebarState(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> state = CefDictionaryValue::Create();
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  // "exists" is false in two cases. Without a window it is the only key; with a window but no
  // sidebar the other keys are still filled in.
  if (!window) {
    state->SetBool("exists", false);
    AnswerJSON(request, state);
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = window->GetActiveSidebar();
  const std::string url = SidebarURL(sidebar);
  state->SetBool("exists", sidebar != nullptr);
  state->SetInt("tabIndex", ActiveTabIndex(window));
  state->SetBool("sidebarPanelVisible", window->IsSidebarPanelVisible());
  state->SetString("browserUrl", url);
  // Either sign is enough: a sidebar whose visible flag is off but whose page has a URL counts as
  // set up, and so does one with the flag on and no URL. Without a sidebar the result is false.
  state->SetBool("setupComplete",
                 sidebar && (sidebar->GetVisibleFlag() || !url.empty()));
  AnswerJSON(request, state);
}

void HandleGetPerTabSidebarInfo(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  CefRefPtr<PennyloomTabManager> tabs =
      window ? window->GetTabManager() : nullptr;
  // A missing window or tab manager gives a count of 0, so the loop below does not run, and the
  // active index falls back to -1.
  const int count = tabs ? static_cast<int>(tabs->GetTabCount()) : 0;
  info->SetInt("tabCount", count);
  // This number comes from the window and not from its tabs, so it is reported beside "tabCount"
  // and may differ from it.
  info->SetInt("sidebarCount",
               window ? static_cast<int>(window->GetSidebarCount()) : 0);
  info->SetInt("activeSidebarTab", tabs ? tabs->GetActiveTabIndex() : -1);
  if (window) {
    CefRefPtr<CefDictionaryValue> urls = CefDictionaryValue::Create();
    for (int i = 0; i < count; ++i) {
      CefRefPtr<PennyloomSidebar> sidebar = window->GetSidebarForTab(i);
      const std::string url = SidebarURL(sidebar);
      // Tabs without a sidebar URL get no entry, and the keys are tab indexes written as text.
      // With pages loaded in the sidebars of tabs 0 and 2 only, the keys are "0" and "2".
      if (!url.empty()) {
        urls->SetString(std::to_string(i), url);
      }
    }
    info->SetDictionary("sidebarBrowserUrls", urls);
  }
  AnswerJSON(request, info);
}

void HandleGetOmnibarState(const ActionRequest& request) {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  CefRefPtr<PennyloomOmnibarHtml> omnibar =
      window ? window->GetOmnibarHtml() : nullptr;
  if (!omnibar) {
    AnswerRefused(request, kNoOmnibar);
    return;
  }
  // The omnibar builds the JSON itself, so it is sent as text and not wrapped in a dictionary.
  AnswerText(request, omnibar->BuildStateJSON());
}

// ---- Synthetic input ----

void HandleSendKeyPress(const ActionRequest& request) {
  // Only "keyCode" is required. "eventFlags" may be left out, and is cast below because flags are
  // an unsigned bit mask.
  if (!RequireMember(request, "keyCode")) {
    return;
  }
  ViewsWindow* window = GetSidebarOwnerWindow();
  if (!window) {
    AnswerFailure(request, kNoWindow);
    return;
  }
  // The window hands the key to its own focused view, never to another
  // window.
  window->TestSendKeyPress(
      GetIntMember(request, "keyCode"),
      static_cast<uint32_t>(GetIntMember(request, "eventFlags")));
  AnswerSucceeded(request);
}

// Keeps a click inside the window's content, so a page can never have the
// pointer press anything outside its own window.
CefPoint ClampToWindow(ViewsWindow* window, int x, int y) {
  CefRefPtr<CefWindow> cef_window = window->GetWindow();
  // Without a CefWindow there are no bounds to clamp to, and the point goes back unchanged.
  if (!cef_window) {
    return CefPoint(x, y);
  }
  const CefRect bounds = cef_window->GetBoundsInScreen();
  // In a window of 800 by 600, the point (900, -5) becomes (799, 0). The inner max matters for a
  // window with no width or height: its last pixel would be -1, and std::clamp requires that the
  // upper limit is not below the lower one.
  return CefPoint(std::clamp(x, 0, std::max(bounds.width - 1, 0)),
                  std::clamp(y, 0, std::max(bounds.height - 1, 0)));
}

void HandleSendMouseClick(const ActionRequest& request) {
  if (!HasMember(request, "x") || !HasMember(request, "y")) {
    AnswerFailure(request, "Missing required parameters: x, y");
    return;
  }
  ViewsWindow* window = GetSidebarOwnerWindow();
  if (!window) {
    AnswerFailure(request, kNoWindow);
    return;
  }
  // A point outside the window is not refused. It is moved to the nearest edge, clicked there and
  // answered as a success.
  const CefPoint point = ClampToWindow(window, GetIntMember(request, "x"),
                                       GetIntMember(request, "y"));
  window->TestSendMouseClick(point.x, point.y,
                             GetBoolMember(request, "rightClick", false));
  AnswerSucceeded(request);
}

// ---- Tabs ----

// The sidebar owner's tab manager, or null after answering why there is
// none. |index_member| names a required index parameter, checked first.
CefRefPtr<PennyloomTabManager> TabManagerFor(const ActionRequest& request,
                                             const char* index_member) {
  // With a null |index_member| both index checks are skipped. With a name, a manager is returned
  // only if the index is in range, which is why the handlers read the index again without testing
  // it.
  if (index_member && !RequireMember(request, index_member)) {
    return nullptr;
  }
  ViewsWindow* window = GetSidebarOwnerWindow();
  if (!window) {
    AnswerFailure(request, kNoWindow);
    return nullptr;
  }
  if (!window->IsTabsEnabled()) {
    AnswerFailure(request, "Tabs not enabled");
    return nullptr;
  }
  CefRefPtr<PennyloomTabManager> tabs = window->GetTabManager();
  if (!tabs) {
    AnswerFailure(request, "No tab manager");
    return nullptr;
  }
  if (index_member) {
    const int index = GetIntMember(request, index_member);
    // The upper limit is the present tab count, so this can be tested only once the manager is
    // known.
    if (index < 0 || index >= static_cast<int>(tabs->GetTabCount())) {
      AnswerFailure(request, "Invalid tab index");
      return nullptr;
    }
  }
  return tabs;
}

void HandleActivateTab(const ActionRequest& request) {
  CefRefPtr<PennyloomTabManager> tabs = TabManagerFor(request, "tabIndex");
  if (!tabs) {
    return;
  }
  tabs->ActivateTab(GetIntMember(request, "tabIndex"));
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  // Read back from the manager rather than copied from the request, so a test sees which tab is
  // really active.
  answer->SetInt("activeTabIndex", tabs->GetActiveTabIndex());
  AnswerJSON(request, answer);
}

void HandleCreateTab(const ActionRequest& request) {
  CefRefPtr<PennyloomTabManager> tabs = TabManagerFor(request, nullptr);
  if (!tabs) {
    return;
  }
  std::string url = GetStringMember(request, "url");
  if (url.empty()) {
    url = kStartPageUrl;
  } else if (!IsAllowedNavigationURL(url)) {
    AnswerFailure(request, kURLNotAllowed);
    return;
  }
  // The new tab is not activated, unlike in the tab strip's create action, where that is the
  // default. A test that needs it in front has to send the activate action with the returned
  // index.
  const int new_index = tabs->CreateTab(url, -1);
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  answer->SetInt("newTabIndex", new_index);
  answer->SetInt("tabCount", static_cast<int>(tabs->GetTabCount()));
  AnswerJSON(request, answer);
}

void HandleCloseTab(const ActionRequest& request) {
  CefRefPtr<PennyloomTabManager> tabs = TabManagerFor(request, "tabIndex");
  if (!tabs) {
    return;
  }
  tabs->CloseTab(GetIntMember(request, "tabIndex"));
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  // Taken straight after the call, so this is the manager's count at that moment.
  answer->SetInt("tabCount", static_cast<int>(tabs->GetTabCount()));
  AnswerJSON(request, answer);
}

// ---- Navigation and the sidebar ----

void HandleNavigateActiveTab(const ActionRequest& request) {
  const std::string url = GetStringMember(request, "url");
  if (url.empty()) {
    AnswerFailure(request, "Missing url parameter");
    return;
  }
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  if (!window) {
    AnswerFailure(request, "No active window");
    return;
  }
  CefRefPtr<PennyloomTabManager> tabs = window->GetTabManager();
  // The page is loaded through the active tab's own main frame, so the tab manager, the browser
  // and the frame must all be there. A gap anywhere in the chain ends in the one failure below.
  CefRefPtr<CefBrowser> browser = tabs ? tabs->GetActiveBrowser() : nullptr;
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) {
    AnswerFailure(request, "No active tab browser");
    return;
  }
  // This has to stay ahead of LoadURL, as it is the only test in this handler of where the page
  // may send the tab.
  if (!IsAllowedNavigationURL(url)) {
    AnswerFailure(request, kURLNotAllowed);
    return;
  }
  // LoadURL only starts the load. The answer goes out without waiting for the page, so a success
  // does not mean that it has loaded.
  frame->LoadURL(url);
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  answer->SetString("url", url);
  AnswerJSON(request, answer);
}

// The sidebar actions answer |changed_key| (whether the visibility changed
// as asked), "sidebarVisible" and "isOnInternalPage".
using SidebarOperation = bool (*)(CefRefPtr<ViewsWindow> window);

ActionFunction SidebarAction(const char* changed_key,
                             SidebarOperation operation) {
  // The key is captured as a pointer and its text is not copied, so it must live as long as the
  // table's entry. The string literals passed at registration do.
  return [changed_key, operation](const ActionRequest& request) {
    CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
    CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
    if (!window) {
      // The missing window is reported under the same key as a normal result, with "error" added,
      // so a test can read the key in both cases.
      answer->SetBool(changed_key, false);
      answer->SetString("error", kNoWindow);
      AnswerJSON(request, answer);
      return;
    }
    // The operation has to run before the two lines below, so that they describe the window as it
    // left it.
    answer->SetBool(changed_key, operation(window));
    answer->SetBool("sidebarVisible", window->IsSidebarPanelVisible());
    answer->SetBool("isOnInternalPage", window->IsOnInternalPage());
    AnswerJSON(request, answer);
  };
}

bool ToggleSidebar(CefRefPtr<ViewsWindow> window) {
  const bool before = window->IsSidebarPanelVisible();
  window->ToggleSidebar();
  // Compares the state before and after instead of assuming success: if the window leaves the
  // panel as it was, the answer is false.
  return window->IsSidebarPanelVisible() != before;
}

bool ShowSidebarForWatching(CefRefPtr<ViewsWindow> window) {
  const bool before = window->IsSidebarPanelVisible();
  window->ShowSidebarForWatching();
  // True only for a change from hidden to visible. If the panel was already open, "shown" is false
  // although "sidebarVisible" is true.
  return !before && window->IsSidebarPanelVisible();
}

// ---- The switch ----

bool TestActionsEnabled() {
  CefRefPtr<CefCommandLine> command_line = MainContext::Get()->GetCommandLine();
  return command_line && command_line->HasSwitch(kEnableTestActions);
}

// |action| behind the switch: without it the request is refused and
// nothing is touched.
ActionFunction Gated(ActionFunction action) {
  // The action is moved into the returned handler, which then owns it. The switch is tested on
  // each request and not at registration, so without it the actions are still known by name and
  // answer with a clear refusal.
  return [action = std::move(action)](const ActionRequest& request) {
    if (!TestActionsEnabled()) {
      LOG(WARNING) << "PennyloomHTTP: test action refused (browser not "
                      "started with --"
                   << kEnableTestActions << ")";
      AnswerFailure(request, kTestActionsDisabled);
      return;
    }
    action(request);
  };
}

}  // namespace

void RegisterTestAutomationActions(ActionTable& table) {
  // Each entry in this function goes through Gated, and that alone ties an action to the switch.
  // One added without the wrapper would act in a normally started browser too.
  table.Add(kActionTestGetState, Gated(HandleGetState));
  table.Add(kActionTestSendKeyPress, Gated(HandleSendKeyPress));
  table.Add(kActionTestSendMouseClick, Gated(HandleSendMouseClick));
  table.Add(kActionTestActivateTab, Gated(HandleActivateTab));
  table.Add(kActionTestCreateTab, Gated(HandleCreateTab));
  table.Add(kActionTestCloseTab, Gated(HandleCloseTab));
  // This handler and the next are defined with the sidebar's actions, and the wrapping is done
  // here, at the table.
  table.Add(kActionTestShowAuthModal, Gated(HandleTestShowAuthModal));
  table.Add(kActionTestShowWatchedProductModal,
            Gated(HandleTestShowWatchedProductModal));
  table.Add(kActionTestGetSidebarState, Gated(HandleGetSidebarState));
  table.Add(kActionTestGetPerTabSidebarInfo, Gated(HandleGetPerTabSidebarInfo));
  table.Add(kActionTestNavigateActiveTab, Gated(HandleNavigateActiveTab));
  // The first argument is the key under which the answer reports the change, so it is part of what
  // a test reads.
  table.Add(kActionTestToggleSidebar,
            Gated(SidebarAction("toggled", ToggleSidebar)));
  table.Add(kActionTestShowSidebarForWatching,
            Gated(SidebarAction("shown", ShowSidebarForWatching)));
  // The wrapper covers this entry and not the handler itself, so other callers of
  // HandleSetProductPage do not pass through the switch.
  table.Add(kActionTestSetProductPage, Gated(HandleSetProductPage));
  table.Add(kActionTestGetOmnibarState, Gated(HandleGetOmnibarState));
}

}  // namespace client::pennyloom_http
