/*
 * Holds the strings that tie a page's request to its action: a family registers a function under
 * one of these names, and the request's "action" member must match it exactly. All families share
 * one table, so two constants with the same text would stop the browser at the table's duplicate
 * check. IsActionAllowedForSender compares against some of these names too; the rest may be sent
 * by the product's own pages alone. Changing a string therefore also means changing the pages or
 * scripts that send it.
 */
#ifndef PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_NAMES_H_
#define PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_NAMES_H_

// The names of the bridge's actions, compared exactly (case-sensitive). The
// content-blocker actions, "checkWatchStatus" and "openWatchSettings" are
// spelled where they are registered.
namespace client::pennyloom_http {

// Page fetches and remote API calls.
inline constexpr char kActionHttpFetch[] = "httpFetch";
// Needs "expeditionId", the same id that an httpFetch request may carry; a fetch sent without one
// can't be reached by this action.
inline constexpr char kActionCancelExpedition[] = "cancelExpedition";
// Needs "verb", which is appended to the product API's base URL; "params" is optional and is sent
// as the JSON body.
inline constexpr char kActionVerbRemote[] = "verbRemote";

// The web application's message channel.
inline constexpr char kActionEcho[] = "echo";
// The one name for which the sender rule also looks into the request: an embedded product frame
// may send it only with the set-up message.
inline constexpr char kActionMessageFromWeb[] = "messageFromWeb";

// Sidebar, watch and account actions.
inline constexpr char kActionWatchButtonClicked[] = "watchButtonClicked";
inline constexpr char kActionAuthModalComplete[] = "authModalComplete";
inline constexpr char kActionWatchingReload[] = "watchingReload";
// Product and watched search have separate names here and below, so a change to one flow leaves
// the other alone.
inline constexpr char kActionWatchedProductSettingsComplete[] =
    "watchedProductSettingsComplete";
inline constexpr char kActionWatchSearch[] = "watchSearch";
inline constexpr char kActionWatchedSearchSettingsComplete[] =
    "watchedSearchSettingsComplete";
inline constexpr char kActionSidebarReady[] = "sidebarReady";
// Accepted from a web page's main frame and from an embedded product frame, but there only with
// the user's activation.
inline constexpr char kActionOpenSidebar[] = "openSidebar";
// Follows the same sender and activation rules as openSidebar.
inline constexpr char kActionShowWatchedProductSettings[] =
    "showWatchedProductSettings";
// Unlike its product counterpart, this name is not on the lists for web pages or embedded frames,
// so only a product page can send it.
inline constexpr char kActionShowWatchedSearchSettings[] =
    "showWatchedSearchSettings";
inline constexpr char kActionAuthStateChanged[] = "authStateChanged";
inline constexpr char kActionWatchingDataUpdate[] = "watchingDataUpdate";

// Test automation.
inline constexpr char kActionTestGetState[] = "testGetState";
// The test names get no special treatment in the sender rule: like other unlisted names, they are
// refused from web pages and embedded frames.
inline constexpr char kActionTestSendKeyPress[] = "testSendKeyPress";
inline constexpr char kActionTestSendMouseClick[] = "testSendMouseClick";
inline constexpr char kActionTestActivateTab[] = "testActivateTab";
inline constexpr char kActionTestCreateTab[] = "testCreateTab";
inline constexpr char kActionTestCloseTab[] = "testCloseTab";
inline constexpr char kActionTestShowAuthModal[] = "testShowAuthModal";
inline constexpr char kActionTestShowWatchedProductModal[] =
    "testShowWatchedProductModal";
inline constexpr char kActionTestGetSidebarState[] = "testGetSidebarState";
inline constexpr char kActionTestGetPerTabSidebarInfo[] =
    "testGetPerTabSidebarInfo";
// A separate table key from navigateActiveTab; registering one does not register the other.
inline constexpr char kActionTestNavigateActiveTab[] = "testNavigateActiveTab";
inline constexpr char kActionTestToggleSidebar[] = "testToggleSidebar";
inline constexpr char kActionTestShowSidebarForWatching[] =
    "testShowSidebarForWatching";
// Stands among the test names but has no "test" prefix; the next constant is a different action
// with its own entry.
inline constexpr char kActionSetProductPage[] = "setProductPage";
inline constexpr char kActionTestSetProductPage[] = "testSetProductPage";
inline constexpr char kActionTestGetOmnibarState[] = "testGetOmnibarState";

// The web application's settings file.
inline constexpr char kActionSettingsSet[] = "settingsSet";
inline constexpr char kActionSettingsGet[] = "settingsGet";

// Tabs.
inline constexpr char kActionTabActivate[] = "tabActivate";
inline constexpr char kActionTabClose[] = "tabClose";
inline constexpr char kActionTabCreate[] = "tabCreate";
inline constexpr char kActionTabMove[] = "tabMove";
inline constexpr char kActionTabPin[] = "tabPin";
inline constexpr char kActionTabDuplicate[] = "tabDuplicate";
inline constexpr char kActionTabMute[] = "tabMute";
inline constexpr char kActionTabReload[] = "tabReload";
inline constexpr char kActionTabCloseOthers[] = "tabCloseOthers";
inline constexpr char kActionTabCloseToRight[] = "tabCloseToRight";
// The string has no "tab" prefix, unlike the constant. Pages must send "contextMenu";
// "tabContextMenu" would find no action.
inline constexpr char kActionTabContextMenu[] = "contextMenu";
inline constexpr char kActionNavigateActiveTab[] = "navigateActiveTab";
inline constexpr char kActionNavigateWithProduct[] = "navigateWithProduct";
// Distinct from tabCreate: the lookup takes the whole name, so a shared beginning never matches.
inline constexpr char kActionTabCreateWithProduct[] = "tabCreateWithProduct";
inline constexpr char kActionUpdateDragRegions[] = "updateDragRegions";

// Omnibar and navigation.
inline constexpr char kActionOmnibarNavigate[] = "omnibarNavigate";
inline constexpr char kActionOmnibarSearch[] = "omnibarSearch";
inline constexpr char kActionOmnibarAction[] = "omnibarAction";
inline constexpr char kActionOmnibarExpeditionClicked[] =
    "omnibarExpeditionClicked";
inline constexpr char kActionOmnibarGetSuggestions[] = "omnibarGetSuggestions";
inline constexpr char kActionOmnibarFocusChanged[] = "omnibarFocusChanged";
inline constexpr char kActionOmnibarTyping[] = "omnibarTyping";
inline constexpr char kActionOmnibarShowDropdown[] = "omnibarShowDropdown";
inline constexpr char kActionOmnibarHideDropdown[] = "omnibarHideDropdown";
inline constexpr char kActionOmnibarSelectSuggestion[] =
    "omnibarSelectSuggestion";
inline constexpr char kActionOmnibarDeleteSuggestion[] =
    "omnibarDeleteSuggestion";
// These navigation names, like the omnibar ones above, are refused when a web page sends them.
inline constexpr char kActionNavigationBack[] = "navigationBack";
inline constexpr char kActionNavigationForward[] = "navigationForward";
inline constexpr char kActionNavigationReload[] = "navigationReload";
inline constexpr char kActionNavigationStop[] = "navigationStop";

// History, bookmarks and profiles.
inline constexpr char kActionGetHistoryAll[] = "getHistoryAll";
// Names in this group that delete, clear or switch rely on the sender rule's default: a name must
// be added to a list there before a web page could use it.
inline constexpr char kActionDeleteHistoryItem[] = "deleteHistoryItem";
inline constexpr char kActionClearHistory[] = "clearHistory";
inline constexpr char kActionGetBookmarksAll[] = "getBookmarksAll";
inline constexpr char kActionDeleteBookmark[] = "deleteBookmark";
inline constexpr char kActionUpdateBookmark[] = "updateBookmark";
inline constexpr char kActionGetProfilesAll[] = "getProfilesAll";
inline constexpr char kActionCreateProfile[] = "createProfile";
inline constexpr char kActionSwitchProfile[] = "switchProfile";
inline constexpr char kActionDeleteProfile[] = "deleteProfile";
inline constexpr char kActionOpenGuestWindow[] = "openGuestWindow";
inline constexpr char kActionShowSignIn[] = "showSignIn";
inline constexpr char kActionSignOut[] = "signOut";

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_NAMES_H_
