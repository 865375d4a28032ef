// The application delegate's menu part: the target of every menu bar item
// and the delegate of the menus that change with the active window. It
// finds the active window, fills the dynamic menus when they open, carries
// out the items' actions and validates the items (Chrome's command items
// among them).

#ifndef PENNYLOOM_BROWSER_MENUS_CLIENT_APP_MENU_DELEGATE_H_
#define PENNYLOOM_BROWSER_MENUS_CLIENT_APP_MENU_DELEGATE_H_

#include <optional>
#include <string>

#include "include/base/cef_ref_counted.h"
#include "include/cef_browser.h"
#include "include/cef_request_context.h"
#include "include/views/cef_window.h"
#include "platform/application.h"
#include "platform/menu.h"

namespace client {

class PennyloomSidebar;
class PennyloomTabManager;
class PennyloomWatchingCache;
class RootWindow;
class ViewsWindow;

class ClientAppMenuDelegate : public platform::ApplicationDelegate,
                              public platform::MenuDelegate,
                              public platform::MenuTarget {
 public:
  ClientAppMenuDelegate();
  ~ClientAppMenuDelegate() override;

  // The home page of the History menu's Home item.
  static const char kHomePageUrl[];

  // Active-window lookups; null when there is nothing to return.
  scoped_refptr<RootWindow> GetActiveRootWindow();
  // The active root window's own browser (not its active tab's).
  CefRefPtr<CefBrowser> GetActiveBrowser();
  // Only for a root window hosted in a Views window.
  CefRefPtr<ViewsWindow> GetActiveViewsWindow();
  CefRefPtr<PennyloomTabManager> GetActiveTabManager();
  // The watched items and sign-in of the active window's profile; the
  // default profile's without a Views window. Never null.
  PennyloomWatchingCache* GetActiveWatching();
  // The top-level window of the active browser, as the platform's handle.
  void* GetActiveBrowserWindowHandle();

  // platform::MenuDelegate: refreshes a menu of the menu bar as it opens.
  void MenuNeedsUpdate(platform::Menu* menu) override;
  void UpdateFileMenuAuthState(platform::Menu* menu);
  void UpdateViewMenuState(platform::Menu* menu);
  void PopulateHistoryMenu(platform::Menu* menu);
  void PopulateWatchingMenu(platform::Menu* menu);
  void UpdateTabsMenuState(platform::Menu* menu);
  void PopulateProfilesMenu(platform::Menu* menu);

  // platform::MenuTarget and platform::ApplicationDelegate.
  bool PerformAction(const std::string& selector,
                     platform::MenuItem* sender) override;
  bool ValidateMenuItem(platform::MenuItem* item) override;

  // Chrome command items (their tag is a Chrome command id).
  bool KeyWindowIsModal();
  void CommandDispatch(platform::MenuItem* sender);
  void CommandDispatchUsingKeyModifiers(platform::MenuItem* sender);

 protected:
  // Asks for a new profile's name; empty when cancelled. A dialog with its
  // own loop; tests replace it.
  virtual std::string AskForProfileName();

 private:
  // What an action needs before it can act.
  enum class Needs {
    kNothing,
    kRootWindow,     // an active window of any kind
    kWindowBrowser,  // the window's own browser
    kPageTarget,     // the active tab's browser or the window's browser
    kViewsWindow,
    kTabManager,
    kSidebar,     // a Views window that shows sidebars (and their account)
    kClosedTabs,  // a tab manager, or the window's browser once the history
                  // that keeps closed tabs is open
  };
  struct Action {
    const char* selector;
    void (ClientAppMenuDelegate::*perform)(platform::MenuItem* sender);
    Needs needs;
  };
  static const Action* FindAction(const std::string& selector);
  bool Has(Needs needs);

  // The page target: the active tab's browser, else the window's browser.
  CefRefPtr<CefBrowser> GetPageTarget();
  // The browser the Tests commands run on: the page the active root window
  // shows (its active tab in a window with tabs).
  CefRefPtr<CefBrowser> GetTestsTarget();
  CefRefPtr<PennyloomSidebar> GetActiveSidebar();
  // The request context for a modal: the sidebar's browser's when
  // |sidebar_qualifies|, else the window's browser's.
  CefRefPtr<CefRequestContext> ModalRequestContext(
      CefRefPtr<PennyloomSidebar> sidebar,
      bool sidebar_qualifies);
  // Closes the active window, of whatever kind, asking its pages first.
  void CloseActiveWindow();
  // Whether the active window has a find bar for the find commands.
  bool ActiveWindowCanFind();
  void OpenAppPage(const std::string& page);
  void LoadInWindowBrowser(const std::string& url);
  void ShowSignInModal(const std::string& mode);
  void ShowWatchedProductModal(const std::string& path,
                               const std::string& title,
                               bool from_watching_list);

  // File menu.
  void MenuFileNewTab(platform::MenuItem* sender);
  void MenuFileNewWindow(platform::MenuItem* sender);
  void MenuFileNewPrivateWindow(platform::MenuItem* sender);
  void MenuFileCloseWindow(platform::MenuItem* sender);
  void MenuFileCloseTab(platform::MenuItem* sender);
  void MenuFilePrint(platform::MenuItem* sender);
  void MenuFileSignIn(platform::MenuItem* sender);
  void MenuFileCreateAccount(platform::MenuItem* sender);
  void MenuFileSignOut(platform::MenuItem* sender);
  // Application and View menus.
  void MenuSettingsOpen(platform::MenuItem* sender);
  void OrderFrontStandardAboutPanel(platform::MenuItem* sender);
  void MenuViewToggleSidebar(platform::MenuItem* sender);
  // History menu.
  void MenuHistoryBack(platform::MenuItem* sender);
  void MenuHistoryForward(platform::MenuItem* sender);
  void MenuHistoryHome(platform::MenuItem* sender);
  void MenuHistoryReopenTab(platform::MenuItem* sender);
  void MenuHistoryShowAll(platform::MenuItem* sender);
  void MenuHistoryClear(platform::MenuItem* sender);
  void MenuHistoryItemClicked(platform::MenuItem* sender);
  // Watching menu.
  void MenuWatchingAdd(platform::MenuItem* sender);
  void MenuWatchingShowAll(platform::MenuItem* sender);
  void MenuWatchingSearchItemClicked(platform::MenuItem* sender);
  void MenuWatchingProductItemClicked(platform::MenuItem* sender);
  // Tabs menu.
  void MenuTabsNext(platform::MenuItem* sender);
  void MenuTabsPrevious(platform::MenuItem* sender);
  void MenuTabsPin(platform::MenuItem* sender);
  void MenuTabsMute(platform::MenuItem* sender);
  void MenuTabsDuplicate(platform::MenuItem* sender);
  void MenuTabsCloseOther(platform::MenuItem* sender);
  void MenuTabsCloseRight(platform::MenuItem* sender);
  void MenuTabsTabItemClicked(platform::MenuItem* sender);
  // Profiles.
  void MenuProfilesAdd(platform::MenuItem* sender);
  void MenuProfilesGuest(platform::MenuItem* sender);
  void MenuProfilesManage(platform::MenuItem* sender);
  void MenuProfileItemClicked(platform::MenuItem* sender);

  static const Action kActions[];
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_MENUS_CLIENT_APP_MENU_DELEGATE_H_
