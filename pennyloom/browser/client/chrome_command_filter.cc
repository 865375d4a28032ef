/*
 * Tests command ids against allow lists that the command table supplies by name, and prunes a
 * context menu model with the answers. The lists are turned into ids inside function-local
 * statics, so later calls only search them. The pruning calls itself on submenus before it decides
 * about their parent entry.
 */
#include "pennyloom/browser/client/chrome_command_filter.h"

#include <set>
#include <span>
#include <vector>

#include "include/cef_id_mappers.h"
#include "pennyloom/browser/commands/command_table.h"

namespace client {

namespace {

std::set<int> ResolveCommandIds(std::span<const char* const> names) {
  std::set<int> ids;
  for (const char* name : names) {
    ids.insert(cef_id_for_command_id_name(name));
  }
  return ids;
}

}  // namespace

bool IsAllowedAppMenuCommandId(int command_id) {
  // Resolved on first use and kept for the life of the process.
  static const std::set<int> ids =
      ResolveCommandIds(commands::AllowedAppMenuCommandNames());
  return ids.count(command_id) > 0;
}

bool IsAllowedContextMenuCommandId(int command_id) {
  // The custom ranges come as (first, last) pairs, both ends included.
  static const std::vector<int> range_bounds = [] {
    std::vector<int> bounds;
    for (const char* name : commands::AllowedContextMenuRangeNames()) {
      bounds.push_back(cef_id_for_command_id_name(name));
    }
    return bounds;
  }();
  // Stepping by two while i + 1 is in bounds skips an unpaired last entry. With bounds 100, 199,
  // 300, 399, id 300 fails the first pair and matches the second.
  for (size_t i = 0; i + 1 < range_bounds.size(); i += 2) {
    if (command_id >= range_bounds[i] && command_id <= range_bounds[i + 1]) {
      return true;
    }
  }
  static const std::set<int> ids =
      ResolveCommandIds(commands::AllowedContextMenuCommandNames());
  return ids.count(command_id) > 0;
}

bool IsAllowedPageActionIcon(cef_chrome_page_action_icon_type_t icon_type) {
  return icon_type == CEF_CPAIT_FIND || icon_type == CEF_CPAIT_ZOOM;
}

void FilterContextMenuModel(CefRefPtr<CefMenuModel> model) {
  // Walking from the last index down keeps the indices still to visit valid after a removal. In
  // the list allowed, separator, refused, the last entry goes first, so the separator is then the
  // last one and goes too.
  for (int i = static_cast<int>(model->GetCount()) - 1; i >= 0; --i) {
    const size_t index = static_cast<size_t>(i);
    if (index >= model->GetCount()) {
      continue;
    }
    const cef_menu_item_type_t type = model->GetTypeAt(index);
    if (type == MENUITEMTYPE_SUBMENU) {
      CefRefPtr<CefMenuModel> submenu = model->GetSubMenuAt(index);
      if (submenu) {
        FilterContextMenuModel(submenu);
      }
      // The submenu was pruned just above, so a count of zero means that none of its entries
      // survived.
      if (!submenu || submenu->GetCount() == 0) {
        model->RemoveAt(index);
      }
    } else if (type == MENUITEMTYPE_SEPARATOR) {
      const size_t count = model->GetCount();
      if (index == 0 || index == count - 1 ||
          (index + 1 < count &&
           model->GetTypeAt(index + 1) == MENUITEMTYPE_SEPARATOR)) {
        model->RemoveAt(index);
      }
    } else if (!IsAllowedContextMenuCommandId(model->GetCommandIdAt(index))) {
      model->RemoveAt(index);
    }
  }
}

}  // namespace client
