#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_COMMANDS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_COMMANDS_H_

#include <optional>

#include "include/cef_menu_model.h"
#include "include/views/cef_menu_button.h"

namespace client {

class ViewsWindow;

// The window's commands: the menu button's menu (Tests and Exit) and the
// commands of the command table that the window's keys reach. The window
// stays the menu's delegate and hands the commands over. Owned by the
// window; UI thread.
class ViewsWindowCommands {
 public:
  explicit ViewsWindowCommands(ViewsWindow& owner);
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

  ViewsWindow& owner_;
  CefRefPtr<CefMenuModel> menu_button_model_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_COMMANDS_H_
