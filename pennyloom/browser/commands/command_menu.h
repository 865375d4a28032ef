// Adds the command table's commands to CEF menu models, with their labels
// and the keys menus show beside them.

#ifndef PENNYLOOM_BROWSER_COMMANDS_COMMAND_MENU_H_
#define PENNYLOOM_BROWSER_COMMANDS_COMMAND_MENU_H_

#include "include/cef_menu_model.h"
#include "pennyloom/browser/commands/command_table.h"

namespace client::commands {

void AddCommandItem(CefRefPtr<CefMenuModel> model, CommandId id);
void AddCommandCheckItem(CefRefPtr<CefMenuModel> model, CommandId id);
void AddCommandRadioItem(CefRefPtr<CefMenuModel> model,
                         CommandId id,
                         int group_id);
CefRefPtr<CefMenuModel> AddCommandSubMenu(CefRefPtr<CefMenuModel> model,
                                          CommandId id);

}  // namespace client::commands

#endif  // PENNYLOOM_BROWSER_COMMANDS_COMMAND_MENU_H_
