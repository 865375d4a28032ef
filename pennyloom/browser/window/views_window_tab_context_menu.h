#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_CONTEXT_MENU_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_CONTEXT_MENU_H_

#include "include/cef_menu_model.h"
#include "include/cef_menu_model_delegate.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

namespace client {

// The context menu of a tab in the tab strip page and its commands. The
// window stays the menu's delegate and hands the tab commands over. Owned
// by the window; UI thread.
class ViewsWindowTabContextMenu {
 public:
  // What the menu needs of its window.
  class Host {
   public:
    // Null until the window is created and after it is gone.
    virtual CefRefPtr<CefWindow> GetWindow() const = 0;
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    // The window's own browser view, whose context a moved tab keeps.
    virtual CefRefPtr<CefBrowserView> GetBrowserView() const = 0;
    virtual void SyncTabStripState() = 0;

   protected:
    virtual ~Host() = default;
  };

  // |menu_delegate| gets the menu's commands; it hands them back to
  // ExecuteCommand().
  ViewsWindowTabContextMenu(Host& host, CefMenuModelDelegate* menu_delegate);
  ViewsWindowTabContextMenu(const ViewsWindowTabContextMenu&) = delete;
  ViewsWindowTabContextMenu& operator=(const ViewsWindowTabContextMenu&) =
      delete;

  static bool IsTabCommand(int command_id);

  // Opens the menu of the tab at |tab_index| at the screen point (x, y).
  void Show(int tab_index, int x, int y);
  // Carries out a command of the menu last opened.
  void ExecuteCommand(int command_id);

 private:
  // The tab the menu was opened for, wherever it is now; -1 when gone.
  int TakeMenuTabIndex();
  void OpenNewTabToTheRight(int index);
  void DuplicateTab(int index);
  void MoveTabToNewWindow(int index);
  void CloseOtherTabs(int index);
  void CloseTabsToTheRight(int index);

  Host& host_;
  CefMenuModelDelegate* const menu_delegate_;
  // The tab the open menu belongs to, and its browser, by which a command
  // finds the tab again after the tab list has changed.
  int tab_index_ = -1;
  int browser_id_ = -1;
  CefRefPtr<CefMenuModel> model_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_CONTEXT_MENU_H_
