// The menus that change with the active window and the local data, filled
// each time they open.

#include <memory>
#include <string>
#include <vector>

#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/menus/browser_menus.h"
#include "pennyloom/browser/menus/client_app_menu_delegate.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

namespace {

constexpr int kRecentVisitCount = 10;
// The limit includes the dots: a title longer than 60 keeps at most 57 units and ends in "...".
constexpr size_t kVisitTitleLength = 60;
constexpr long kFirstVisitTag = 420;
// Applies to each of the two lists separately. It also keeps their tags apart: searches use 510 to
// 529 and products 530 to 549, so a larger count needs a new kFirstProductTag.
constexpr size_t kWatchedItemCount = 20;
constexpr size_t kWatchedTitleLength = 40;
constexpr long kFirstSearchTag = 510;
constexpr long kFirstProductTag = 530;
// Tabs past the thirtieth get no row, though they still count when the Close items are enabled or
// greyed.
constexpr int kTabItemCount = 30;
constexpr size_t kTabTitleLength = 50;
// Nine, because the key is the tab's number written out and a tenth would be the two characters
// "10".
constexpr int kTabItemsWithKeys = 9;
constexpr long kFirstProfileTag = 610;
constexpr size_t kProfileNameLength = 50;
// Added in front of the shortened title, so a watched row can be two characters longer than
// kWatchedTitleLength.
constexpr char kIndent[] = "  ";

// These strings must equal the selectors in kActions character for character. They serve both to
// find items already in a menu and to make new ones; a row with a mistyped action would be greyed
// and its click not handled.
constexpr char kToggleSidebarAction[] = "menuViewToggleSidebar:";
constexpr char kHistoryItemAction[] = "menuHistoryItemClicked:";
constexpr char kShowAllHistoryAction[] = "menuHistoryShowAll:";
constexpr char kClearHistoryAction[] = "menuHistoryClear:";
constexpr char kWatchingAddAction[] = "menuWatchingAdd:";
constexpr char kWatchingShowAllAction[] = "menuWatchingShowAll:";
constexpr char kSearchItemAction[] = "menuWatchingSearchItemClicked:";
constexpr char kProductItemAction[] = "menuWatchingProductItemClicked:";
constexpr char kTabItemAction[] = "menuTabsTabItemClicked:";
constexpr char kPinAction[] = "menuTabsPin:";
constexpr char kMuteAction[] = "menuTabsMute:";
constexpr char kCloseOtherAction[] = "menuTabsCloseOther:";
constexpr char kCloseRightAction[] = "menuTabsCloseRight:";
constexpr char kProfileItemAction[] = "menuProfileItemClicked:";

// The caller owns the result until it hands it to a menu. An item without an action gets no
// target, whatever |target| is.
std::unique_ptr<platform::MenuItem> NewItem(const std::string& title,
                                            const std::string& action,
                                            long tag,
                                            platform::MenuTarget* target) {
  auto item = std::make_unique<platform::MenuItem>(title, action, "");
  item->set_tag(tag);
  if (!action.empty()) {
    item->set_target(target);
  }
  return item;
}

// A header or placeholder line: no action, never enabled.
void AddDisabledLine(platform::Menu* menu, const std::string& title) {
  platform::MenuItem* item = menu->AddItem(NewItem(title, "", 0, nullptr));
  item->SetEnabled(false);
}

// The index of the last item of |menu| whose action is |action|, or -1.
int LastIndexOfAction(platform::Menu* menu, const std::string& action) {
  // The scan goes on after a match, so a later item with the same action replaces the earlier
  // index.
  int found = -1;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    if (!menu->ItemAtIndex(i)->is_separator() &&
        menu->ItemAtIndex(i)->action() == action) {
      found = i;
    }
  }
  return found;
}

void AddWatchedSearches(platform::Menu* menu,
                        const std::vector<WatchedSearchItem>& searches,
                        platform::MenuTarget* target) {
  AddDisabledLine(menu, "Watched Searches");
  if (searches.empty()) {
    AddDisabledLine(menu, "  No watched searches");
    return;
  }
  for (size_t i = 0; i < searches.size() && i < kWatchedItemCount; ++i) {
    const WatchedSearchItem& search = searches[i];
    // A search without a name is listed by its include text.
    const std::string& name =
        search.name.empty() ? search.include : search.name;
    platform::MenuItem* item = menu->AddItem(NewItem(
        kIndent + menus::MenuTitleForName(name, kWatchedTitleLength),
        kSearchItemAction, kFirstSearchTag + static_cast<long>(i), target));
    // The click handler gets the full include text from here, since the title may be a name, and
    // is indented and perhaps cut.
    item->set_represented_object(search.include);
  }
}

void AddWatchedProducts(platform::Menu* menu,
                        const std::vector<WatchedProductItem>& products,
                        platform::MenuTarget* target) {
  AddDisabledLine(menu, "Watched Products");
  if (products.empty()) {
    AddDisabledLine(menu, "  No watched products");
    return;
  }
  for (size_t i = 0; i < products.size() && i < kWatchedItemCount; ++i) {
    const WatchedProductItem& product = products[i];
    platform::MenuItem* item = menu->AddItem(NewItem(
        kIndent + menus::MenuTitleForName(product.title, kWatchedTitleLength),
        kProductItemAction, kFirstProductTag + static_cast<long>(i), target));
    // The path identifies the product; the title is for display and two products may share it.
    item->set_represented_object(product.path);
  }
}

}  // namespace

void ClientAppMenuDelegate::UpdateFileMenuAuthState(platform::Menu* menu) {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  // No Views window counts as signed out, so Sign In and Create Account show and Sign Out is
  // hidden. Both states are written at each opening, because the previous one may have been for
  // another window.
  const bool signed_in = window && window->IsSignedIn();
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    platform::MenuItem* item = menu->ItemAtIndex(i);
    if (item->tag() == commands::kMenuTagSignIn ||
        item->tag() == commands::kMenuTagCreateAccount) {
      item->SetHidden(signed_in);
    } else if (item->tag() == commands::kMenuTagSignOut) {
      item->SetHidden(!signed_in);
    }
  }
}

void ClientAppMenuDelegate::UpdateViewMenuState(platform::Menu* menu) {
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  const bool visible = window && window->IsSidebarPanelVisible();
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    platform::MenuItem* item = menu->ItemAtIndex(i);
    if (!item->is_separator() && item->action() == kToggleSidebarAction) {
      // The title names what a click will do, the opposite of the current state. Without a Views
      // window it reads "Show Sidebar".
      item->SetTitle(visible ? "Hide Sidebar" : "Show Sidebar");
    }
  }
}

void ClientAppMenuDelegate::PopulateHistoryMenu(platform::Menu* menu) {
  // The visits stand after the second separator.
  int slot = -1;
  // The right-hand test counts separators only when the item is one. With separators at indexes 2
  // and 5, slot becomes 6.
  int separators = 0;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    if (menu->ItemAtIndex(i)->is_separator() && ++separators == 2) {
      slot = i + 1;
      break;
    }
  }
  // Without a second separator there is no known place for visits, and the menu is left as it was.
  if (slot < 0) {
    return;
  }
  // Clears the visits of the last opening. The index stays at slot because each removal moves the
  // next item into it. The loop stops at a separator, Show All or Clear, which keeps the fixed
  // items that follow.
  while (slot < menu->NumberOfItems()) {
    platform::MenuItem* item = menu->ItemAtIndex(slot);
    if (item->is_separator() || item->action() == kShowAllHistoryAction ||
        item->action() == kClearHistoryAction) {
      break;
    }
    menu->RemoveItemAtIndex(slot);
  }
  // Private windows record no visits, so none of theirs can show here.
  const std::vector<HistoryVisit> visits =
      PennyloomHistoryManager::GetInstance()->GetRecentVisits(
          kRecentVisitCount);
  for (size_t i = 0; i < visits.size(); ++i) {
    const HistoryVisit& visit = visits[i];
    const std::string& title = visit.title.empty() ? visit.url : visit.title;
    platform::MenuItem* item = menu->InsertItem(
        NewItem(menus::MenuTitleForName(title, kVisitTitleLength),
                kHistoryItemAction, kFirstVisitTag + static_cast<long>(i),
                this),
        slot + static_cast<int>(i));
    // The whole URL travels with the item, as the title may be the page's title or a shortened
    // URL.
    item->set_represented_object(visit.url);
  }
}

void ClientAppMenuDelegate::PopulateWatchingMenu(platform::Menu* menu) {
  const int add_index = LastIndexOfAction(menu, kWatchingAddAction);
  const int show_all_index = LastIndexOfAction(menu, kWatchingShowAllAction);
  // Both fixed items must be present before anything is changed: one is enabled or greyed, the
  // other marks where the rebuilt part begins.
  if (add_index < 0 || show_all_index < 0) {
    return;
  }
  CefRefPtr<ViewsWindow> window = GetActiveViewsWindow();
  menu->ItemAtIndex(add_index)->SetEnabled(window &&
                                           window->IsActiveTabProductPage());
  // Everything below Show All is rebuilt, so a fixed item placed there would be lost. With Show
  // All at index 1 and nine items, index 2 is removed seven times.
  while (menu->NumberOfItems() > show_all_index + 1) {
    menu->RemoveItemAtIndex(show_all_index + 1);
  }
  // The sign-in flag and both lists come from one call, so the menu shows a single state of the
  // cache.
  const WatchingData data = GetActiveWatching()->GetData();
  menu->AddSeparator();
  if (!data.signed_in) {
    AddDisabledLine(menu, "Sign in to see your watched items...");
    return;
  }
  AddWatchedSearches(menu, data.searches, this);
  menu->AddSeparator();
  AddWatchedProducts(menu, data.products, this);
}

void ClientAppMenuDelegate::UpdateTabsMenuState(platform::Menu* menu) {
  CefRefPtr<PennyloomTabManager> tabs = GetActiveTabManager();
  // Without tabs the items are greyed but not removed. The next opening with a tab manager enables
  // them again.
  if (!tabs) {
    for (int i = 0; i < menu->NumberOfItems(); ++i) {
      menu->ItemAtIndex(i)->SetEnabled(false);
    }
    return;
  }
  const int active = tabs->GetActiveTabIndex();
  const int count = static_cast<int>(tabs->GetTabCount());
  // Can be null, for instance when no tab is active; the titles then read "Pin Tab" and "Mute
  // Tab".
  const TabState* active_state = tabs->GetTabState(active);

  // Goes backwards, so that removing a row doesn't shift the items still to be looked at.
  for (int i = menu->NumberOfItems() - 1; i >= 0; --i) {
    platform::MenuItem* item = menu->ItemAtIndex(i);
    if (!item->is_separator() && item->action() == kTabItemAction) {
      menu->RemoveItemAtIndex(i);
    }
  }
  // With the old tab rows gone, the separator added above them is last. It is taken out because a
  // new one is added below; otherwise they would pile up with each opening.
  const int last = menu->NumberOfItems() - 1;
  if (last >= 0 && menu->ItemAtIndex(last)->is_separator()) {
    menu->RemoveItemAtIndex(last);
  }

  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    platform::MenuItem* item = menu->ItemAtIndex(i);
    // Starts from enabled, since an earlier opening may have greyed the item for another window or
    // tab count.
    item->SetEnabled(true);
    if (item->is_separator()) {
      continue;
    }
    const std::string& action = item->action();
    if (action == kPinAction) {
      item->SetTitle(active_state && active_state->is_pinned ? "Unpin Tab"
                                                             : "Pin Tab");
    } else if (action == kMuteAction) {
      item->SetTitle(active_state && active_state->is_muted ? "Unmute Tab"
                                                            : "Mute Tab");
    }
    if (count <= 1 &&
        (action == kCloseOtherAction || action == kCloseRightAction)) {
      item->SetEnabled(false);
    }
    // No tab lies to the right of the last one. With four tabs and the last active, 3 >= 3 greys
    // Close Right while Close Other stays enabled.
    if (active >= count - 1 && action == kCloseRightAction) {
      item->SetEnabled(false);
    }
  }

  // No tabs means no rows, so the separator is left out too.
  if (count <= 0) {
    return;
  }
  menu->AddSeparator();
  for (int i = 0; i < count && i < kTabItemCount; ++i) {
    const TabState* state = tabs->GetTabState(i);
    const std::string title =
        !state ? std::string()
               : (state->title.empty() ? state->url : state->title);
    // Keys count from 1 while indexes count from 0: the first tab gets "1", the ninth "9", and
    // later rows get no key.
    const std::string key =
        i < kTabItemsWithKeys ? std::to_string(i + 1) : std::string();
    auto item = std::make_unique<platform::MenuItem>(
        menus::MenuTitleForName(title, kTabTitleLength), kTabItemAction, key);
    // The tag is the tab's index itself, with no base added as the other menus do. It holds the
    // position at the time the menu was filled.
    item->set_tag(i);
    item->set_target(this);
    item->SetKeyEquivalentModifierMask(platform::kKeyModifierCommand);
    item->SetChecked(i == active);
    menu->AddItem(std::move(item));
  }
}

void ClientAppMenuDelegate::PopulateProfilesMenu(platform::Menu* menu) {
  // Whatever stands above the first separator is taken for old profile rows. Fixed items must
  // therefore stay below a separator, or they would be removed too.
  while (menu->NumberOfItems() > 0 && !menu->ItemAtIndex(0)->is_separator()) {
    menu->RemoveItemAtIndex(0);
  }
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  const std::vector<ProfileInfo> available = profiles->GetAvailableProfiles();
  // Each window marks its own profile: opening another profile's window
  // makes that one current for new windows, not for this one.
  scoped_refptr<RootWindow> window = GetActiveRootWindow();
  const std::string current = profiles->GetProfileNameForBrowser(
      window ? window->GetBrowser() : nullptr);
  // Counts rows apart from |k|, because guests are skipped. With a guest second of three profiles,
  // the rows stand at 0 and 1 but their tags are 610 and 612, so a tag still gives the place in
  // the full list.
  int inserted = 0;
  for (size_t k = 0; k < available.size(); ++k) {
    const ProfileInfo& profile = available[k];
    if (profile.is_guest) {
      continue;
    }
    platform::MenuItem* item = menu->InsertItem(
        NewItem(
            menus::MenuTitleForName(profile.display_name, kProfileNameLength),
            kProfileItemAction, kFirstProfileTag + static_cast<long>(k), this),
        inserted++);
    // The handler and the check mark go by the profile's name; the display name is just the title
    // and may be cut.
    item->set_represented_object(profile.name);
    item->SetChecked(profile.name == current);
  }
  // A separator kept by the removal loop now stands right after the new rows, so one is inserted
  // just when it is missing. The count is tested first, so that ItemAtIndex is not asked for an
  // item past the end.
  if (inserted > 0 && (menu->NumberOfItems() <= inserted ||
                       !menu->ItemAtIndex(inserted)->is_separator())) {
    menu->InsertItem(platform::MenuItem::Separator(), inserted);
  }
}

}  // namespace client
