/*
 * Turns menu bar events into work on the active window, with the item's action string as the key.
 * When a menu opens, MenuNeedsUpdate finds which main menu item owns it and picks the refresh
 * routine by that item's tag. ValidateMenuItem then looks up the action string to decide whether
 * an item is greyed, and PerformAction looks up the same string to run it. Strings outside the
 * kActions table are tried as the two Chrome dispatch actions and then as Tests commands. The
 * active window is looked up afresh through GetActiveRootWindow each time, so an item acts on the
 * window that is active at the click, not the one seen when the menu opened.
 */
#include "pennyloom/browser/menus/client_app_menu_delegate.h"

#include <algorithm>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_id_mappers.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

namespace {

// These two stay out of kActions because one action string serves many items: what the item does,
// and whether it is enabled, depends on the Chrome command id in its tag.
constexpr char kCommandDispatch[] = "commandDispatch:";
constexpr char kCommandDispatchUsingKeyModifiers[] =
    "commandDispatchUsingKeyModifiers:";

// Chrome's command ids, looked up by name once and kept.
std::vector<int> ResolveIds(std::initializer_list<const char*> names) {
  // Names are resolved at run time because the numeric ids can differ between Chromium builds. The
  // ids keep the order of the names.
  std::vector<int> ids;
  for (const char* name : names) {
    ids.push_back(cef_id_for_command_id_name(name));
  }
  return ids;
}

// The function-local static delays the lookup to the first call instead of program start. The two
// lists below work the same way.
const std::vector<int>& ModalSensitiveCommandIds() {
  static const std::vector<int> ids = ResolveIds(
      {"IDC_OPEN_FILE", "IDC_NEW_TAB", "IDC_FOCUS_LOCATION", "IDC_FOCUS_SEARCH",
       "IDC_SHOW_HISTORY", "IDC_SHOW_BOOKMARK_MANAGER",
       "IDC_CLEAR_BROWSING_DATA", "IDC_SHOW_DOWNLOADS", "IDC_IMPORT_SETTINGS",
       "IDC_MANAGE_EXTENSIONS", "IDC_HELP_PAGE_VIA_MENU", "IDC_OPTIONS"});
  return ids;
}

// ValidateMenuItem tests this list before the modal check, so these commands stay enabled while a
// dialog or sheet is up.
const std::vector<int>& AlwaysEnabledCommandIds() {
  static const std::vector<int> ids = ResolveIds(
      {"IDC_NEW_WINDOW", "IDC_TASK_MANAGER", "IDC_NEW_INCOGNITO_WINDOW"});
  return ids;
}

// CommandDispatch acts on these ids and no others, and ValidateMenuItem greys them when the active
// window has no find bar.
const std::vector<int>& FindCommandIds() {
  static const std::vector<int> ids =
      ResolveIds({"IDC_FIND", "IDC_FIND_NEXT", "IDC_FIND_PREVIOUS"});
  return ids;
}

// Takes a long because menu tags are long: the ids are widened for the comparison, so a large tag
// is never cut down to match one by accident.
bool Contains(const std::vector<int>& ids, long id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The Tests command whose menu-bar action is |selector|, or 0.
int TestCommandForAction(const std::string& selector) {
  // Both ends of the test range are included, and a command outside it is passed over even if its
  // menu action is the same string.
  for (const commands::Command& command : commands::AllCommands()) {
    if (command.id >= commands::kFirstTestCommand &&
        command.id <= commands::kLastTestCommand &&
        command.menu_action == selector) {
      return command.id;
    }
  }
  // Callers use the result directly as a condition, so 0 must never be the id of a Tests command.
  return 0;
}

}  // namespace

// The product's public web site.
const char ClientAppMenuDelegate::kHomePageUrl[] = "https://www.pennyloom.com/";

using Self = ClientAppMenuDelegate;
// One row ties an action string to its handler and to what the active window must offer for the
// item to be enabled. Strings are compared whole, trailing colon included, and the first match
// wins. A new menu action needs a row here, or ValidateMenuItem greys its item and PerformAction
// reports it as not handled.
const ClientAppMenuDelegate::Action ClientAppMenuDelegate::kActions[] = {
    {"menuFileNewTab:", &Self::MenuFileNewTab, Needs::kTabManager},
    {"menuFileNewWindow:", &Self::MenuFileNewWindow, Needs::kNothing},
    {"menuFileNewPrivateWindow:", &Self::MenuFileNewPrivateWindow,
     Needs::kNothing},
    {"menuFileCloseWindow:", &Self::MenuFileCloseWindow, Needs::kRootWindow},
    {"menuFileCloseTab:", &Self::MenuFileCloseTab, Needs::kRootWindow},
    {"menuFilePrint:", &Self::MenuFilePrint, Needs::kPageTarget},
    {"menuFileSignIn:", &Self::MenuFileSignIn, Needs::kSidebar},
    {"menuFileCreateAccount:", &Self::MenuFileCreateAccount, Needs::kSidebar},
    {"menuFileSignOut:", &Self::MenuFileSignOut, Needs::kViewsWindow},
    {"menuSettingsOpen:", &Self::MenuSettingsOpen, Needs::kPageTarget},
    {"orderFrontStandardAboutPanel:", &Self::OrderFrontStandardAboutPanel,
     Needs::kNothing},
    {"menuViewToggleSidebar:", &Self::MenuViewToggleSidebar, Needs::kSidebar},
    {"menuHistoryBack:", &Self::MenuHistoryBack, Needs::kPageTarget},
    {"menuHistoryForward:", &Self::MenuHistoryForward, Needs::kPageTarget},
    {"menuHistoryHome:", &Self::MenuHistoryHome, Needs::kPageTarget},
    {"menuHistoryReopenTab:", &Self::MenuHistoryReopenTab, Needs::kClosedTabs},
    {"menuHistoryShowAll:", &Self::MenuHistoryShowAll, Needs::kPageTarget},
    {"menuHistoryClear:", &Self::MenuHistoryClear, Needs::kNothing},
    {"menuHistoryItemClicked:", &Self::MenuHistoryItemClicked,
     Needs::kPageTarget},
    {"menuWatchingAdd:", &Self::MenuWatchingAdd, Needs::kViewsWindow},
    {"menuWatchingShowAll:", &Self::MenuWatchingShowAll, Needs::kPageTarget},
    {"menuWatchingSearchItemClicked:", &Self::MenuWatchingSearchItemClicked,
     Needs::kPageTarget},
    {"menuWatchingProductItemClicked:", &Self::MenuWatchingProductItemClicked,
     Needs::kViewsWindow},
    {"menuTabsNext:", &Self::MenuTabsNext, Needs::kTabManager},
    {"menuTabsPrevious:", &Self::MenuTabsPrevious, Needs::kTabManager},
    {"menuTabsPin:", &Self::MenuTabsPin, Needs::kTabManager},
    {"menuTabsMute:", &Self::MenuTabsMute, Needs::kTabManager},
    {"menuTabsDuplicate:", &Self::MenuTabsDuplicate, Needs::kTabManager},
    {"menuTabsCloseOther:", &Self::MenuTabsCloseOther, Needs::kTabManager},
    {"menuTabsCloseRight:", &Self::MenuTabsCloseRight, Needs::kTabManager},
    {"menuTabsTabItemClicked:", &Self::MenuTabsTabItemClicked,
     Needs::kTabManager},
    {"menuProfilesAdd:", &Self::MenuProfilesAdd, Needs::kNothing},
    {"menuProfilesGuest:", &Self::MenuProfilesGuest, Needs::kNothing},
    {"menuProfilesManage:", &Self::MenuProfilesManage, Needs::kPageTarget},
    {"menuProfileItemClicked:", &Self::MenuProfileItemClicked, Needs::kNothing},
};

ClientAppMenuDelegate::ClientAppMenuDelegate() = default;
ClientAppMenuDelegate::~ClientAppMenuDelegate() = default;

// The other active-window lookups start here. A missing context or window manager gives null
// rather than a crash, and the callers pass that null on.
scoped_refptr<RootWindow> ClientAppMenuDelegate::GetActiveRootWindow() {
  MainContext* context = MainContext::Get();
  RootWindowManager* manager =
      context ? context->GetRootWindowManager() : nullptr;
  return manager ? manager->GetActiveRootWindow() : nullptr;
}

CefRefPtr<CefBrowser> ClientAppMenuDelegate::GetActiveBrowser() {
  scoped_refptr<RootWindow> root_window = GetActiveRootWindow();
  return root_window ? root_window->GetBrowser() : nullptr;
}

CefRefPtr<ViewsWindow> ClientAppMenuDelegate::GetActiveViewsWindow() {
  scoped_refptr<RootWindow> root_window = GetActiveRootWindow();
  if (!root_window || !root_window->IsViewsHosted()) {
    return nullptr;
  }
  // The IsViewsHosted test above is what makes this unchecked cast valid; a window of another kind
  // must not reach it.
  return static_cast<RootWindowViews*>(root_window.get())->GetViewsWindow();
}

PennyloomWatchingCache* ClientAppMenuDelegate::GetActiveWatching() {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  // Passing no context asks for the default profile's cache, so callers can use the result without
  // a null test.
  return window ? window->GetWatching()
                : PennyloomWatchingCache::ForContext(nullptr);
}

CefRefPtr<PennyloomTabManager> ClientAppMenuDelegate::GetActiveTabManager() {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  return window ? window->GetTabManager() : nullptr;
}

void* ClientAppMenuDelegate::GetActiveBrowserWindowHandle() {
  // Whatever kind of window holds it: a Views window, a native one or the
  // view a windowless browser draws into.
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    // A browser without a window handle is treated like no browser: the Views window's own handle
    // is tried next.
    if (void* handle = browser->GetHost()->GetWindowHandle()) {
      return handle;
    }
  }
  if (CefRefPtr<ViewsWindow> views_window = GetActiveViewsWindow()) {
    CefRefPtr<CefWindow> window = views_window->GetWindow();
    return window ? window->GetWindowHandle() : nullptr;
  }
  return nullptr;
}

CefRefPtr<CefBrowser> ClientAppMenuDelegate::GetPageTarget() {
  // Once there is a tab manager its answer is final, even if it is null. The window's own browser
  // is used just for windows without tabs, so an action is never sent to the browser behind the
  // tabs.
  if (CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager()) {
    return tabs->GetActiveBrowser();
  }
  return GetActiveBrowser();
}

CefRefPtr<CefBrowser> ClientAppMenuDelegate::GetTestsTarget() {
  scoped_refptr<RootWindow> root_window = GetActiveRootWindow();
  return root_window ? root_window->GetActiveBrowser() : nullptr;
}

// static
const ClientAppMenuDelegate::Action* ClientAppMenuDelegate::FindAction(
    const std::string& selector) {
  for (const Action& action : kActions) {
    if (selector == action.selector) {
      // Points into the static table, so callers may keep it and must not free it.
      return &action;
    }
  }
  return nullptr;
}

// Answers whether the active window can serve an action right now. The switch has no default, so a
// compiler that checks enum switches can point out a newly added value; the final return covers a
// value outside the enum.
bool ClientAppMenuDelegate::Has(Needs needs) {
  switch (needs) {
    case Needs::kNothing:
      return true;
    case Needs::kRootWindow:
      return GetActiveRootWindow() != nullptr;
    case Needs::kWindowBrowser:
      return GetActiveTabManager() || GetActiveBrowser();
    case Needs::kPageTarget:
      return GetPageTarget() != nullptr;
    case Needs::kViewsWindow:
      return GetActiveViewsWindow() != nullptr;
    case Needs::kTabManager:
      return GetActiveTabManager() != nullptr;
    case Needs::kSidebar: {
      // Having a Views window is not enough, as it may be of a kind that shows no sidebar.
      CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
      return window && window->CanShowSidebar();
    }
    case Needs::kClosedTabs:
      // The history database is consulted just for a window without a tab manager, and then a
      // browser is needed as well.
      return GetActiveTabManager() ||
             (GetActiveBrowser() &&
              PennyloomStorageManager::GetInstance()->GetHistoryDb());
  }
  return false;
}

// Returns whether the selector is known, not whether anything happened. The table comes first,
// then the two dispatch actions, then the Tests commands. An action's needs are not looked at
// here; that is ValidateMenuItem's part.
bool ClientAppMenuDelegate::PerformAction(const std::string& selector,
                                          platform::MenuItem* sender) {
  if (const Action* action = FindAction(selector)) {
    (this->*action->perform)(sender);
    return true;
  }
  if (selector == kCommandDispatch) {
    CommandDispatch(sender);
    return true;
  }
  if (selector == kCommandDispatchUsingKeyModifiers) {
    CommandDispatchUsingKeyModifiers(sender);
    return true;
  }
  if (const int test_id = TestCommandForAction(selector)) {
    if (CefRefPtr<CefBrowser> browser = GetTestsTarget()) {
      test_runner::RunTest(browser, test_id);
    }
    // Still true when there is no browser to run the test on, since the selector was recognised.
    return true;
  }
  return false;
}

// For Chrome's items the order of the tests matters: always-enabled ids pass first, find commands
// then need a find bar, and what remains depends on no modal being up. With a sheet open,
// IDC_NEW_WINDOW stays enabled while IDC_FIND is greyed. Items from kActions depend on their needs
// alone, and an unknown action is disabled.
bool ClientAppMenuDelegate::ValidateMenuItem(platform::MenuItem* item) {
  const std::string& selector = item->action();
  if (selector == kCommandDispatch ||
      selector == kCommandDispatchUsingKeyModifiers) {
    if (Contains(AlwaysEnabledCommandIds(), item->tag())) {
      return true;
    }
    // Greyed where they have nothing to act on, as the items of other
    // commands a window can't serve are.
    if (Contains(FindCommandIds(), item->tag()) && !ActiveWindowCanFind()) {
      return false;
    }
    // Resolved with the others, though every other command is treated alike.
    (void)ModalSensitiveCommandIds();
    return !KeyWindowIsModal();
  }
  if (const Action* action = FindAction(selector)) {
    // With no window (or none of the kind the item acts on) the item is
    // disabled rather than doing nothing.
    return Has(action->needs);
  }
  if (TestCommandForAction(selector)) {
    return GetTestsTarget() != nullptr;
  }
  return false;
}

bool ClientAppMenuDelegate::ActiveWindowCanFind() {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  return window && window->GetFindBar();
}

// An application-wide modal counts whichever window is active. A sheet counts just on the active
// browser's window, and with no window handle the answer is false.
bool ClientAppMenuDelegate::KeyWindowIsModal() {
  if (platform::Application::HasModalWindow()) {
    return true;
  }
  void* window = GetActiveBrowserWindowHandle();
  return window && platform::Application::WindowHasAttachedSheet(window);
}

void ClientAppMenuDelegate::CommandDispatch(platform::MenuItem* sender) {
  // A null sender ends the process here, since the tag read below has no meaning without an item.
  CHECK(sender);
  // Menu items here belong to no window with a controller of its own, so
  // only the find commands have somewhere to go: the browser's window.
  if (Contains(FindCommandIds(), sender->tag())) {
    if (CefRefPtr<ViewsWindow> views_window = GetActiveViewsWindow()) {
      if (CefRefPtr<CefWindow> window = views_window->GetWindow()) {
        // The window is brought forward before the command runs, so that a find bar opens in a
        // window the user can see and type into.
        window->Show();
        window->Activate();
      }
      // The narrowing cast loses nothing, because the tag has just matched one of the int ids. If
      // the window declines the command, control falls through to the log line.
      if (views_window->CommandDispatch(static_cast<int>(sender->tag()))) {
        return;
      }
    }
  }
  LOG(INFO) << "Unhandled commandDispatch: for tag " << sender->tag();
}

void ClientAppMenuDelegate::CommandDispatchUsingKeyModifiers(
    platform::MenuItem* sender) {
  CHECK(sender);
  LOG(INFO) << "Unhandled commandDispatchUsingKeyModifiers: for tag "
            << sender->tag();
}

// The menu is recognised by pointer among the submenus directly under the main menu, so a menu
// nested deeper or outside the menu bar is left alone. The owner's tag, not its title, selects the
// routine.
void ClientAppMenuDelegate::MenuNeedsUpdate(platform::Menu* menu) {
  platform::Application* app = platform::Application::Shared();
  platform::Menu* main_menu = app ? app->main_menu() : nullptr;
  if (!main_menu) {
    return;
  }
  for (int i = 0; i < main_menu->NumberOfItems(); ++i) {
    platform::MenuItem* owner = main_menu->ItemAtIndex(i);
    if (owner->submenu() != menu) {
      continue;
    }
    switch (owner->tag()) {
      case commands::kMenuTagFile:
        UpdateFileMenuAuthState(menu);
        break;
      case commands::kMenuTagView:
        UpdateViewMenuState(menu);
        break;
      case commands::kMenuTagHistory:
        PopulateHistoryMenu(menu);
        break;
      case commands::kMenuTagWatching:
        PopulateWatchingMenu(menu);
        break;
      case commands::kMenuTagTabs:
        UpdateTabsMenuState(menu);
        break;
      case commands::kMenuTagProfiles:
        PopulateProfilesMenu(menu);
        break;
      default:
        break;
    }
    // A submenu has one owner, so the search ends at the first match even when its tag needs no
    // refresh.
    return;
  }
}

}  // namespace client
