/*
 * Builds and opens the context menu of one tab and carries out the command picked from it. Show()
 * notes the tab's index and browser id; ExecuteCommand() later uses them up through
 * TakeMenuTabIndex(), since the tab list can change while the menu is open. The command then goes
 * straight to the tab manager or to a helper that works on the index just found. A command whose
 * tab still exists ends with a sync of the tab strip.
 */
#include "pennyloom/browser/window/views_window_tab_context_menu.h"

#include <memory>
#include <string>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client {

ViewsWindowTabContextMenu::ViewsWindowTabContextMenu(
    Host& host,
    CefMenuModelDelegate* menu_delegate)
    : host_(host), menu_delegate_(menu_delegate) {}

// static
bool ViewsWindowTabContextMenu::IsTabCommand(int command_id) {
  // Tab commands are recognized by range, both ends included, so the id of a tab command has to
  // lie between these two.
  return command_id >= ViewsWindow::ID_TAB_NEW_TO_RIGHT &&
         command_id <= ViewsWindow::ID_TAB_CLOSE_TO_RIGHT;
}

void ViewsWindowTabContextMenu::Show(int tab_index, int x, int y) {
  CEF_REQUIRE_UI_THREAD();
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  CefWindow* window = host_.GetWindow().get();
  if (!tabs || !window) {
    return;
  }
  tab_index_ = tab_index;
  const TabState* state = tabs->GetTabState(tab_index);
  if (!state) {
    // Drops the browser id left by an earlier menu, which would otherwise be paired with the index
    // just stored.
    browser_id_ = -1;
    return;
  }
  browser_id_ = state->browser_id;

  // The window is the menu's delegate: its ExecuteCommand hands the tab
  // commands back here.
  model_ = CefMenuModel::CreateMenuModel(menu_delegate_);
  // The member holds the model after this method returns, until the next Show() replaces it.
  CefRefPtr<CefMenuModel> menu = model_;
  menu->AddItem(ViewsWindow::ID_TAB_NEW_TO_RIGHT, "New Tab to the Right");
  menu->AddSeparator();
  menu->AddItem(ViewsWindow::ID_TAB_RELOAD, "Reload");
  menu->AddItem(ViewsWindow::ID_TAB_DUPLICATE, "Duplicate");
  // One of the two ids is offered, and the id itself carries the wanted state: ExecuteCommand()
  // derives the flag from it without reading the tab's state again.
  if (state->is_pinned) {
    menu->AddItem(ViewsWindow::ID_TAB_UNPIN, "Unpin");
  } else {
    menu->AddItem(ViewsWindow::ID_TAB_PIN, "Pin");
  }
  if (state->is_muted) {
    menu->AddItem(ViewsWindow::ID_TAB_UNMUTE, "Unmute Site");
  } else {
    menu->AddItem(ViewsWindow::ID_TAB_MUTE, "Mute Site");
  }
  menu->AddSeparator();
  menu->AddItem(ViewsWindow::ID_TAB_MOVE_TO_NEW_WINDOW,
                "Move Tab to New Window");
  menu->AddSeparator();
  menu->AddItem(ViewsWindow::ID_TAB_CLOSE, "Close");
  menu->AddItem(ViewsWindow::ID_TAB_CLOSE_OTHERS, "Close Other Tabs");
  menu->AddItem(ViewsWindow::ID_TAB_CLOSE_TO_RIGHT, "Close Tabs to the Right");
  views_style::ApplyTo(menu);

  window->ShowMenu(menu, CefPoint(x, y), CEF_MENU_ANCHOR_TOPLEFT);
  LOG(INFO) << "ViewsWindow: Showing tab context menu for tab " << tab_index
            << " at (" << x << ", " << y << ")";
}

// Finds the tab by its browser, as its index may have shifted. Opened for tab 3 with browser 17,
// the menu yields 2 once tab 0 has closed, because browser 17 is now found there.
int ViewsWindowTabContextMenu::TakeMenuTabIndex() {
  const int menu_index = tab_index_;
  const int menu_browser_id = browser_id_;
  // Cleared before the first return, so one Show() serves one command; a second command without a
  // new menu gets -1.
  tab_index_ = -1;
  browser_id_ = -1;
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  if (!tabs || menu_index < 0) {
    return -1;
  }
  // Without a browser id the stored index is the only trace of the tab and is used as it is.
  const int index = menu_browser_id != -1
                        ? tabs->FindTabIndexByBrowserId(menu_browser_id)
                        : menu_index;
  // An index the tab manager has no state for, such as that of a closed tab, becomes -1.
  return tabs->GetTabState(index) ? index : -1;
}

void ViewsWindowTabContextMenu::ExecuteCommand(int command_id) {
  // The command acts on the tab the menu was opened for, wherever it is now;
  // nothing when it has gone.
  const int index = TakeMenuTabIndex();
  if (index < 0) {
    return;
  }
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  switch (command_id) {
    case ViewsWindow::ID_TAB_NEW_TO_RIGHT:
      OpenNewTabToTheRight(index);
      break;
    case ViewsWindow::ID_TAB_RELOAD:
      tabs->ReloadTab(index);
      break;
    case ViewsWindow::ID_TAB_DUPLICATE:
      DuplicateTab(index);
      break;
    case ViewsWindow::ID_TAB_PIN:
    case ViewsWindow::ID_TAB_UNPIN:
      tabs->PinTab(index, command_id == ViewsWindow::ID_TAB_PIN);
      break;
    case ViewsWindow::ID_TAB_MUTE:
    case ViewsWindow::ID_TAB_UNMUTE:
      tabs->MuteTab(index, command_id == ViewsWindow::ID_TAB_MUTE);
      break;
    case ViewsWindow::ID_TAB_MOVE_TO_NEW_WINDOW:
      MoveTabToNewWindow(index);
      break;
    case ViewsWindow::ID_TAB_CLOSE:
      tabs->CloseTab(index);
      break;
    case ViewsWindow::ID_TAB_CLOSE_OTHERS:
      CloseOtherTabs(index);
      break;
    case ViewsWindow::ID_TAB_CLOSE_TO_RIGHT:
      CloseTabsToTheRight(index);
      break;
    default:
      break;
  }
  // Also reached for an id no case handles; a tab that has gone returned earlier, without a sync.
  host_.SyncTabStripState();
}

void ViewsWindowTabContextMenu::OpenNewTabToTheRight(int index) {
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  const int new_index =
      tabs->CreateTab(views_window_util::kStartPageUrl, index + 1);
  // A negative index means no tab was made, and the active tab then stays as it is.
  if (new_index >= 0) {
    tabs->ActivateTab(new_index);
  }
}

void ViewsWindowTabContextMenu::DuplicateTab(int index) {
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  if (const TabState* state = tabs->GetTabState(index)) {
    // Copied before CreateTab(), which changes the tab list that the state belongs to.
    const std::string url = state->url;
    const int new_index = tabs->CreateTab(url, index + 1);
    if (new_index >= 0) {
      tabs->ActivateTab(new_index);
    }
  }
}

// The page is opened anew rather than carried over: the new window gets the address and a request
// context, then the tab here closes. A tab without an address stays where it is.
void ViewsWindowTabContextMenu::MoveTabToNewWindow(int index) {
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  const TabState* state = tabs->GetTabState(index);
  if (!state || state->url.empty()) {
    return;
  }
  const std::string url = state->url;
  auto config = std::make_unique<RootWindowConfig>();
  config->url = url;
  config->with_controls = true;
  config->with_osr = false;
  if (CefRefPtr<CefBrowserView> browser_view = host_.GetBrowserView()) {
    if (CefRefPtr<CefBrowser> browser = browser_view->GetBrowser()) {
      config->request_context = browser->GetHost()->GetRequestContext();
    }
  }
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
  // Comes after the new window has been requested, because closing a window's last tab closes that
  // window too.
  tabs->CloseTab(index);
}

void ViewsWindowTabContextMenu::CloseOtherTabs(int index) {
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  const int count = tabs->GetTabCount();
  // Runs from the end, so each closing shifts only tabs already dealt with and the index stays
  // right for the comparison. With 5 tabs and index 2 it closes 4, 3, 1 and 0.
  for (int j = count - 1; j >= 0; --j) {
    if (j != index) {
      tabs->CloseTab(j);
    }
  }
}

void ViewsWindowTabContextMenu::CloseTabsToTheRight(int index) {
  PennyloomTabManager* tabs = host_.GetTabManager().get();
  const int count = tabs->GetTabCount();
  // From the end for the same reason: 5 tabs and index 2 close 4, then 3. For the last tab the
  // loop doesn't run.
  for (int j = count - 1; j > index; --j) {
    tabs->CloseTab(j);
  }
}

}  // namespace client
