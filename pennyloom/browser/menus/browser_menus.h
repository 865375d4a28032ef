// The product's menus over the menu bar that the menu definition builds:
// the File menu, the application menu's Settings item, and the History,
// Watching and Tabs menus.

#ifndef PENNYLOOM_BROWSER_MENUS_BROWSER_MENUS_H_
#define PENNYLOOM_BROWSER_MENUS_BROWSER_MENUS_H_

#include <string>

#include "platform/menu.h"

namespace client::menus {

// Rebuilds the File menu, retitles the application menu's Settings item and
// inserts the History, Watching and Tabs menus into the shared
// application's main menu. The application's delegate becomes the target of
// every item and the delegate of every menu built here. Steps whose menu the
// definition lacks are skipped.
void AddBrowserMenus();

// Creates a main-menu item titled |title| with |tag| and an empty submenu of
// the same title, inserted into the main menu at |index| (clamped to the
// menu's end).
platform::MenuItem* CreateAndInsertMenu(const std::string& title,
                                        long tag,
                                        int index);

// The first item of |menu| whose action is |action|, or null.
platform::MenuItem* GetMenuItemWithAction(platform::Menu* menu,
                                          const std::string& action);

// |title| shortened to |max_length| characters: a longer one keeps its first
// |max_length| - 3 and ends in "...". Characters are counted in UTF-16
// units, as the native menus count them, and the cut never splits a
// character or a combining sequence (it moves back to the sequence's start).
std::string ShortenMenuTitle(const std::string& title, size_t max_length);

// A name from a file or a page (a profile's, a visit's or a tab's title, a
// watched item's) as a menu item shows it: as TextForTitle makes it,
// without control characters, which the menu would take for its own (a tab
// starts a key's text), and without the direction controls that would turn
// the name or the text around it ("\u202Eevil" shows as "live"), then
// shortened as ShortenMenuTitle. Every menu item naming such a name takes
// it from here.
std::string MenuTitleForName(const std::string& name, size_t max_length);

}  // namespace client::menus

#endif  // PENNYLOOM_BROWSER_MENUS_BROWSER_MENUS_H_
