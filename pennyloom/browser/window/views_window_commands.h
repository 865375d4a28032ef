#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_COMMANDS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_COMMANDS_H_

#include <optional>

#include "include/cef_menu_model.h"
#include "include/cef_menu_model_delegate.h"
#include "include/views/cef_menu_button.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/find_bar.h"

namespace client {

class ViewsWindowSidebars;
class ViewsWindowTabContextMenu;

// The window's commands: the menu button's menu (Tests and Exit) and the
// commands of the command table that the window's keys reach. The window
// stays the menu's delegate and hands the commands over. Owned by the
// window; UI thread.
class ViewsWindowCommands {
 public:
  // What the commands need of their window besides the sidebars and the
  // tab context menu.
  class Host {
   public:
    // Null until the window is created and after it is gone.
    virtual CefRefPtr<CefWindow> GetWindow() const = 0;
    // Only a window with controls or overlay controls has the menu button;
    // overlay controls open the menu beside it, bottom controls above it.
    virtual bool HasControls() const = 0;
    virtual bool HasOverlayControls() const = 0;
    virtual bool HasBottomControls() const = 0;
    virtual bool IsTabsEnabled() const = 0;
    // Null in a window without tabs.
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    virtual CefRefPtr<CefBrowser> GetActiveBrowser() = 0;
    // Null in windows without one.
    virtual CefRefPtr<FindBar> GetFindBar() const = 0;
    virtual bool CanShowSidebar() const = 0;
    // Internal pages show no sidebar.
    virtual bool IsOnInternalPage() = 0;
    virtual void FocusAddress(bool with_dropdown) = 0;

    // The Tests and Exit of the menu are the window owner's.
    virtual void RunTestCommand(int command_id) = 0;
    virtual void RequestExit() = 0;

   protected:
    virtual ~Host() = default;
  };

  // |menu_delegate| gets the menu's commands; it hands them back to
  // ExecuteCommand().
  ViewsWindowCommands(Host& host,
                      CefMenuModelDelegate* menu_delegate,
                      ViewsWindowSidebars& sidebars,
                      ViewsWindowTabContextMenu& tab_context_menu);
  ViewsWindowCommands(const ViewsWindowCommands&) = delete;
  ViewsWindowCommands& operator=(const ViewsWindowCommands&) = delete;

  // The menu button's menu: a Tests submenu and Exit.
  void CreateMenuModel();
  void OnMenuButtonPressed(CefRefPtr<CefMenuButton> menu_button,
                           const CefPoint& screen_point);
  // A menu command: the tab context menu's, the Tests and Exit.
  void ExecuteCommand(int command_id);
  // Carries out a command reached by one of the window's keys (see the
  // command table); true when handled.
  bool ExecuteKeyCommand(int command_id);
  // A find command; true when the window took it.
  bool CommandDispatch(int command_id);
  // Activates the tab |step| places to the right (wrapping); with fewer
  // than two tabs nothing changes.
  void SelectNeighbourTab(int step);

  // The window is gone; the menu, which names it as delegate, goes too.
  void OnWindowDestroyed() { menu_button_model_ = nullptr; }

 private:
  // Each answers whether it handled the command, or nothing when the
  // command is not of its kind.
  std::optional<bool> ExecuteWindowCommand(int command_id);
  std::optional<bool> ExecuteTabCommand(int command_id);
  std::optional<bool> ExecutePageCommand(int command_id);
  bool SelectTabByNumber(int command_id);
  void OpenNewTab();

  Host& host_;
  CefMenuModelDelegate* const menu_delegate_;
  ViewsWindowSidebars& sidebars_;
  ViewsWindowTabContextMenu& tab_context_menu_;
  CefRefPtr<CefMenuModel> menu_button_model_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_COMMANDS_H_
