/*
 * Runs the expedition scripts in the active tab's main frame and remembers, under each tab's
 * index, what was reported for its page. The Cache methods fill these entries also for background
 * tabs; OnTabActivated and OnTabPageLoaded read them back to update the omnibar or put the overlay
 * into the page. An entry holds for one page address, and is emptied when the tab is found to show
 * another. Since the keys are tab positions, OnTabInserted, OnTabRemoved and OnTabMoved must be
 * called as the tabs change, or entries end up with the wrong tab.
 */
#include "pennyloom/browser/window/views_window_page_scripts.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/window/expedition_page_scripts.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client {

using views_window_util::KeyAfterMove;
using views_window_util::Rekey;

namespace {

// A page's address without query and fragment.
std::string PageOf(const std::string& url) {
  // Without '?' or '#' the search gives npos and the whole address is kept. For example
  // "item?a=1#top" and "item#end" both become "item", so they count as the same page.
  return url.substr(0, url.find_first_of("?#"));
}

}  // namespace

ViewsWindowPageScripts::ViewsWindowPageScripts(Host& host) : host_(host) {}

// Answers from the recorded flag, without asking the page. The lookup creates no entry, so a tab
// with nothing reported simply counts as having no overlay.
bool ViewsWindowPageScripts::IsExpeditionOverlayInjected() {
  const ExpeditionStateCache* state = FindActiveTabPageState();
  return state && state->overlay_injected;
}

void ViewsWindowPageScripts::RemoveExpeditionOverlay() {
  CEF_REQUIRE_UI_THREAD();
  if (!IsExpeditionOverlayInjected()) {
    return;
  }
  if (CefRefPtr<CefFrame> frame = GetActiveMainFrame()) {
    frame->ExecuteJavaScript(expedition_page_scripts::RemoveOverlayScript(),
                             frame->GetURL(), 0);
  }
  // The flag is cleared even if there was no frame to run the script in, so a later injection is
  // not held back.
  if (ExpeditionStateCache* state = ActiveTabPageState()) {
    state->overlay_injected = false;
  }
}

// The omnibar is told first, on its own account: it shows a product page even when there is no
// browser view or frame to take the button.
void ViewsWindowPageScripts::InjectWatchButton(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  if (PennyloomOmnibarHtml* omnibar = omnibar_html()) {
    omnibar->SetProductPage(true);
  }
  if (!host_.GetBrowserView()) {
    return;
  }
  CefRefPtr<CefFrame> frame = GetActiveMainFrame();
  if (!frame) {
    return;
  }
  frame->ExecuteJavaScript(expedition_page_scripts::WatchButtonScript(url),
                           frame->GetURL(), 0);
}

// Does nothing while the active tab's flag is set, so repeated reports do not add a second
// overlay. The flag is set only after a frame was there to run the script; an earlier return
// leaves the next call free to try again.
void ViewsWindowPageScripts::InjectExpeditionOverlay(
    const std::string& expedition_id,
    const std::string& injection_points_json) {
  CEF_REQUIRE_UI_THREAD();
  if (IsExpeditionOverlayInjected()) {
    return;
  }
  if (!host_.GetActiveBrowser()) {
    return;
  }
  CefRefPtr<CefFrame> frame = GetActiveMainFrame();
  if (!frame) {
    return;
  }
  frame->ExecuteJavaScript(expedition_page_scripts::InjectOverlayScript(
                               expedition_id, injection_points_json),
                           frame->GetURL(), 0);
  // Recorded whether or not the page offers a place: the overlay is tried
  // once per page.
  if (ExpeditionStateCache* state = ActiveTabPageState()) {
    state->overlay_injected = true;
  }
}

// Needs an earlier InjectExpeditionOverlay for the active tab; without its flag the update is
// dropped, not kept for later.
void ViewsWindowPageScripts::UpdateExpeditionOverlay(
    const std::string& expedition_json,
    const std::string& identifier_product) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsExpeditionOverlayInjected()) {
    return;
  }
  if (CefRefPtr<CefFrame> frame = GetActiveMainFrame()) {
    frame->ExecuteJavaScript(expedition_page_scripts::UpdateOverlayScript(
                                 expedition_json, identifier_product),
                             frame->GetURL(), 0);
  }
}

// Touches only the omnibar. What should survive a tab switch has to be stored through
// CacheExpeditionState as well.
void ViewsWindowPageScripts::OnExpeditionStateChanged(int progress,
                                                      bool complete,
                                                      int offers,
                                                      bool error) {
  CEF_REQUIRE_UI_THREAD();
  const auto state =
      expedition_page_scripts::ButtonStateFor(progress, complete, error);
  if (PennyloomOmnibarHtml* omnibar = omnibar_html()) {
    omnibar->SetExpeditionState(state, progress, offers);
  }
}

void ViewsWindowPageScripts::CacheExpeditionState(int tab_index,
                                                  int progress,
                                                  bool complete,
                                                  int offers,
                                                  bool error) {
  CEF_REQUIRE_UI_THREAD();
  // StateOfShownPage first drops what belonged to an earlier page, so new values never mix with
  // that page's identifier or overlay data.
  ExpeditionStateCache& state = StateOfShownPage(tab_index);
  state.progress = progress;
  state.complete = complete;
  state.offers = offers;
  state.error = error;
}

void ViewsWindowPageScripts::CacheProductPageState(int tab_index,
                                                   bool is_product_page) {
  CEF_REQUIRE_UI_THREAD();
  StateOfShownPage(tab_index).is_product_page = is_product_page;
}

void ViewsWindowPageScripts::CacheIdentifierProduct(
    int tab_index,
    const std::string& identifier) {
  CEF_REQUIRE_UI_THREAD();
  StateOfShownPage(tab_index).identifier_product = identifier;
}

// Only stores the data; ShowOverlayOfActiveTab uses it once the tab is active and its progress is
// above 0.
void ViewsWindowPageScripts::CacheExpeditionOverlay(
    int tab_index,
    const std::string& expedition_id,
    const std::string& expedition_json,
    const std::string& injection_points_json) {
  CEF_REQUIRE_UI_THREAD();
  ExpeditionStateCache& state = StateOfShownPage(tab_index);
  state.expedition_id = expedition_id;
  state.expedition_json = expedition_json;
  state.injection_points_json = injection_points_json;
}

std::string ViewsWindowPageScripts::GetActiveTabIdentifierProduct() {
  const ExpeditionStateCache* state = FindActiveTabPageState();
  return state ? state->identifier_product : std::string();
}

bool ViewsWindowPageScripts::IsActiveTabProductPage() {
  const ExpeditionStateCache* state = FindActiveTabPageState();
  return state && state->is_product_page;
}

// Returns true if the entry was reset for a new page. A tab without an entry gets one here, with
// an empty page, so its first non-empty address also returns true.
bool ViewsWindowPageScripts::ForgetStateOfOtherPage(int tab_index,
                                                    const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  ExpeditionStateCache& state = state_by_tab_[tab_index];
  const std::string page = PageOf(url);
  if (state.page == page) {
    return false;
  }
  // The overlay flag outlives the reset because it describes the loaded document, whose address
  // can change without a new load. OnTabPageLoaded clears it once a page has loaded.
  const bool overlay_injected = state.overlay_injected;
  state = ExpeditionStateCache();
  state.overlay_injected = overlay_injected;
  state.page = page;
  return true;
}

void ViewsWindowPageScripts::ForgetOverlayOfTab(int tab_index) {
  ExpeditionStateCache& state = state_by_tab_[tab_index];
  if (state.overlay_injected) {
    RemoveExpeditionOverlay();
    state.overlay_injected = false;
  }
}

void ViewsWindowPageScripts::OnTabActivated(int index) {
  // What was reported for a page the tab has left since is not shown.
  PennyloomTabManager* tabs = tab_manager();
  if (const TabState* tab = tabs ? tabs->GetTabState(index) : nullptr) {
    ForgetStateOfOtherPage(index, tab->url);
  }
  auto it = state_by_tab_.find(index);
  // A tab without an entry gets the default state, which also clears what the omnibar showed for
  // the tab before. It is a copy, since the calls below can change the map's entry.
  const ExpeditionStateCache state =
      it != state_by_tab_.end() ? it->second : ExpeditionStateCache();
  if (PennyloomOmnibarHtml* omnibar = omnibar_html()) {
    omnibar->SetProductPage(state.is_product_page);
  }
  OnExpeditionStateChanged(state.progress, state.complete, state.offers,
                           state.error);
  // The overlay stays in a page while its tab is in the background; one
  // that never came there (a search that ran meanwhile) comes now.
  if (!state.overlay_injected) {
    // This asks the tab manager for the active index itself, so the manager must already report
    // |index| as active when OnTabActivated runs.
    ShowOverlayOfActiveTab();
  }
}

void ViewsWindowPageScripts::OnTabPageLoaded(int index) {
  CEF_REQUIRE_UI_THREAD();
  auto it = state_by_tab_.find(index);
  if (it == state_by_tab_.end()) {
    return;
  }
  // The freshly loaded document has no overlay yet. For a background tab the cleared flag is
  // enough: OnTabActivated then brings the overlay in.
  it->second.overlay_injected = false;
  PennyloomTabManager* tabs = tab_manager();
  if (tabs && tabs->GetActiveTabIndex() == index) {
    ShowOverlayOfActiveTab();
  }
}

// Tabs from |index| on move up by one: with an insertion at 1, keys 0, 1, 2 become 0, 2, 3, which
// leaves 1 free for the new tab.
void ViewsWindowPageScripts::OnTabInserted(int index) {
  Rekey(state_by_tab_,
        [index](int key) { return key >= index ? key + 1 : key; });
}

// The removed tab's key becomes -1, which is no tab position, and later ones close the gap: with 1
// removed, keys 0, 1, 2 become 0, -1, 1.
void ViewsWindowPageScripts::OnTabRemoved(int index) {
  Rekey(state_by_tab_, [index](int key) {
    return key == index ? -1 : (key > index ? key - 1 : key);
  });
}

void ViewsWindowPageScripts::OnTabMoved(int from_index, int to_index) {
  Rekey(state_by_tab_, [from_index, to_index](int key) {
    return KeyAfterMove(key, from_index, to_index);
  });
}

CefRefPtr<CefFrame> ViewsWindowPageScripts::GetActiveMainFrame() {
  CefRefPtr<CefBrowser> browser = host_.GetActiveBrowser();
  return browser ? browser->GetMainFrame() : nullptr;
}

// Replays the cached search into the active page: the overlay first, then its contents. With an
// expedition id but progress 0 nothing is injected; from progress 1 on it is.
void ViewsWindowPageScripts::ShowOverlayOfActiveTab() {
  PennyloomTabManager* tabs = tab_manager();
  const int index = tabs ? tabs->GetActiveTabIndex() : -1;
  const TabState* tab = tabs ? tabs->GetTabState(index) : nullptr;
  if (!tab) {
    return;
  }
  ForgetStateOfOtherPage(index, tab->url);
  // Copies: injecting changes the entry.
  const ExpeditionStateCache state = state_by_tab_[index];
  // The rule the bridge follows: a search shows once it has made progress.
  if (state.expedition_id.empty() || state.progress <= 0) {
    return;
  }
  // InjectExpeditionOverlay returns at once while this flag is set, so it is cleared first.
  state_by_tab_[index].overlay_injected = false;
  InjectExpeditionOverlay(state.expedition_id, state.injection_points_json);
  // The update comes second because it is dropped unless the injection has set the flag.
  if (!state.expedition_json.empty()) {
    UpdateExpeditionOverlay(state.expedition_json, state.identifier_product);
  }
}

// Creates the entry if needed. The reference stays valid across ForgetStateOfOtherPage, which
// assigns to the same entry instead of erasing it. If the tab is unknown, the entry is returned as
// it stands.
ExpeditionStateCache& ViewsWindowPageScripts::StateOfShownPage(int tab_index) {
  ExpeditionStateCache& state = state_by_tab_[tab_index];
  PennyloomTabManager* tabs = tab_manager();
  if (const TabState* tab = tabs ? tabs->GetTabState(tab_index) : nullptr) {
    ForgetStateOfOtherPage(tab_index, tab->url);
  }
  return state;
}

// For writing: creates a default entry when the active tab has none. A negative index is refused,
// as the lookup would otherwise add an entry for no tab.
ExpeditionStateCache* ViewsWindowPageScripts::ActiveTabPageState() {
  PennyloomTabManager* tabs = tab_manager();
  if (!tabs || tabs->GetActiveTabIndex() < 0) {
    return nullptr;
  }
  return &state_by_tab_[tabs->GetActiveTabIndex()];
}

// For reading: null when nothing was recorded for the active tab. Use the pointer at once, since
// inserting, removing or moving a tab rekeys the map.
const ExpeditionStateCache* ViewsWindowPageScripts::FindActiveTabPageState()
    const {
  PennyloomTabManager* tabs = tab_manager();
  if (!tabs) {
    return nullptr;
  }
  auto it = state_by_tab_.find(tabs->GetActiveTabIndex());
  return it != state_by_tab_.end() ? &it->second : nullptr;
}

}  // namespace client
