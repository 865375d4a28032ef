/*
 * Completes the menu bar that the application's definition provides: it refills the File menu,
 * replaces the settings item, inserts the History, Watching and Tabs menus after View, and
 * connects menus to the application's delegate. The contents come from constant tables of rows,
 * which AddRows turns into items that send their actions to one shared target. Existing menus are
 * found by position (application menu 0, File 1) or by tag (View, Profiles), so the definition
 * must keep those. AddBrowserMenus does not look for menus it added before, so it must run once
 * per menu bar. The title functions at the end are independent of this and fit text to a length
 * limit.
 */
#include "pennyloom/browser/menus/browser_menus.h"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/commands/menu_bar_commands.h"
#include "platform/application.h"
#include "shared/common/string_util.h"

namespace client::menus {

namespace {

using commands::CommandId;

// The item with key "," in the application menu is the settings item.
constexpr char kSettingsKey[] = ",";
// Used when no item has the View tag; the three new menus then go to indexes 5, 6 and 7.
constexpr int kDefaultViewMenuIndex = 4;

// A row of a menu built here: a command, or a separator (kNoCommand).
struct MenuRow {
  CommandId command;
  long tag = 0;
  bool hidden = false;
};

constexpr MenuRow kSeparator = {commands::kNoCommand};

// The menu starts in its signed-out form: the rows for signing in and creating an account show,
// and the one for signing out is hidden. These three have tags; the other rows get 0.
constexpr MenuRow kFileMenu[] = {
    {commands::kNewTab},
    {commands::kNewWindow},
    {commands::kNewPrivateWindow},
    kSeparator,
    {commands::kCloseWindow},
    {commands::kCloseTab},
    kSeparator,
    {commands::kReopenClosedTab},
    kSeparator,
    {commands::kPrint},
    kSeparator,
    {commands::kMenuSignIn, commands::kMenuTagSignIn},
    {commands::kCreateAccount, commands::kMenuTagCreateAccount},
    {commands::kSignOut, commands::kMenuTagSignOut, /*hidden=*/true},
};

constexpr MenuRow kHistoryMenu[] = {
    {commands::kBack},
    {commands::kForward},
    {commands::kHome},
    kSeparator,
    {commands::kReopenClosedTab},
    kSeparator,
    {commands::kShowAllHistory},
    kSeparator,
    {commands::kClearHistory},
};

constexpr MenuRow kWatchingMenu[] = {
    {commands::kWatchThisPage},
    {commands::kManageWatching},
};

constexpr MenuRow kTabsMenu[] = {
    {commands::kNextTab},
    {commands::kPreviousTab},
    kSeparator,
    {commands::kPinTab},
    {commands::kDuplicateTab},
    {commands::kMuteTab},
    kSeparator,
    {commands::kCloseOtherTabs},
    {commands::kCloseTabsToRight},
};

// |target| may be null, when the application's delegate is no MenuTarget. A command for which
// AddMenuBarItem gives no item is left out, but the separators around it stay.
void AddRows(platform::Menu* menu,
             std::span<const MenuRow> rows,
             platform::MenuTarget* target) {
  for (const MenuRow& row : rows) {
    if (row.command == commands::kNoCommand) {
      menu->AddSeparator();
      continue;
    }
    platform::MenuItem* item = commands::AddMenuBarItem(menu, row.command);
    if (!item) {
      continue;
    }
    // Tags mean something only where a row gives one.
    item->set_tag(row.tag);
    item->SetHidden(row.hidden);
    item->set_target(target);
  }
}

platform::Menu* MainMenu() {
  platform::Application* app = platform::Application::Shared();
  return app ? app->main_menu() : nullptr;
}

void RebuildFileMenu(platform::Menu* main_menu,
                     platform::MenuTarget* target,
                     platform::MenuDelegate* delegate) {
  // File is taken to be the second menu, right after the application menu, so the bar needs at
  // least two items. Whatever the definition put in it is discarded.
  if (main_menu->NumberOfItems() <= 1) {
    return;
  }
  platform::MenuItem* file_item = main_menu->ItemAtIndex(1);
  platform::Menu* file_menu = file_item->submenu();
  if (!file_menu) {
    return;
  }
  file_menu->set_delegate(delegate);
  file_item->set_tag(commands::kMenuTagFile);
  file_menu->RemoveAllItems();
  AddRows(file_menu, kFileMenu, target);
}

void RetitleSettingsItem(platform::Menu* main_menu,
                         platform::MenuTarget* target) {
  platform::MenuItem* app_item = main_menu->ItemAtIndex(0);
  platform::Menu* app_menu = app_item ? app_item->submenu() : nullptr;
  if (!app_menu) {
    return;
  }
  // Replaces the first item that has the settings key and then stops. Key, modifiers and tag are
  // copied before the old item is removed, because |item| must not be used after that.
  // FindCommand's result is used directly, so kOpenSettings has to stay in the command table.
  for (int i = 0; i < app_menu->NumberOfItems(); ++i) {
    platform::MenuItem* item = app_menu->ItemAtIndex(i);
    if (item->is_separator() || item->key_equivalent() != kSettingsKey) {
      continue;
    }
    // The key and its modifiers stay as the definition has them.
    auto settings = std::make_unique<platform::MenuItem>(
        commands::LabelOf(commands::kOpenSettings),
        std::string(
            commands::FindCommand(commands::kOpenSettings)->menu_action),
        item->key_equivalent());
    settings->SetKeyEquivalentModifierMask(item->key_modifiers());
    settings->set_tag(item->tag());
    settings->set_target(target);
    app_menu->RemoveItemAtIndex(i);
    app_menu->InsertItem(std::move(settings), i);
    return;
  }
}

void InsertMenu(const std::string& title,
                long tag,
                int index,
                std::span<const MenuRow> rows,
                platform::MenuTarget* target,
                platform::MenuDelegate* delegate) {
  platform::MenuItem* item = CreateAndInsertMenu(title, tag, index);
  if (!item) {
    return;
  }
  // CreateAndInsertMenu gives each item it returns a submenu, so there is no null test here.
  item->submenu()->set_delegate(delegate);
  AddRows(item->submenu(), rows, target);
}

}  // namespace

void AddBrowserMenus() {
  platform::Menu* main_menu = MainMenu();
  if (!main_menu) {
    return;
  }
  // Shared() can't be null here, since MainMenu found a menu through it.
  platform::ApplicationDelegate* app_delegate =
      platform::Application::Shared()->delegate();
  // The one delegate object may implement both interfaces. Each cast gives null when it does not,
  // or when there is no delegate.
  auto* target = dynamic_cast<platform::MenuTarget*>(app_delegate);
  auto* delegate = dynamic_cast<platform::MenuDelegate*>(app_delegate);

  RebuildFileMenu(main_menu, target, delegate);
  if (main_menu->NumberOfItems() >= 1) {
    RetitleSettingsItem(main_menu, target);
  }

  // The index is read once, before anything is inserted, and the menus are added from left to
  // right. With View at 4, History gets 5, Watching 6 and Tabs 7, and the menu that was at 5 ends
  // up at 8.
  int view_index = kDefaultViewMenuIndex;
  if (platform::MenuItem* view_item =
          main_menu->ItemWithTag(commands::kMenuTagView)) {
    view_index = main_menu->IndexOfItem(view_item);
  }
  InsertMenu("History", commands::kMenuTagHistory, view_index + 1, kHistoryMenu,
             target, delegate);
  InsertMenu("Watching", commands::kMenuTagWatching, view_index + 2,
             kWatchingMenu, target, delegate);
  InsertMenu("Tabs", commands::kMenuTagTabs, view_index + 3, kTabsMenu, target,
             delegate);

  // The definition's Profiles menu lists the profiles when it opens.
  if (platform::MenuItem* profiles =
          main_menu->ItemWithTag(commands::kMenuTagProfiles)) {
    // Found by tag, as the three inserts may have moved it.
    if (profiles->submenu()) {
      profiles->submenu()->set_delegate(delegate);
    }
  }
}

// The menu bar takes ownership; the returned pointer is for filling the new, still empty submenu.
// Null when there is no menu bar.
platform::MenuItem* CreateAndInsertMenu(const std::string& title,
                                        long tag,
                                        int index) {
  platform::Menu* main_menu = MainMenu();
  if (!main_menu) {
    return nullptr;
  }
  auto item =
      std::make_unique<platform::MenuItem>(title, std::string(), std::string());
  item->set_tag(tag);
  item->SetSubmenu(std::make_unique<platform::Menu>(title));
  return main_menu->InsertItem(std::move(item), index);
}

platform::MenuItem* GetMenuItemWithAction(platform::Menu* menu,
                                          const std::string& action) {
  if (!menu) {
    return nullptr;
  }
  return menu->ItemAtIndex(menu->IndexOfItemWithAction(action));
}

// |max_length| counts UTF-16 units and includes the three dots. "Watched items" has 13; with a
// limit of 10 the cut is at 7 and the result is "Watched...".
std::string ShortenMenuTitle(const std::string& title, size_t max_length) {
  constexpr char kEllipsis[] = "...";
  constexpr size_t kEllipsisLength = 3;
  // Broken UTF-8 counts as U+FFFD, as it would show.
  constexpr UChar32 kReplacement = 0xFFFD;
  UErrorCode status = U_ZERO_ERROR;
  int32_t utf16_length = 0;
  // With no buffer this call just measures. It leaves a buffer overflow error in |status|, which
  // is expected; the status must be reset before the next call, as ICU functions do nothing when
  // given a failed one.
  u_strFromUTF8WithSub(nullptr, 0, &utf16_length, title.data(),
                       static_cast<int32_t>(title.size()), kReplacement,
                       nullptr, &status);
  // A title that fits comes back byte for byte, broken UTF-8 included. A limit below 3 has no room
  // for the dots, so the title is then returned whole, over the limit.
  if (static_cast<size_t>(utf16_length) <= max_length ||
      max_length < kEllipsisLength) {
    return title;
  }
  std::vector<UChar> text(utf16_length);
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), utf16_length, nullptr, title.data(),
                       static_cast<int32_t>(title.size()), kReplacement,
                       nullptr, &status);
  // The buffer has no room for a terminating zero. ICU reports that as a warning, which U_FAILURE
  // does not count.
  if (U_FAILURE(status)) {
    return title;
  }
  // Keep whole user-perceived characters only.
  int32_t cut = static_cast<int32_t>(max_length - kEllipsisLength);
  status = U_ZERO_ERROR;
  UBreakIterator* characters =
      ubrk_open(UBRK_CHARACTER, "", text.data(), utf16_length, &status);
  // If the iterator can't be opened, the plain cut is used. When the first character alone is
  // longer than the cut, nothing of the title is kept: one of 11 units with a limit of 8 has its
  // cut moved from 5 to 0, leaving just the dots.
  if (U_SUCCESS(status)) {
    // The last boundary at or before the cut (asked from one past it: an
    // offset inside a surrogate pair would count as the pair's start).
    cut = std::max(0, ubrk_preceding(characters, cut + 1));
    ubrk_close(characters);
  }
  // A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units), and
  // one more is for the terminating zero: a cut of 7 reserves 22 bytes.
  std::string shortened(static_cast<size_t>(cut) * 3 + 1, '\0');
  int32_t written = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(shortened.data(), static_cast<int32_t>(shortened.size()),
              &written, text.data(), cut, &status);
  // Drops the unused bytes. If the conversion fails, as it does for half a surrogate pair, the
  // result is the dots alone.
  shortened.resize(U_SUCCESS(status) ? written : 0);
  return shortened + kEllipsis;
}

// The limit applies to what TextForTitle returns, not to the raw name.
std::string MenuTitleForName(const std::string& name, size_t max_length) {
  return ShortenMenuTitle(TextForTitle(name), max_length);
}

}  // namespace client::menus
