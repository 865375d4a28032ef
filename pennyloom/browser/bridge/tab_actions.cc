// The tab actions of the tab strip and the other product pages: they act on
// the tabs of the sending page's window, else of the window that owns the
// active window's active sidebar.

#include <vector>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/tab_actions.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_client_handler.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"
#include "pennyloom/browser/window/views_window.h"

namespace client::pennyloom_http {

namespace {

// The window whose tab shows |browser|, or null.
ViewsWindow* FindWindowOfTab(CefRefPtr<CefBrowser> browser) {
  // A request may come without a browser. It then matches no tab, and the caller moves on to its
  // next way of finding a window.
  if (!browser) {
    return nullptr;
  }
  for (const CefRefPtr<ViewsWindow>& window : GetViewsWindows()) {
    CefRefPtr<PennyloomTabManager> tabs = window->GetTabManager();
    // Index 0 is a match, hence the comparison with zero rather than a plain truth test. A
    // negative result means the tab is not in this window, and the loop tries the next one.
    if (tabs && tabs->FindTabIndexByBrowserId(browser->GetIdentifier()) >= 0) {
      return window.get();
    }
  }
  return nullptr;
}

// The window the request acts on: the one the sending page belongs to (its
// tab strip, one of its sidebars or tabs), so that a window without
// sidebars has working tabs; else the window that owns the active window's
// active sidebar.
ViewsWindow* GetTargetWindow(const ActionRequest& request) {
  // The order of the lookups decides the answer: owner of the tab strip, then of the sidebar, then
  // of the tab. The active sidebar counts only when none of them claims the sending browser, so a
  // request from a background window's page acts on that window and not on the active one.
  if (ViewsWindow* owner =
          PennyloomTabStripClientHandler::GetOwnerWindowForBrowser(
              request.browser)) {
    return owner;
  }
  if (CefRefPtr<ViewsWindow> owner =
          FindSidebarInAnyWindow(request.browser).window) {
    // The plain pointer returned holds no reference to the window. The callers use it within the
    // request and store it nowhere; a caller that keeps it longer needs a CefRefPtr of its own.
    return owner.get();
  }
  if (ViewsWindow* owner = FindWindowOfTab(request.browser)) {
    return owner;
  }
  // With no active sidebar either, the result is null, and each caller has to check for it.
  CefRefPtr<PennyloomSidebar> sidebar = FindSidebarOrActive(nullptr);
  return sidebar ? sidebar->GetOwnerWindow() : nullptr;
}

// The target window's tab manager, or null after answering why there is
// none.
CefRefPtr<PennyloomTabManager> GetTabManager(const ActionRequest& request) {
  // The failures are answered here, so a handler that gets null must simply return. Answering
  // again would give one request two answers.
  ViewsWindow* window = GetTargetWindow(request);
  if (!window) {
    AnswerFailure(request, "No window available");
    return nullptr;
  }
  if (!window->IsTabsEnabled()) {
    AnswerFailure(request, "Tabs not enabled");
    return nullptr;
  }
  CefRefPtr<PennyloomTabManager> tab_manager = window->GetTabManager();
  // No return is needed in this branch: the null pointer leaves through the return below, after
  // the failure has been answered.
  if (!tab_manager) {
    AnswerFailure(request, "No tab manager");
  }
  return tab_manager;
}

// Has the target window push its whole tab list to the tab strip page, even
// when unchanged: the page may have asked for it.
void SyncTabStripState(const ActionRequest& request) {
  // A missing window or one without tabs is passed over in silence. This function never answers
  // the request, because the handlers do so themselves right after calling it.
  ViewsWindow* window = GetTargetWindow(request);
  if (window && window->IsTabsEnabled()) {
    window->ResendTabStripState();
  }
}

// The count is cast to int so that both sides of the comparison are signed. With three tabs, 0 to
// 2 pass while -1 and 3 fail; with no tabs every index fails.
bool IsValidTabIndex(CefRefPtr<PennyloomTabManager> tab_manager, int index) {
  return index >= 0 && index < static_cast<int>(tab_manager->GetTabCount());
}

// The URL of a new tab: the request's "url" when given, else the start page;
// empty after answering when pages may not have it opened.
std::string NewTabURL(const ActionRequest& request) {
  const std::string url = GetStringMember(request, "url");
  // The start page is returned before the check for allowed URLs, so only a URL that the request
  // itself supplied has to pass it.
  if (url.empty()) {
    return kStartPageUrl;
  }
  if (!IsAllowedNavigationURL(url)) {
    AnswerFailure(request, kURLNotAllowed);
    return std::string();
  }
  return url;
}

// The index actions: check the index, call one tab operation, and
// resynchronise the tab strip unless told not to.
using TabOperation = void (*)(CefRefPtr<PennyloomTabManager>, int);

// The returned handler copies the function pointer and the flag, so it stays usable in the action
// table after this call has ended. The operations are plain function pointers, which means that
// only lambdas without captures can be passed.
ActionFunction IndexAction(TabOperation operation, bool sync) {
  return [operation, sync](const ActionRequest& request) {
    if (!RequireMember(request, "tabIndex")) {
      return;
    }
    CefRefPtr<PennyloomTabManager> tab_manager = GetTabManager(request);
    if (!tab_manager) {
      return;
    }
    const int index = GetIntMember(request, "tabIndex");
    // This check is what lets the operations use the index directly, for example to look up the
    // tab's state, without checking the range themselves.
    if (!IsValidTabIndex(tab_manager, index)) {
      AnswerFailure(request, "Invalid tab index");
      return;
    }
    operation(tab_manager, index);
    // This has to follow the operation, so that the list sent to the strip reflects it.
    if (sync) {
      SyncTabStripState(request);
    }
    AnswerSucceeded(request);
  };
}

// The tab is named by its browser's identifier and not by its index, so the request still means
// the same tab after others have moved or closed. If the tab was at index 3 when the page drew it
// and is now at 2, the lookup gives 2.
void HandleTabClose(const ActionRequest& request) {
  if (!RequireMember(request, "browserId")) {
    return;
  }
  CefRefPtr<PennyloomTabManager> tab_manager = GetTabManager(request);
  if (!tab_manager) {
    return;
  }
  const int index =
      tab_manager->FindTabIndexByBrowserId(GetIntMember(request, "browserId"));
  // Only the target window's tabs are searched, so the identifier of a tab in another window ends
  // here too.
  if (index < 0) {
    AnswerFailure(request, "Tab not found for browserId");
    return;
  }
  tab_manager->CloseTab(index);
  SyncTabStripState(request);
  AnswerSucceeded(request);
}

void AnswerNewTabIndex(const ActionRequest& request, int new_index) {
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  answer->SetInt("newTabIndex", new_index);
  AnswerJSON(request, answer);
}

void HandleTabCreate(const ActionRequest& request) {
  CefRefPtr<PennyloomTabManager> tab_manager = GetTabManager(request);
  if (!tab_manager) {
    return;
  }
  // The URL is settled before any tab is created, so a refused URL leaves the window's tabs as
  // they were.
  const std::string url = NewTabURL(request);
  if (url.empty()) {
    return;
  }
  const int new_index = tab_manager->CreateTab(url, -1);
  // "activate" defaults to true: a request without it switches to the new tab, and only an
  // explicit false leaves out the switch.
  if (GetBoolMember(request, "activate", true)) {
    tab_manager->ActivateTab(new_index);
  }
  SyncTabStripState(request);
  AnswerNewTabIndex(request, new_index);
}

void HandleTabMove(const ActionRequest& request) {
  // Both parameters are tested together so that a single answer names the pair, whichever of them
  // is missing.
  if (!HasMember(request, "fromIndex") || !HasMember(request, "toIndex")) {
    AnswerFailure(request, "Missing required parameters: fromIndex, toIndex");
    return;
  }
  CefRefPtr<PennyloomTabManager> tab_manager = GetTabManager(request);
  if (!tab_manager) {
    return;
  }
  const int from_index = GetIntMember(request, "fromIndex");
  const int to_index = GetIntMember(request, "toIndex");
  // The target is held to the same range as the source, since it names an existing place and not a
  // gap after the last tab. With four tabs the furthest target is 3, and 4 is refused.
  if (!IsValidTabIndex(tab_manager, from_index) ||
      !IsValidTabIndex(tab_manager, to_index)) {
    AnswerFailure(request, "Invalid tab index");
    return;
  }
  tab_manager->MoveTab(from_index, to_index);
  SyncTabStripState(request);
  AnswerSucceeded(request);
}

void HandleTabContextMenu(const ActionRequest& request) {
  if (!HasMember(request, "tabIndex") || !HasMember(request, "x") ||
      !HasMember(request, "y")) {
    AnswerFailure(request, "Missing required parameters: tabIndex, x, y");
    return;
  }
  const int index = GetIntMember(request, "tabIndex");
  const int x = GetIntMember(request, "x");
  const int y = GetIntMember(request, "y");
  // Logged before the window is looked up, so a request that then fails for want of a window still
  // shows in the log.
  LOG(INFO) << "PennyloomHTTP: Tab context menu requested for tab " << index
            << " at (" << x << ", " << y << ")";
  ViewsWindow* window = GetTargetWindow(request);
  if (!window) {
    AnswerFailure(request, "No window available");
    return;
  }
  window->ShowTabContextMenu(index, x, y);
  AnswerSucceeded(request);
}

// The request's "url" for loading in an existing tab, or empty after
// answering why it cannot be loaded.
std::string URLToLoad(const ActionRequest& request) {
  const std::string url = GetStringMember(request, "url");
  // Unlike NewTabURL, this does not fall back to the start page: a request that lacks its URL must
  // not replace the page already open in the tab.
  if (url.empty()) {
    AnswerFailure(request, "Missing url parameter");
    return std::string();
  }
  if (!IsAllowedNavigationURL(url)) {
    AnswerFailure(request, kURLNotAllowed);
    return std::string();
  }
  return url;
}

void HandleNavigateActiveTab(const ActionRequest& request) {
  CefRefPtr<PennyloomTabManager> tab_manager = GetTabManager(request);
  if (!tab_manager) {
    return;
  }
  const std::string url = URLToLoad(request);
  if (url.empty()) {
    return;
  }
  tab_manager->NavigateActiveTab(url);
  AnswerSucceeded(request);
}

// Shows the active window's sidebar panel and has the sidebar of tab
// |tab_index| show the product.
void ShowProductInSidebar(int tab_index,
                          const std::string& identifier,
                          const std::string& url,
                          const ActionRequest& request) {
  // Without an active window or a sidebar for the tab, nothing is shown. The request is not
  // answered here in either case; that is left to the callers, which answer after this returns.
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  if (!window) {
    return;
  }
  // ToggleSidebar flips the panel, so it may be called only while the panel is hidden. Without the
  // test a panel already open would be closed.
  if (!window->IsSidebarPanelVisible()) {
    window->ToggleSidebar();
  }
  CefRefPtr<PennyloomSidebar> sidebar = window->GetSidebarForTab(tab_index);
  if (sidebar) {
    // Title and image URL are read here and passed on unchecked. Of the product's details, the
    // callers insist only on a non-empty identifier.
    sidebar->SendShowProductByIdentifierMessage(
        identifier, url, GetStringMember(request, "title"),
        GetStringMember(request, "imageUrl"));
  }
}

void HandleNavigateWithProduct(const ActionRequest& request) {
  CefRefPtr<PennyloomTabManager> tab_manager = GetTabManager(request);
  if (!tab_manager) {
    return;
  }
  const std::string url = URLToLoad(request);
  if (url.empty()) {
    return;
  }
  const std::string identifier = GetStringMember(request, "identifier");
  // The identifier is checked before the navigation, so a request without it fails with the tab
  // still on its old page.
  if (identifier.empty()) {
    AnswerFailure(request, "Missing identifier parameter");
    return;
  }
  tab_manager->NavigateActiveTab(url);
  ShowProductInSidebar(tab_manager->GetActiveTabIndex(), identifier, url,
                       request);
  AnswerSucceeded(request);
}

void HandleTabCreateWithProduct(const ActionRequest& request) {
  CefRefPtr<PennyloomTabManager> tab_manager = GetTabManager(request);
  if (!tab_manager) {
    return;
  }
  const std::string url = NewTabURL(request);
  if (url.empty()) {
    return;
  }
  // Here the identifier is optional, unlike in HandleNavigateWithProduct. Without one the tab is
  // still created and activated, and only the sidebar step is left out.
  const std::string identifier = GetStringMember(request, "identifier");
  const int new_index = tab_manager->CreateTab(url, -1);
  tab_manager->ActivateTab(new_index);
  SyncTabStripState(request);
  if (!identifier.empty()) {
    ShowProductInSidebar(new_index, identifier, url, request);
  }
  AnswerNewTabIndex(request, new_index);
}

// An element of "regions" that is not an object reads as an empty,
// non-draggable rectangle.
CefDraggableRegion ReadRegion(CefRefPtr<CefListValue> regions, size_t i) {
  CefRefPtr<CefDictionaryValue> region = regions->GetType(i) == VTYPE_DICTIONARY
                                             ? regions->GetDictionary(i)
                                             : CefDictionaryValue::Create();
  // A member of another type counts as missing and reads as 0, so a region with x 5 and y "7"
  // starts at (5, 0). A number held as a double, such as a width of 10.5, also gives 0.
  auto read_int = [&](const char* key) {
    return region->GetType(key) == VTYPE_INT ? region->GetInt(key) : 0;
  };
  return CefDraggableRegion(CefRect(read_int("x"), read_int("y"),
                                    read_int("width"), read_int("height")),
                            region->GetType("draggable") == VTYPE_BOOL &&
                                region->GetBool("draggable"));
}

void HandleUpdateDragRegions(const ActionRequest& request) {
  // Testing the type covers both a missing member and one that is not a list. An empty list passes
  // and hands the window an empty set of regions.
  if (request.args->GetType("regions") != VTYPE_LIST) {
    AnswerFailure(request, "Missing regions");
    return;
  }
  CefRefPtr<ViewsWindow> window = GetWindowForDragRegions(request.browser);
  if (!window || !window->GetWindow()) {
    AnswerFailure(request, "No window");
    return;
  }
  CefRefPtr<CefListValue> list = request.args->GetList("regions");
  std::vector<CefDraggableRegion> regions;
  for (size_t i = 0; i < list->GetSize(); ++i) {
    regions.push_back(ReadRegion(list, i));
  }
  CefRefPtr<PennyloomTabStripHtml> tab_strip = window->GetTabStrip();
  // Null when the window has no tab strip; the regions are handed over all the same.
  CefRefPtr<CefBrowserView> source =
      tab_strip ? tab_strip->GetBrowserView() : nullptr;
  window->SetDraggableRegions(regions, source);
  AnswerText(request, "{}");
}

}  // namespace

CefRefPtr<ViewsWindow> GetWindowForDragRegions(CefRefPtr<CefBrowser> sender) {
  if (ViewsWindow* owner =
          PennyloomTabStripClientHandler::GetOwnerWindowForBrowser(sender)) {
    return owner;
  }
  return GetActiveViewsWindow();
}

// The actions that work on one tab by index go through IndexAction and share its checks. The
// handlers added by name check their own parameters, so a new one must do the same and answer on
// each way out.
void RegisterTabActions(ActionTable& table) {
  using TabManager = CefRefPtr<PennyloomTabManager>;
  table.Add(kActionTabActivate,
            IndexAction([](TabManager m, int i) { m->ActivateTab(i); }, true));
  table.Add(kActionTabPin, IndexAction(
                               [](TabManager m, int i) {
                                 // The action is a toggle: the new value is the opposite of the
                                 // tab's current state, so the page need not know whether the tab
                                 // is pinned. A pinned tab passes false, an unpinned one true.
                                 m->PinTab(i, !m->GetTabState(i)->is_pinned);
                               },
                               true));
  table.Add(kActionTabDuplicate,
            IndexAction([](TabManager m, int i) { m->DuplicateTab(i); }, true));
  table.Add(kActionTabMute, IndexAction(
                                [](TabManager m, int i) {
                                  // A toggle like pinning: the present state is read when the
                                  // request arrives and its opposite is set.
                                  m->MuteTab(i, !m->GetTabState(i)->is_muted);
                                },
                                true));
  // The only index action registered without a push of the tab list afterwards.
  table.Add(kActionTabReload,
            IndexAction([](TabManager m, int i) { m->ReloadTab(i); }, false));
  table.Add(
      kActionTabCloseOthers,
      IndexAction([](TabManager m, int i) { m->CloseOtherTabs(i); }, true));
  table.Add(
      kActionTabCloseToRight,
      IndexAction([](TabManager m, int i) { m->CloseTabsToRight(i); }, true));
  table.Add(kActionTabClose, HandleTabClose);
  table.Add(kActionTabCreate, HandleTabCreate);
  table.Add(kActionTabMove, HandleTabMove);
  table.Add(kActionTabContextMenu, HandleTabContextMenu);
  table.Add(kActionNavigateActiveTab, HandleNavigateActiveTab);
  table.Add(kActionNavigateWithProduct, HandleNavigateWithProduct);
  table.Add(kActionTabCreateWithProduct, HandleTabCreateWithProduct);
  table.Add(kActionUpdateDragRegions, HandleUpdateDragRegions);
}

}  // namespace client::pennyloom_http
