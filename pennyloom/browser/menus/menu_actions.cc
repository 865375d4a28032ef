// What the menu bar's items do: each acts on the active window, its tabs,
// its sidebar, the modals, history and profiles.

#include <memory>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/menus/client_app_menu_delegate.h"
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "platform/dialogs.h"

namespace client {

namespace {

// OpenAppPage loads the history, watching and profiles pages in the active tab. The settings page
// goes through MenuSettingsOpen instead, which gives it a new tab.
constexpr char kSettingsPage[] = "pennyloom://app/settings";
constexpr char kHistoryPage[] = "pennyloom://app/history";
constexpr char kWatchingPage[] = "pennyloom://app/watching";
constexpr char kProfilesPage[] = "pennyloom://app/profiles";
// The search text is appended straight after "q=", so it has to be URI-encoded first, as
// MenuWatchingSearchItemClicked does.
constexpr char kSearchPagePrefix[] = "pennyloom://search/?q=";

// A null browser, or one without a main frame, is ignored. LoadInWindowBrowser and MenuHistoryHome
// rely on this and pass their browser on unchecked.
void LoadURL(CefRefPtr<CefBrowser> browser, const std::string& url) {
  if (browser && browser->GetMainFrame()) {
    browser->GetMainFrame()->LoadURL(url);
  }
}

}  // namespace

// Null when the active window is not a Views window, so callers test the result before they use
// it.
CefRefPtr<PennyloomSidebar> ClientAppMenuDelegate::GetActiveSidebar() {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  return window ? window->GetActiveSidebar() : nullptr;
}

// Picks the request context a modal will run in: the sidebar's own when the caller says the
// sidebar qualifies, else the active browser's, else null. The callers set different bars: sign-in
// asks for a valid sidebar, the watched product modal only for one with a browser. Both give up on
// a null result.
CefRefPtr<CefRequestContext> ClientAppMenuDelegate::ModalRequestContext(
    CefRefPtr<PennyloomSidebar> sidebar,
    bool sidebar_qualifies) {
  // The browser is tested here even when the caller vouches for the sidebar, because the sign-in
  // flag comes from IsValid() and the next line dereferences the browser.
  if (sidebar && sidebar_qualifies && sidebar->GetBrowser()) {
    return sidebar->GetBrowser()->GetHost()->GetRequestContext();
  }
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    return browser->GetHost()->GetRequestContext();
  }
  return nullptr;
}

// The fallback for windows without a tab manager. With no active browser the request is dropped
// silently.
void ClientAppMenuDelegate::LoadInWindowBrowser(const std::string& url) {
  LoadURL(GetActiveBrowser(), url);
}

// Replaces the page of the active tab and opens no new one. A window without tabs loads the page
// in its single browser.
void ClientAppMenuDelegate::OpenAppPage(const std::string& page) {
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    tabs->NavigateActiveTab(page);
    return;
  }
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    LoadURL(browser, page);
  }
}

// File menu.

void ClientAppMenuDelegate::MenuFileNewTab(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  if (!tabs) {
    return;
  }
  const int index = tabs->CreateTab(kStartPageUrl, -1);
  // Only a non-negative index is activated. The address field takes the focus in either case,
  // since the code below does not depend on the index.
  if (index >= 0) {
    tabs->ActivateTab(index);
  }
  // The new tab's empty address takes the keys; suggestions wait for them.
  if (CefRefPtr<ViewsWindow> window = GetActiveViewsWindow()) {
    window->FocusAddress(/*with_dropdown=*/false);
  }
  LOG(INFO) << "New tab from File menu";
}

void ClientAppMenuDelegate::MenuFileNewWindow(platform::MenuItem* sender) {
  OpenWindowWithControls(nullptr);
  LOG(INFO) << "New window from File menu";
}

void ClientAppMenuDelegate::MenuFileNewPrivateWindow(
    platform::MenuItem* sender) {
  // The context must be checked before the window opens: OpenWindowWithControls(nullptr) is
  // exactly what MenuFileNewWindow calls, so a null passed on from here would open an ordinary
  // window in place of a private one.
  CefRefPtr<CefRequestContext> guest_context =
      PennyloomProfileManager::GetInstance()->GetGuestRequestContext();
  if (!guest_context) {
    LOG(ERROR) << "Failed to get guest request context";
    return;
  }
  OpenWindowWithControls(guest_context);
  LOG(INFO) << "Created private window from File menu";
}

// Tries the Views window first and falls back to the root window only when there is none. Once a
// Views window is found the method returns, even if that window has no CefWindow to close.
void ClientAppMenuDelegate::CloseActiveWindow() {
  if (CefRefPtr<ViewsWindow> views_window = GetActiveViewsWindow()) {
    if (CefRefPtr<CefWindow> window = views_window->GetWindow()) {
      window->Close();
    }
    return;
  }
  // A native or windowless window.
  if (scoped_refptr<RootWindow> root_window = GetActiveRootWindow()) {
    // Without force, a native window asks its page first and stays open if the page refuses.
    root_window->Close(/*force=*/false);
  }
}

void ClientAppMenuDelegate::MenuFileCloseWindow(platform::MenuItem* sender) {
  CloseActiveWindow();
}

void ClientAppMenuDelegate::MenuFileCloseTab(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  if (!tabs) {
    // A window of one page: its page's close is the window's.
    CloseActiveWindow();
    return;
  }
  // The index is negative when no tab is active, and then nothing is closed.
  if (tabs->GetActiveTabIndex() >= 0) {
    tabs->CloseTab(tabs->GetActiveTabIndex());
  }
}

void ClientAppMenuDelegate::MenuFilePrint(platform::MenuItem* sender) {
  if (CefRefPtr<CefBrowser> browser = GetPageTarget()) {
    browser->GetHost()->Print();
    LOG(INFO) << "Print requested";
  }
}

void ClientAppMenuDelegate::MenuFileSignIn(platform::MenuItem* sender) {
  // An empty mode stands for plain sign-in; MenuFileCreateAccount passes "create" through the same
  // path.
  ShowSignInModal(std::string());
}

void ClientAppMenuDelegate::MenuFileCreateAccount(platform::MenuItem* sender) {
  ShowSignInModal("create");
}

// Needs a Views window, its CefWindow and a request context, and logs and stops if one is missing.
// Here the mode only chooses the log texts; it is handed to the modal unchanged.
void ClientAppMenuDelegate::ShowSignInModal(const std::string& mode) {
  const bool create = mode == "create";
  CefRefPtr<ViewsWindow> views_window = GetActiveViewsWindow();
  if (!views_window) {
    LOG(WARNING) << (create ? "No active window for create "
                              "account modal"
                            : "No active window for sign-in modal");
    return;
  }
  CefRefPtr<CefWindow> window = views_window->GetWindow();
  CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar();
  // A sidebar that exists but is not valid does not lend its context; the active browser's is used
  // then.
  CefRefPtr<CefRequestContext> context =
      ModalRequestContext(sidebar, sidebar && sidebar->IsValid());
  if (!window || !context) {
    LOG(WARNING) << (create ? "Missing window or request context "
                              "for create account modal"
                            : "Missing window or request context "
                              "for sign-in modal");
    return;
  }
  // The sidebar can be null at this point, because the context may have come from the active
  // browser.
  PennyloomAuthModal::Show(window, sidebar, context, mode);
  LOG(INFO) << (create ? "Showing native create account modal"
                       : "Showing native sign-in modal");
}

void ClientAppMenuDelegate::MenuFileSignOut(platform::MenuItem* sender) {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  if (!window) {
    LOG(WARNING) << "No active window for sign-out";
    return;
  }
  // The menu offers Sign Out from the start, before the sidebar has a page.
  window->SignOut();
}

// Application and View menus.

void ClientAppMenuDelegate::MenuSettingsOpen(platform::MenuItem* sender) {
  // Unlike OpenAppPage this leaves the current page alone and opens another tab. When there is a
  // tab manager the method ends here, even if no tab could be created, so the page never replaces
  // the active one.
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    const int index = tabs->CreateTab(kSettingsPage, -1);
    if (index >= 0) {
      tabs->ActivateTab(index);
    }
    return;
  }
  LoadInWindowBrowser(kSettingsPage);
}

void ClientAppMenuDelegate::OrderFrontStandardAboutPanel(
    platform::MenuItem* sender) {
  platform::ShowAboutPanel();
}

void ClientAppMenuDelegate::MenuViewToggleSidebar(platform::MenuItem* sender) {
  if (CefRefPtr<ViewsWindow> window = GetActiveViewsWindow()) {
    window->ToggleSidebar();
  }
}

// History menu.

void ClientAppMenuDelegate::MenuHistoryBack(platform::MenuItem* sender) {
  if (CefRefPtr<CefBrowser> browser = GetPageTarget()) {
    browser->GoBack();
  }
}

void ClientAppMenuDelegate::MenuHistoryForward(platform::MenuItem* sender) {
  if (CefRefPtr<CefBrowser> browser = GetPageTarget()) {
    browser->GoForward();
  }
}

void ClientAppMenuDelegate::MenuHistoryHome(platform::MenuItem* sender) {
  // LoadURL copes with a null target, so no check is needed here.
  LoadURL(GetPageTarget(), kHomePageUrl);
}

// With tabs, the tab manager restores the closed tab itself. Without them, the latest entry is
// popped from the history manager and its address replaces the page in the window's browser; a
// false result means there is no entry to load.
void ClientAppMenuDelegate::MenuHistoryReopenTab(platform::MenuItem* sender) {
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    tabs->ReopenClosedTab();
    return;
  }
  ClosedTabEntry entry;
  if (PennyloomHistoryManager::GetInstance()->PopClosedTab(&entry)) {
    LoadInWindowBrowser(entry.url);
  }
}

void ClientAppMenuDelegate::MenuHistoryShowAll(platform::MenuItem* sender) {
  OpenAppPage(kHistoryPage);
}

void ClientAppMenuDelegate::MenuHistoryClear(platform::MenuItem* sender) {
  PennyloomHistoryManager::GetInstance()->ClearAllHistory();
}

void ClientAppMenuDelegate::MenuHistoryItemClicked(platform::MenuItem* sender) {
  // The address travels in the item's represented object, so an item without one has nothing to
  // open.
  if (!sender || !sender->represented_object()) {
    return;
  }
  const std::string& url = *sender->represented_object();
  // Stored history can hold any address: only these open from the menu.
  if (!IsAllowedNavigationURL(url)) {
    LOG(WARNING) << "A history item's address cannot be loaded";
    return;
  }
  // Reached only by addresses that passed the check above, so both ways of loading below it are
  // covered by that one test.
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    tabs->NavigateActiveTab(url);
    return;
  }
  LoadInWindowBrowser(url);
}

// Watching menu.

void ClientAppMenuDelegate::MenuWatchingAdd(platform::MenuItem* sender) {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  if (!window) {
    return;
  }
  const std::string identifier = window->GetActiveTabIdentifierProduct();
  // Without this test the path built below would be just "products/", which names no product.
  if (identifier.empty()) {
    LOG(WARNING) << "No product identifier for Watch This Product";
    return;
  }
  // An identifier "abc" gives the path "products/abc". It fills the same parameter as the stored
  // path that MenuWatchingProductItemClicked passes. The title is the window's last one, since the
  // product need not be in the watching list yet.
  ShowWatchedProductModal("products/" + identifier, window->GetLastTitle(),
                          /*from_watching_list=*/false);
}

void ClientAppMenuDelegate::MenuWatchingShowAll(platform::MenuItem* sender) {
  OpenAppPage(kWatchingPage);
}

void ClientAppMenuDelegate::MenuWatchingSearchItemClicked(
    platform::MenuItem* sender) {
  if (!sender || !sender->represented_object()) {
    return;
  }
  const std::string& include = *sender->represented_object();
  // Encoding keeps the term inside the q parameter: "red & blue" becomes "red%20%26%20blue", so
  // its ampersand cannot start another parameter. The false argument writes a space as %20 and not
  // as a plus sign.
  const std::string url =
      kSearchPagePrefix + CefURIEncode(include, false).ToString();
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    tabs->NavigateActiveTab(url);
    return;
  }
  LoadInWindowBrowser(url);
}

void ClientAppMenuDelegate::MenuWatchingProductItemClicked(
    platform::MenuItem* sender) {
  if (!sender || !sender->represented_object()) {
    return;
  }
  // A copy, so the path stays valid whatever happens to the menu item while the modal is being
  // prepared.
  const std::string path = *sender->represented_object();
  std::string title;
  // Looks the title up by path, because the menu item carries only the path. With no match the
  // title stays empty and the modal is still shown. The loop runs to the end, so the last of
  // several equal paths decides.
  for (const WatchedProductItem& product :
       GetActiveWatching()->GetData().products) {
    if (product.path == path) {
      title = product.title;
    }
  }
  if (!GetActiveViewsWindow()) {
    LOG(WARNING) << "No active window for watched product modal";
    return;
  }
  ShowWatchedProductModal(path, title, /*from_watching_list=*/true);
}

// Shared by both ways to the modal. The from_watching_list flag changes only whether a missing
// window or context is logged; the modal itself does not receive it.
void ClientAppMenuDelegate::ShowWatchedProductModal(const std::string& path,
                                                    const std::string& title,
                                                    bool from_watching_list) {
  CefRefPtr<ViewsWindow> views_window = GetActiveViewsWindow();
  CefRefPtr<CefWindow> window =
      views_window ? views_window->GetWindow() : nullptr;
  CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar();
  // A sidebar that has a browser is enough here; IsValid() is not asked, as it is for sign-in.
  CefRefPtr<CefRequestContext> context =
      ModalRequestContext(sidebar, sidebar && sidebar->GetBrowser());
  if (!window || !context) {
    if (from_watching_list) {
      LOG(WARNING) << "Missing window or request context for "
                      "watched product modal";
    }
    return;
  }
  PennyloomWatchedProductModal::Show(window, sidebar, context, path, title);
}

// Tabs menu.

void ClientAppMenuDelegate::MenuTabsNext(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  const int count = tabs ? static_cast<int>(tabs->GetTabCount()) : 0;
  // With fewer than two tabs there is nowhere to go, and the test also keeps a count of zero out
  // of the modulo. With three tabs and index 2 active, (2 + 1) % 3 wraps to 0.
  if (count > 1) {
    tabs->ActivateTab((tabs->GetActiveTabIndex() + 1) % count);
  }
}

void ClientAppMenuDelegate::MenuTabsPrevious(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  const int count = tabs ? static_cast<int>(tabs->GetTabCount()) : 0;
  if (count > 1) {
    // The wrap is written out because % keeps a negative sign in C++: -1 % 3 is -1, not 2. With
    // three tabs and index 0 active, previous is -1 and tab 2 is activated.
    const int previous = tabs->GetActiveTabIndex() - 1;
    tabs->ActivateTab(previous < 0 ? count - 1 : previous);
  }
}

void ClientAppMenuDelegate::MenuTabsPin(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  const int active = tabs ? tabs->GetActiveTabIndex() : -1;
  // The state supplies the present pinned value so that the item works as a toggle. A null state,
  // as for an index without a tab, leaves everything unchanged.
  if (const TabState* state = tabs ? tabs->GetTabState(active) : nullptr) {
    tabs->PinTab(active, !state->is_pinned);
  }
}

void ClientAppMenuDelegate::MenuTabsMute(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  const int active = tabs ? tabs->GetActiveTabIndex() : -1;
  // Toggles like MenuTabsPin: the new value is the opposite of what the tab's state holds now.
  if (const TabState* state = tabs ? tabs->GetTabState(active) : nullptr) {
    tabs->MuteTab(active, !state->is_muted);
  }
}

void ClientAppMenuDelegate::MenuTabsDuplicate(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  const int active = tabs ? tabs->GetActiveTabIndex() : -1;
  if (const TabState* state = tabs ? tabs->GetTabState(active) : nullptr) {
    const int index = tabs->CreateTab(state->url, -1);
    tabs->ActivateTab(index);
  }
}

void ClientAppMenuDelegate::MenuTabsCloseOther(platform::MenuItem* sender) {
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    tabs->CloseOtherTabs(tabs->GetActiveTabIndex());
  }
}

void ClientAppMenuDelegate::MenuTabsCloseRight(platform::MenuItem* sender) {
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    tabs->CloseTabsToRight(tabs->GetActiveTabIndex());
  }
}

void ClientAppMenuDelegate::MenuTabsTabItemClicked(platform::MenuItem* sender) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  if (!tabs || !sender) {
    return;
  }
  // The tag holds the tab's index from when the menu was built, and tabs may have closed since.
  // With three tabs only 0 to 2 pass the test, which is made on the long value before it is
  // narrowed to int.
  const long index = sender->tag();
  if (index >= 0 && index < static_cast<long>(tabs->GetTabCount())) {
    tabs->ActivateTab(static_cast<int>(index));
  }
}

// Profiles.

std::string ClientAppMenuDelegate::AskForProfileName() {
  // Serves as both the suggested text and the place where the dialog puts the answer.
  std::string name = "Profile";
  if (!platform::RunTextInputDialog(
          "New Profile", "Enter a name for the new profile:", "Create",
          &name)) {
    // Cancelling gives an empty name, and so does confirming an empty field; MenuProfilesAdd
    // treats both as no profile wanted.
    return std::string();
  }
  return name;
}

void ClientAppMenuDelegate::MenuProfilesAdd(platform::MenuItem* sender) {
  const std::string name = AskForProfileName();
  if (!name.empty()) {
    PennyloomProfileManager::GetInstance()->CreateProfile(name);
  }
}

// Builds the window's configuration directly and sets only the guest request context, leaving the
// other settings at their defaults. Without a guest context no window opens.
void ClientAppMenuDelegate::MenuProfilesGuest(platform::MenuItem* sender) {
  if (CefRefPtr<CefRequestContext> guest_context =
          PennyloomProfileManager::GetInstance()->GetGuestRequestContext()) {
    auto config = std::make_unique<RootWindowConfig>();
    config->request_context = guest_context;
    MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
        std::move(config));
  }
}

void ClientAppMenuDelegate::MenuProfilesManage(platform::MenuItem* sender) {
  OpenAppPage(kProfilesPage);
}

void ClientAppMenuDelegate::MenuProfileItemClicked(platform::MenuItem* sender) {
  if (!sender || !sender->represented_object()) {
    return;
  }
  const std::string name = *sender->represented_object();
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  CefRefPtr<CefRequestContext> context =
      profiles->GetRequestContextForProfile(name);
  // Leaving here keeps the current profile as it was, so a profile without a context is never made
  // current.
  if (!context) {
    return;
  }
  auto config = std::make_unique<RootWindowConfig>();
  config->request_context = context;
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
  // Done last, after the window has been requested with the profile's own context.
  profiles->SetCurrentProfile(name);
}

}  // namespace client
