/*
 * Gives each tab its own sidebar browser and shows the active tab's in one container next to the
 * page content. Sidebars, their remembered visibility and the address last sent to each are kept
 * in maps keyed by tab index, so the maps, the active index and the index each sidebar holds have
 * to follow every insert, removal and move together. Activation swaps the sidebar views in the
 * container, and a sidebar's page only comes into being once its view is attached there. A tab's
 * address reaches that page from OnAddressChanged, or from OnSidebarReady when the page was not
 * ready earlier. AddContainer has to run before the sidebar can be shown or hidden.
 */
#include "pennyloom/browser/window/views_window_sidebars.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client {

using views_window_util::IsInternalAddress;
using views_window_util::KeyAfterMove;
using views_window_util::Rekey;
using views_window_util::ShowsLoadedWebPage;

namespace {

// The same for every tab: which page the tab shows is told to the sidebar by message, not in this
// address.
const char kSidebarUrl[] = "pennyloom://app/?view=cef-sidebar-product";

}  // namespace

ViewsWindowSidebars::ViewsWindowSidebars(Host& host, ViewsWindow& owner_window)
    : host_(host), owner_window_(owner_window) {}

void ViewsWindowSidebars::AddContainer(CefRefPtr<CefPanel> content_panel,
                                       CefRefPtr<CefBoxLayout> content_layout,
                                       const char* trace_suffix) {
  // Made before ShowContainer below, which uses the delegate without a null check.
  container_delegate_ = new SidebarContainerDelegate();
  container_ = CefPanel::CreatePanel(container_delegate_);
  CefBoxLayoutSettings column_settings;
  column_settings.horizontal = false;
  container_->SetToBoxLayout(column_settings);
  content_panel->AddChildView(container_);
  // With flex 0 the container takes the size it asks for and gets no share of the space left over
  // in the content row.
  content_layout->SetFlexForView(container_, 0);
  visible_ = false;
  ShowContainer(false);
}

// Works in two steps: first the container is brought in line with the kind of page, then the
// sidebar's page is told the address. The second step also runs while the sidebar is hidden, since
// a hidden page may be loaded and has to stay current.
void ViewsWindowSidebars::OnAddressChanged(const std::string& url) {
  if (host_.HasSidebars() && container_ && container_delegate_) {
    CefRefPtr<PennyloomSidebar> active_sidebar = GetActive();
    if (IsInternalAddress(url)) {
      visible_ = false;
      // Recorded as hidden for the tab, so going on from an internal page to a web page does not
      // reopen the sidebar by itself.
      RememberVisibilityOfActiveTab();
      ShowContainer(false);
      if (active_sidebar) {
        active_sidebar->SetLayoutHidden(true);
      }
      if (CefRefPtr<CefView> parent = container_->GetParentView()) {
        parent->InvalidateLayout();
      }
      host_.UpdateDraggableRegions();
    } else if (!visible_) {
      ShowContainer(false);
      if (active_sidebar) {
        active_sidebar->SetLayoutHidden(true);
      }
    }
  }

  if (!host_.HasSidebars()) {
    return;
  }
  PennyloomTabManager* tabs = tab_manager();
  // A window without tabs uses key 0. With tabs but none active, the index is negative, no sidebar
  // is found and the method ends below.
  const int tab = tabs ? tabs->GetActiveTabIndex() : 0;
  CefRefPtr<PennyloomSidebar> sidebar = GetForTab(tab);
  if (!sidebar) {
    return;
  }
  if (!sidebar->IsPageLoaded()) {
    // The message would be lost; the page asks for the address once it is
    // ready (OnSidebarReady), so nothing is recorded as sent.
    return;
  }
  // Cuts at the first ? or #, so /item?x=1#top becomes /item. With neither present, find_first_of
  // gives npos and substr keeps the whole address.
  const std::string normalized = url.substr(0, url.find_first_of("?#"));
  std::string& last_url = last_url_by_tab_[tab];
  if (normalized == last_url) {
    return;
  }
  // A sidebar page that is still loading drops the message; left unrecorded,
  // it goes again when that sidebar reports ready (OnSidebarReady).
  CefRefPtr<CefBrowser> sidebar_browser = sidebar->GetBrowser();
  if (sidebar_browser && !sidebar_browser->IsLoading() &&
      sidebar_browser->GetMainFrame() &&
      sidebar_browser->GetMainFrame()->GetURL().ToString().starts_with(
          views_window_util::kInternalScheme)) {
    last_url = normalized;
  }
  // Reached only past the comparison above: once /item is recorded, going from /item?x=1 to
  // /item?x=2 keeps the overlay and sends nothing.
  host_.ForgetOverlayOfTab(tab);
  // The full address is sent, with query and fragment; the shortened form serves only for
  // comparing.
  sidebar->SendURLChangedMessage(url);
}

void ViewsWindowSidebars::UpdateDraggableRegions(
    std::vector<CefDraggableRegion>& regions) {
  if (visible_) {
    if (CefRefPtr<PennyloomSidebar> sidebar = GetActive()) {
      sidebar->UpdateDraggableRegions(regions);
    }
  }
}

// The keys are shifted before the new sidebar is made, to free its index. Inserting at 1 among
// tabs 0, 1 and 2 turns the keys into 0, 2 and 3, and Create then fills 1.
void ViewsWindowSidebars::OnTabInserted(int index) {
  auto insert = [index](int key) { return key >= index ? key + 1 : key; };
  Rekey(sidebars_, insert);
  Rekey(visible_by_tab_, insert);
  Rekey(last_url_by_tab_, insert);
  // An active tab at the insertion point moves up as well. Otherwise Activate(index) below would
  // take the new tab for the one already active and return early.
  if (active_tab_index_ >= index) {
    ++active_tab_index_;
  }
  for (auto& [key, sidebar] : sidebars_) {
    sidebar->SetTabIndex(key);
  }
  // Set before Create, which reads it to decide whether the new sidebar starts hidden.
  visible_by_tab_[index] = false;
  Create(index);
  PennyloomTabManager* tabs = tab_manager();
  if (tabs && tabs->GetActiveTabIndex() == index) {
    Activate(index);
  }
}

void ViewsWindowSidebars::OnTabRemoved(int index) {
  // Has to come before the keys are shifted, while the index still names the closed tab.
  // Afterwards it would name the tab that moved into its place.
  Destroy(index);
  // Removing 1 from tabs 0, 1 and 2 keeps 0 and turns 2 into 1. The closed tab's own key gives -1,
  // which names no tab; visible_by_tab_ still holds such an entry here, as Destroy leaves it
  // alone.
  auto remove = [index](int key) {
    return key == index ? -1 : (key > index ? key - 1 : key);
  };
  Rekey(sidebars_, remove);
  for (auto& [key, sidebar] : sidebars_) {
    sidebar->SetTabIndex(key);
  }
  Rekey(last_url_by_tab_, remove);
  Rekey(visible_by_tab_, remove);
  // If the closed tab was the active one, Destroy has already set the active index to -1, and this
  // test leaves it so.
  if (index < active_tab_index_) {
    --active_tab_index_;
  }
}

void ViewsWindowSidebars::OnTabMoved(int from_index, int to_index) {
  auto move = [from_index, to_index](int key) {
    return KeyAfterMove(key, from_index, to_index);
  };
  Rekey(sidebars_, move);
  for (auto& [key, sidebar] : sidebars_) {
    sidebar->SetTabIndex(key);
  }
  Rekey(last_url_by_tab_, move);
  Rekey(visible_by_tab_, move);
  // -1 means no active sidebar and is not a position that can move. The active index takes the
  // same mapping as the keys, so the attached view stays where it is.
  if (active_tab_index_ >= 0) {
    active_tab_index_ = KeyAfterMove(active_tab_index_, from_index, to_index);
  }
}

void ViewsWindowSidebars::OnTabActivated(int index, const TabState* state) {
  auto remembered = visible_by_tab_.find(index);
  bool visible = remembered != visible_by_tab_.end() && remembered->second;
  // Hides the sidebar for now only: the tab's remembered choice in visible_by_tab_ is not
  // overwritten here.
  if (state && IsInternalAddress(state->url)) {
    visible = false;
  }
  // Set before Activate, which reads it to decide on attaching the view and showing the container.
  visible_ = visible;
  Activate(index);
}

void ViewsWindowSidebars::Create(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  if (sidebars_.count(tab_index)) {
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar =
      new PennyloomSidebar(&owner_window_, tab_index);
  CefRefPtr<SidebarClientHandler> client = new SidebarClientHandler();
  // Until the browser closes, its client keeps the sidebar it reports to.
  client->set_on_renderer_ended(
      [sidebar](CefRefPtr<CefBrowser>) { sidebar->OnRendererEnded(); });
  sidebar->Initialize(client, kSidebarUrl, CefBrowserSettings(),
                      host_.GetRequestContext());
  auto remembered = visible_by_tab_.find(tab_index);
  const bool visible =
      remembered != visible_by_tab_.end() && remembered->second;
  // Uses the tab's own remembered value, not visible_, which describes the active tab and may
  // belong to another one.
  sidebar->SetLayoutHidden(!visible);
  sidebars_[tab_index] = sidebar;
}

void ViewsWindowSidebars::Activate(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  if (!container_ || tab_index == active_tab_index_) {
    return;
  }
  // The former sidebar is found through the old active_tab_index_, so its view has to be taken out
  // before that index is set below. Left in, it would share the container with the new one.
  if (CefRefPtr<PennyloomSidebar> previous = GetActive()) {
    CefRefPtr<CefBrowserView> view = previous->GetBrowserView();
    if (view && view->IsAttached()) {
      container_->RemoveChildView(view);
    }
  }
  CefRefPtr<PennyloomSidebar> sidebar = GetForTab(tab_index);
  PennyloomTabManager* tabs = tab_manager();
  // A sidebar's page (and its renderer) comes into being when it is first
  // shown, or once its tab has loaded a web page, which the web application
  // has to see; until then it stays out of the container.
  if (sidebar && (visible_ || sidebar->GetBrowser() ||
                  (tabs && ShowsLoadedWebPage(tabs->GetTabState(tab_index))))) {
    AttachView(sidebar);
  }
  active_tab_index_ = tab_index;
  if (sidebar) {
    sidebar->SetLayoutHidden(!visible_);
    if (visible_) {
      if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
        browser->GetHost()->WasResized();
      }
    }
  }
  ShowContainer(visible_);
  RelayoutContainer();
}

void ViewsWindowSidebars::Destroy(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  auto it = sidebars_.find(tab_index);
  if (it == sidebars_.end()) {
    return;
  }
  // This reference keeps the sidebar alive after its map entry is erased.
  CefRefPtr<PennyloomSidebar> sidebar = it->second;
  if (tab_index == active_tab_index_ && container_) {
    CefRefPtr<CefBrowserView> view = sidebar->GetBrowserView();
    if (view && view->IsAttached()) {
      container_->RemoveChildView(view);
    }
    // The next tab may slide into the same index. When tab 1 of three closes and its successor
    // becomes tab 1, Activate(1) would return early if the index still stood at 1.
    active_tab_index_ = -1;
  }
  sidebar->Destroy();
  sidebars_.erase(tab_index);
  last_url_by_tab_.erase(tab_index);
}

// True while the active tab shows a loaded web page and its sidebar has no browser yet. Once the
// view is attached and has its browser this turns false, so repeated calls do no harm. Other tabs
// are left to Activate, which makes the same check when they come to the front.
bool ViewsWindowSidebars::PageDue(int tab_index) {
  PennyloomTabManager* tabs = tab_manager();
  if (!host_.HasSidebars() || !tabs || tab_index != active_tab_index_) {
    return false;
  }
  CefRefPtr<PennyloomSidebar> sidebar = GetForTab(tab_index);
  return sidebar && !sidebar->GetBrowser() &&
         ShowsLoadedWebPage(tabs->GetTabState(tab_index));
}

void ViewsWindowSidebars::MakePageIfDue(int tab_index) {
  if (PageDue(tab_index)) {
    CefRefPtr<PennyloomSidebar> sidebar = GetForTab(tab_index);
    // Hidden, the view keeps its collapsed size; the page tells the web
    // application the tab's address once it is ready (OnSidebarReady).
    AttachView(sidebar);
    RelayoutContainer();
  }
}

// Unlike MakePageIfDue, this does not ask whether the tab has loaded a web page. Visibility stays
// as it is, so the page can be made while the sidebar is hidden.
void ViewsWindowSidebars::MakePageOfActive() {
  CefRefPtr<PennyloomSidebar> sidebar = GetActive();
  if (sidebar && !sidebar->GetBrowser()) {
    AttachView(sidebar);
    RelayoutContainer();
  }
}

// Adding the view to the window's view tree is what makes CEF create its browser. A view already
// attached is left alone, so callers need not check first.
void ViewsWindowSidebars::AttachView(CefRefPtr<PennyloomSidebar> sidebar) {
  CefRefPtr<CefBrowserView> view = sidebar->GetBrowserView();
  if (!container_ || !view || view->IsAttached()) {
    return;
  }
  views_style::AddFlexibleChildView(container_, view);
}

// Callers set visible_ beforehand: the relayout at the end has the window's draggable regions
// rebuilt, and the sidebar adds its own only while visible_ is true. Without a sidebar the
// container is still shown or hidden.
void ViewsWindowSidebars::ApplyVisibility(CefRefPtr<PennyloomSidebar> sidebar,
                                          bool visible) {
  ShowContainer(visible);
  if (sidebar && visible) {
    AttachView(sidebar);
  }
  if (sidebar) {
    sidebar->SetLayoutHidden(!visible);
    if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
      browser->GetHost()->WasResized();
    }
  }
  RelayoutContainer();
}

void ViewsWindowSidebars::ShowContainer(bool shown) {
  container_delegate_->SetSidebarVisible(shown);
  // Hidden, not only collapsed: a collapsed view keeps a column of its page
  // at the window's edge.
  if (container_)
    container_->SetVisible(shown);
}

void ViewsWindowSidebars::RelayoutContainer() {
  if (container_ && container_->IsAttached()) {
    if (CefRefPtr<CefView> parent = container_->GetParentView()) {
      // The parent is laid out again, not the container, because it divides the width between the
      // page and the sidebar.
      parent->InvalidateLayout();
    }
  }
  host_.UpdateDraggableRegions();
}

// Without tabs there is nothing to record, and visible_ alone holds the state.
void ViewsWindowSidebars::RememberVisibilityOfActiveTab() {
  if (PennyloomTabManager* tabs = tab_manager()) {
    visible_by_tab_[tabs->GetActiveTabIndex()] = visible_;
  }
}

void ViewsWindowSidebars::Toggle() {
  CEF_REQUIRE_UI_THREAD();
  if (toggle_in_progress_) {
    return;
  }
  const bool on_internal = host_.IsOnInternalPage();
  if (!container_ || !container_delegate_ || on_internal) {
    return;
  }
  // Showing and laying out views can call back into the window. The flag makes a nested Toggle or
  // ShowForWatching return instead of changing visible_ halfway through.
  toggle_in_progress_ = true;
  visible_ = !visible_;
  RememberVisibilityOfActiveTab();
  ApplyVisibility(GetActive(), visible_);
  toggle_in_progress_ = false;
}

// Only ever opens the sidebar: one that is already visible stays as it is and just gets the
// message.
void ViewsWindowSidebars::ShowForWatching() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<PennyloomSidebar> sidebar = GetActive();
  if (toggle_in_progress_ || host_.IsOnInternalPage() || !sidebar) {
    return;
  }
  if (!visible_ && container_ && container_delegate_) {
    visible_ = true;
    RememberVisibilityOfActiveTab();
    ApplyVisibility(sidebar, true);
  }
  if (sidebar->GetBrowser()) {
    // A page shown for the first time just now gets it once it is ready.
    sidebar->PostToPage("window.postMessage({id:'navigate-to-watching'},'*');");
    LOG(INFO) << "Sent navigate-to-watching message to sidebar";
  }
}

void ViewsWindowSidebars::WatchThisPage() {
  if (host_.IsOnInternalPage()) {
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = GetActive();
  CefRefPtr<CefBrowser> browser = host_.GetActiveBrowser();
  // Checked before anything is shown, so a tab without a sidebar or a main frame does not open an
  // empty container.
  if (!sidebar || !browser || !browser->GetMainFrame()) {
    return;
  }
  const std::string url = browser->GetMainFrame()->GetURL();
  if (!visible_ && container_ && container_delegate_) {
    visible_ = true;
    AttachView(sidebar);
    ShowContainer(true);
    if (container_->IsAttached()) {
      if (CefRefPtr<CefView> parent = container_->GetParentView()) {
        parent->InvalidateLayout();
      }
    }
    host_.UpdateDraggableRegions();
  }
  sidebar->SendNavigateMessage(url, "");
}

// Catches up on what OnAddressChanged could not deliver while the page was loading. A recorded
// address means the page has been told already, so nothing is sent twice unless the page came back
// in a new renderer.
void ViewsWindowSidebars::OnSidebarReady(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "The sidebar of tab " << tab_index << " is ready";
  std::string& last_url = last_url_by_tab_[tab_index];
  CefRefPtr<PennyloomSidebar> ready = GetForTab(tab_index);
  if (ready && ready->TakePageCameBack()) {
    // A page that came back in a new renderer knows no address yet.
    last_url.clear();
  }
  if (!last_url.empty()) {
    return;
  }
  PennyloomTabManager* tabs = tab_manager();
  // Looks up the tab the sidebar belongs to, not the active one, since a sidebar may become ready
  // after the user has switched tabs.
  const TabState* state = tabs ? tabs->GetTabState(tab_index) : nullptr;
  CefRefPtr<CefBrowser> browser = state && state->browser_view
                                      ? state->browser_view->GetBrowser()
                                      : nullptr;
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) {
    return;
  }
  const std::string url = frame->GetURL();
  // Nothing is recorded for these pages, so the next web address in the tab still counts as new.
  if (url.empty() || url.starts_with("pennyloom://") ||
      url.starts_with("pennyloom-colossix://") || url == "about:blank") {
    return;
  }
  if (CefRefPtr<PennyloomSidebar> sidebar = GetForTab(tab_index)) {
    sidebar->SendURLChangedMessage(url);
    // Stored in the shortened form OnAddressChanged compares with; the full address would make the
    // same page look like another one.
    last_url_by_tab_[tab_index] = url.substr(0, url.find_first_of("?#"));
  }
}

CefRefPtr<PennyloomSidebar> ViewsWindowSidebars::GetActive() {
  return active_tab_index_ >= 0 ? GetForTab(active_tab_index_) : nullptr;
}

// Uses find and not operator[], which would insert a null sidebar for an unknown tab; several
// loops over the map call into its entries without a null check.
CefRefPtr<PennyloomSidebar> ViewsWindowSidebars::GetForTab(int tab_index) {
  auto it = sidebars_.find(tab_index);
  return it != sidebars_.end() ? it->second : nullptr;
}

// Maps a browser back to its tab. Sidebars whose page has not been made yet are passed over, and
// -1 means the browser belongs to no sidebar.
int ViewsWindowSidebars::FindTabIndexByBrowserId(int browser_id) {
  for (const auto& [key, sidebar] : sidebars_) {
    CefRefPtr<CefBrowser> browser = sidebar->GetBrowser();
    if (browser && browser->GetIdentifier() == browser_id) {
      return key;
    }
  }
  return -1;
}

void ViewsWindowSidebars::ShowDevToolsOfActive() {
  CefRefPtr<PennyloomSidebar> sidebar = GetActive();
  if (sidebar && sidebar->IsValid()) {
    if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
      browser->GetHost()->ShowDevTools(CefWindowInfo(), nullptr,
                                       CefBrowserSettings(), CefPoint());
    }
  }
}

void ViewsWindowSidebars::CloseBrowsers() {
  for (auto& [tab_index, sidebar] : sidebars_) {
    if (sidebar) {
      if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
        // True forces the close, so a beforeunload handler in the page cannot hold it up. The
        // sidebars stay in the map until DestroyAll.
        browser->GetHost()->CloseBrowser(true);
      }
    }
  }
}

void ViewsWindowSidebars::DestroyAll() {
  for (auto& [tab_index, sidebar] : sidebars_) {
    if (sidebar) {
      sidebar->Destroy();
    }
  }
  sidebars_.clear();
  // With the container gone, Activate, AttachView and Toggle return early, so late calls during
  // teardown attach nothing.
  container_ = nullptr;
}

void ViewsWindowSidebars::Clear() {
  DestroyAll();
  last_url_by_tab_.clear();
  // Reset so that the first tab activated afterwards is not taken for the one already active.
  // AddContainer has to run again before a sidebar can be attached.
  active_tab_index_ = -1;
}

}  // namespace client
