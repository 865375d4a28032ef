// Which of Chrome's commands, menu items, icons and buttons a window's own
// browser in the Chrome style keeps when its commands are filtered.

#ifndef PENNYLOOM_BROWSER_CLIENT_CHROME_COMMAND_FILTER_H_
#define PENNYLOOM_BROWSER_CLIENT_CHROME_COMMAND_FILTER_H_

#include "include/cef_command_handler.h"
#include "include/cef_menu_model.h"
#include "include/internal/cef_types.h"

namespace client {

// Chrome's ids are resolved by name on first use and kept for the life of
// the process (names: commands/command_table).
bool IsAllowedAppMenuCommandId(int command_id);
bool IsAllowedContextMenuCommandId(int command_id);
bool IsAllowedPageActionIcon(cef_chrome_page_action_icon_type_t icon_type);

// Leaves only allowed commands, without leading, trailing or doubled
// separators and without submenus that end up empty.
void FilterContextMenuModel(CefRefPtr<CefMenuModel> model);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CHROME_COMMAND_FILTER_H_
