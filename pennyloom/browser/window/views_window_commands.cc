/*
 * Turns command ids into actions on one browser window, whether they come from the menu button's
 * popup or from keys. Menu picks enter through ExecuteCommand, while key commands enter through
 * ExecuteKeyCommand, which offers the id to the window, tab and page handlers in turn and last to
 * the tab-number one. The handlers ask the host for the current browser, tab manager and window
 * when they run, so a command acts on what is active at that moment. CreateMenuModel has to run
 * before OnMenuButtonPressed, which uses the menu it builds.
 */
#include "pennyloom/browser/window/views_window_commands.h"

#include "include/base/cef_logging.h"
#include "include/cef_i18n_util.h"
#include "include/views/cef_display.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/commands/command_menu.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/views_window_sidebars.h"
#include "pennyloom/browser/window/views_window_tab_context_menu.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client {

namespace {

// The entries come from the command table's list, so their order in the submenu is the order of
// that list.
void AddTestMenuItems(CefRefPtr<CefMenuModel> test_menu) {
  for (commands::CommandId id : commands::WindowTestsMenu()) {
    commands::AddCommandItem(test_menu, id);
  }
}

void AddFileMenuItems(CefRefPtr<CefMenuModel> file_menu) {
  commands::AddCommandItem(file_menu, commands::kExit);
}

// The browser must not be null; the caller checks it. The empty CefPoint means no particular
// element is inspected.
void ShowDevToolsOf(CefRefPtr<CefBrowser> browser) {
  browser->GetHost()->ShowDevTools(CefWindowInfo(), nullptr,
                                   CefBrowserSettings(), CefPoint());
}

}  // namespace

ViewsWindowCommands::ViewsWindowCommands(
    Host& host,
    CefMenuModelDelegate* menu_delegate,
    ViewsWindowSidebars& sidebars,
    ViewsWindowTabContextMenu& tab_context_menu)
    : host_(host),
      menu_delegate_(menu_delegate),
      sidebars_(sidebars),
      tab_context_menu_(tab_context_menu) {}

void ViewsWindowCommands::CreateMenuModel() {
  // The window is the menu's delegate: its ExecuteCommand comes back here.
  menu_button_model_ = CefMenuModel::CreateMenuModel(menu_delegate_);
  CefRefPtr<CefMenuModel> test_menu =
      menu_button_model_->AddSubMenu(0, "&Tests");
  views_style::ApplyTo(menu_button_model_);
  // The tests go into the submenu, but the exit item goes into the top-level menu, below the
  // submenu's entry.
  AddTestMenuItems(test_menu);
  AddFileMenuItems(menu_button_model_);
}

void ViewsWindowCommands::OnMenuButtonPressed(
    CefRefPtr<CefMenuButton> menu_button,
    const CefPoint& screen_point) {
  CEF_REQUIRE_UI_THREAD();
  // A failed CHECK ends the process, so this must be reached only from a window that shows one of
  // the two kinds of controls.
  CHECK(host_.HasControls() || host_.HasOverlayControls());
  CHECK_EQ(ViewsWindow::ID_MENU_BUTTON, menu_button->GetID());

  const CefRect button_bounds = menu_button->GetBoundsInScreen();
  CefPoint point = screen_point;

  if (host_.HasOverlayControls()) {
    // The menu opens beside the button, away from the window's edge.
    const int shift = button_bounds.width - 4;
    // A button 40 wide gives a shift of 36: to the left in left-to-right layouts, to the right in
    // right-to-left ones.
    point.x += CefIsRTL() ? shift : -shift;
  }

  if (host_.HasBottomControls()) {
    // Stays empty if the button has no window or the window no display. The height computed below
    // is then negative for a button at a positive y, and the menu counts as not fitting.
    CefRect work_area;
    if (CefRefPtr<CefWindow> window = menu_button->GetWindow()) {
      if (CefRefPtr<CefDisplay> display = window->GetDisplay()) {
        work_area = display->GetWorkArea();
      }
    }
    // Space between the button's lower edge and the end of the work area. With a work area from 0
    // to 1040 and a button at y 960, 40 high, 40 remains.
    const int available_height =
        work_area.y + work_area.height - button_bounds.y - button_bounds.height;
    // An estimate that takes each row to be as tall as the button. Only top-level entries count,
    // so a submenu adds one row however long it is: two entries at 40 make 80.
    const int menu_height =
        static_cast<int>(menu_button_model_->GetCount()) * button_bounds.height;
    if (menu_height > available_height) {
      // A button 40 high raises the menu's anchor point by 32.
      point.y -= button_bounds.height - 8;
    }
  }

  menu_button->ShowMenu(menu_button_model_, point,
                        host_.HasOverlayControls() ? CEF_MENU_ANCHOR_TOPLEFT
                                                   : CEF_MENU_ANCHOR_TOPRIGHT);
}

void ViewsWindowCommands::ExecuteCommand(int command_id) {
  CEF_REQUIRE_UI_THREAD();

  // Tab menu ids are handled before the CHECK below, so they also work in a window without
  // controls.
  if (ViewsWindowTabContextMenu::IsTabCommand(command_id)) {
    tab_context_menu_.ExecuteCommand(command_id);
    return;
  }

  CHECK(host_.HasControls() || host_.HasOverlayControls());
  // Ids that match neither branch are dropped silently.
  if (command_id == ViewsWindow::ID_EXIT) {
    host_.RequestExit();
  } else if (command_id >= ViewsWindow::ID_TESTS_FIRST &&
             command_id <= ViewsWindow::ID_TESTS_LAST) {
    host_.RunTestCommand(command_id);
  }
}

// An empty optional from a handler means the id is not its own and the next one is tried. A stored
// false means the id was recognised but could not be carried out, and it ends the search. kFind
// without a find bar thus returns false at once, while kReload passes two handlers before the page
// one takes it.
bool ViewsWindowCommands::ExecuteKeyCommand(int command_id) {
  std::optional<bool> handled = ExecuteWindowCommand(command_id);
  // This tests whether there is an answer, not whether the answer is true.
  if (!handled) {
    handled = ExecuteTabCommand(command_id);
  }
  if (!handled) {
    handled = ExecutePageCommand(command_id);
  }
  return handled ? *handled : SelectTabByNumber(command_id);
}

std::optional<bool> ViewsWindowCommands::ExecuteWindowCommand(int command_id) {
  switch (command_id) {
    case commands::kFind:
    case commands::kFindNext:
    case commands::kFindPrevious:
      return CommandDispatch(command_id);
    case commands::kToggleSidebar:
      if (!host_.CanShowSidebar()) {
        return false;
      }
      // On an internal page the key is still consumed, but the sidebar stays as it is.
      if (!host_.IsOnInternalPage()) {
        sidebars_.Toggle();
      }
      return true;
    case commands::kSidebarDevTools:
      if (!host_.CanShowSidebar()) {
        return false;
      }
      sidebars_.ShowDevToolsOfActive();
      return true;
    case commands::kWatchThisPage:
      sidebars_.WatchThisPage();
      return true;
    case commands::kNewPrivateWindow:
      // Without a guest context no window opens. Passing null on would open the same window as
      // kNewWindow, not a private one.
      if (CefRefPtr<CefRequestContext> guest_context =
              PennyloomProfileManager::GetInstance()
                  ->GetGuestRequestContext()) {
        OpenWindowWithControls(guest_context);
      }
      return true;
    case commands::kNewWindow:
      OpenWindowWithControls(nullptr);
      return true;
    case commands::kCloseWindow:
      if (!host_.GetWindow()) {
        return false;
      }
      host_.GetWindow()->Close();
      return true;
    case commands::kToggleFullscreen:
      host_.GetWindow()->SetFullscreen(!host_.GetWindow()->IsFullscreen());
      return true;
    case commands::kFocusLocation:
      host_.FocusAddress(/*with_dropdown=*/true);
      return true;
    default:
      return std::nullopt;
  }
}

std::optional<bool> ViewsWindowCommands::ExecuteTabCommand(int command_id) {
  // Both conditions are needed, since the cases below use the tab manager without checking it
  // again.
  const bool has_tabs = host_.IsTabsEnabled() && host_.GetTabManager();
  switch (command_id) {
    case commands::kNextTab:
    case commands::kPreviousTab:
      if (!has_tabs) {
        return false;
      }
      SelectNeighbourTab(command_id == commands::kNextTab ? 1 : -1);
      return true;
    case commands::kReopenClosedTab:
      if (has_tabs) {
        host_.GetTabManager()->ReopenClosedTab();
        return true;
      }
      return false;
    case commands::kNewTab:
      if (has_tabs) {
        OpenNewTab();
        return true;
      }
      // Without tabs, a new tab becomes a new window, and kCloseTab below likewise closes the
      // window.
      OpenWindowWithControls(nullptr);
      return true;
    case commands::kCloseTab:
      if (has_tabs) {
        const int index = host_.GetTabManager()->GetActiveTabIndex();
        // A negative index means there is no active tab to close; the key still counts as handled.
        if (index >= 0) {
          host_.GetTabManager()->CloseTab(index);
        }
        return true;
      }
      if (host_.GetWindow()) {
        host_.GetWindow()->Close();
      }
      return true;
    default:
      return std::nullopt;
  }
}

// With no active browser, these commands do nothing yet report success, except kStopLoading, which
// returns false.
std::optional<bool> ViewsWindowCommands::ExecutePageCommand(int command_id) {
  CefRefPtr<CefBrowser> browser = host_.GetActiveBrowser();
  switch (command_id) {
    case commands::kReload:
      if (browser) {
        browser->Reload();
      }
      return true;
    case commands::kReloadIgnoringCache:
      if (browser) {
        browser->ReloadIgnoreCache();
      }
      return true;
    case commands::kBack:
      if (browser && browser->CanGoBack()) {
        browser->GoBack();
      }
      return true;
    case commands::kForward:
      if (browser && browser->CanGoForward()) {
        browser->GoForward();
      }
      return true;
    case commands::kTestZoomIn:
    case commands::kTestZoomOut:
    case commands::kTestZoomReset:
      if (browser) {
        browser->GetHost()->Zoom(
            command_id == commands::kTestZoomIn    ? CEF_ZOOM_COMMAND_IN
            : command_id == commands::kTestZoomOut ? CEF_ZOOM_COMMAND_OUT
                                                   : CEF_ZOOM_COMMAND_RESET);
      }
      return true;
    case commands::kShowDevTools:
      if (browser) {
        ShowDevToolsOf(browser);
      }
      return true;
    case commands::kStopLoading:
      // Escape goes on to the page or the field unless a load is stopped.
      if (!browser || !browser->IsLoading()) {
        return false;
      }
      browser->StopLoad();
      return true;
    default:
      return std::nullopt;
  }
}

// Last step of the key chain, so it returns a plain bool: false here means no handler took the id.
bool ViewsWindowCommands::SelectTabByNumber(int command_id) {
  if (!host_.IsTabsEnabled() || !host_.GetTabManager()) {
    return false;
  }
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  if (command_id >= commands::kSelectTab1 &&
      command_id <= commands::kSelectTab8) {
    // Relies on the ids from kSelectTab1 to kSelectTab8 being consecutive: kSelectTab1 + 2 gives
    // index 2, the third tab. A number past the last tab is consumed without effect.
    const int index = command_id - commands::kSelectTab1;
    if (index < tabs->GetTabCount()) {
      tabs->ActivateTab(index);
    }
    return true;
  }
  if (command_id == commands::kSelectLastTab) {
    const int count = tabs->GetTabCount();
    if (count > 0) {
      tabs->ActivateTab(count - 1);
    }
    return true;
  }
  return false;
}

void ViewsWindowCommands::SelectNeighbourTab(int step) {
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  const int count = tabs ? tabs->GetTabCount() : 0;
  // With one tab there is nowhere to go, and with none the modulo below would divide by zero.
  if (count > 1) {
    const int active = tabs->GetActiveTabIndex();
    // Wraps at both ends. With three tabs, stepping back from 0 gives -1 % 3 = -1, then +3 makes
    // 2; stepping on from 2 gives 0. Adding count is needed because % keeps the negative sign.
    tabs->ActivateTab(((active + step) % count + count) % count);
  }
}

// Needs a tab manager, which ExecuteTabCommand has checked before calling.
void ViewsWindowCommands::OpenNewTab() {
  const int index =
      host_.GetTabManager()->CreateTab(views_window_util::kStartPageUrl, -1);
  // A negative index means no tab was created, so the active tab and the focus stay put.
  if (index >= 0) {
    host_.GetTabManager()->ActivateTab(index);
    host_.FocusAddress(/*with_dropdown=*/false);
  }
}

// Returns false when the window has no find bar, which ExecuteKeyCommand passes on as the final
// answer.
bool ViewsWindowCommands::CommandDispatch(int command_id) {
  CEF_REQUIRE_UI_THREAD();
  FindBar* find_bar = host_.GetFindBar().get();
  if (!find_bar) {
    return false;
  }
  switch (command_id) {
    case commands::kFind:
      find_bar->Show();
      return true;
    case commands::kFindNext:
      find_bar->FindAgain(/*forward=*/true);
      return true;
    case commands::kFindPrevious:
      find_bar->FindAgain(/*forward=*/false);
      return true;
    default:
      return false;
  }
}

}  // namespace client
