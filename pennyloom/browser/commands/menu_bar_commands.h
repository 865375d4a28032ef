// The menu bar's items as the command table gives them: the menu
// definition names commands, and their titles, actions, tags and keys come
// from the table.

#ifndef PENNYLOOM_BROWSER_COMMANDS_MENU_BAR_COMMANDS_H_
#define PENNYLOOM_BROWSER_COMMANDS_MENU_BAR_COMMANDS_H_

#include <string>

#include "pennyloom/browser/commands/command_table.h"
#include "platform/menu.h"

namespace client::commands {

// The menu definition's lookup of command names (platform::MenuCommandLookup).
bool LookUpMenuCommand(const std::string& name, platform::MenuCommand* command);

// The text of a key as menu key equivalents write it ("s", "[", "F5");
// empty for a key that has none.
std::string KeyEquivalentText(int key_code);

// Adds the command |id| to |menu| as the table gives it, with its own menu
// key; its target is left to the caller.
platform::MenuItem* AddMenuBarItem(platform::Menu* menu, CommandId id);

}  // namespace client::commands

#endif  // PENNYLOOM_BROWSER_COMMANDS_MENU_BAR_COMMANDS_H_
