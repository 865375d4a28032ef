/*
 * Passes changes of the tab list on to the window, its sidebars and its page scripts, and makes
 * optional pages late. Insertions, removals and moves shift the state kept per tab index, while
 * activations and updates of the active tab refresh what the window shows. An update can also post
 * one delayed task, which makes the omnibar's dropdown and then the hidden sidebar's page. That
 * task posts itself again while the processors are too busy for the sidebar.
 */
#include "pennyloom/browser/window/views_window_tab_observer.h"

#include <string>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/own_page_renewal.h"
#include "pennyloom/browser/window/blocked_popup_notice.h"
#include "pennyloom/browser/window/views_window_page_scripts.h"
#include "pennyloom/browser/window/views_window_sidebars.h"

namespace client {

namespace {

// Long enough for the loaded page's own first work and its first paints.
constexpr int64_t kOptionalPagesDelayMs = 250;
// The hidden sidebar's page waits while some task waited for a processor
// more than this share of the time since the last look, looking again this
// often, at most this long.
constexpr double kBusyProcessorsShare = 0.2;
constexpr int64_t kBusyRecheckMs = 500;
// Compared only when the task looks again, so the page can come about one recheck later than this.
constexpr auto kLongestSidebarWait = std::chrono::seconds(10);

}  // namespace

ViewsWindowTabObserver::ViewsWindowTabObserver(
    Host& host,
    ViewsWindowSidebars& sidebars,
    ViewsWindowPageScripts& page_scripts)
    : host_(host), sidebars_(sidebars), page_scripts_(page_scripts) {}

void ViewsWindowTabObserver::OnTabCreated(int index, const TabState& state) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab created at index " << index
            << " with title: " << state.title;
  // Sidebar state is keyed by tab index, so an insertion that went unreported would leave the
  // state of later tabs under the wrong index.
  if (host_.HasSidebars()) {
    page_scripts_.OnTabInserted(index);
    sidebars_.OnTabInserted(index);
  }
  host_.SyncTabStripState();
}

void ViewsWindowTabObserver::OnTabClosed(int index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab closed at index " << index;
  if (host_.HasSidebars()) {
    sidebars_.OnTabRemoved(index);
    page_scripts_.OnTabRemoved(index);
  }
  host_.SyncTabStripState();
  PennyloomTabManager* tabs = tab_manager();
  // The count must already leave out the closed tab, or closing the last one would not close the
  // window.
  if (tabs && tabs->GetTabCount() == 0) {
    host_.Close(false);
    return;
  }
  // Drawing the tab closed left garbage in the browser's pages.
  OwnPageRenewal::GetInstance()->LookAfterRest();
}

void ViewsWindowTabObserver::OnTabActivated(int index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab activated at index " << index;
  // The search belonged to the page shown before.
  if (FindBar* find_bar = host_.GetFindBar().get()) {
    find_bar->Hide();
  }
  PennyloomTabManager* tabs = tab_manager();
  const TabState* state = tabs ? tabs->GetTabState(index) : nullptr;
  ShowPageNotice(state);
  // An activation reported during a sidebar toggle leaves the sidebars and page scripts alone; the
  // rest of the window still follows the tab.
  if (host_.HasSidebars() && !sidebars_.toggle_in_progress()) {
    sidebars_.OnTabActivated(index, state);
    page_scripts_.OnTabActivated(index);
  }
  if (state) {
    // Copies: the calls below may change the tab list.
    const std::string title = state->title;
    const CefRefPtr<CefImage> favicon = state->favicon;
    const std::string url = state->url;
    const std::string typed_url = state->typed_url;
    const bool is_loading = state->is_loading;
    const bool can_go_back = state->can_go_back;
    const bool can_go_forward = state->can_go_forward;
    host_.SetTitle(title);
    // A tab without an icon leaves the window's present icon in place.
    if (favicon) {
      host_.SetFavicon(favicon);
    }
    host_.SetAddress(url);
    // The typed address goes in after the page's own, so it is the last one the window is given.
    if (!typed_url.empty()) {
      host_.ShowAddress(typed_url);
    }
    host_.SetLoadingState(is_loading, can_go_back, can_go_forward);
  }
  host_.SyncTabStripState();
}

// A background tab's update reaches only the tab strip; the title, icon, loading state and notice
// are touched for the active tab alone.
void ViewsWindowTabObserver::OnTabUpdated(int index, const TabState& state) {
  CEF_REQUIRE_UI_THREAD();
  PennyloomTabManager* tabs = tab_manager();
  if (tabs && tabs->GetActiveTabIndex() == index) {
    MakeOptionalPagesSoon(index, state);
    ShowPageNotice(&state);
    const std::string title = state.title;
    const CefRefPtr<CefImage> favicon = state.favicon;
    const bool is_loading = state.is_loading;
    const bool can_go_back = state.can_go_back;
    const bool can_go_forward = state.can_go_forward;
    host_.SetTitle(title);
    if (favicon) {
      host_.SetFavicon(favicon);
    }
    host_.SetLoadingState(is_loading, can_go_back, can_go_forward);
  }
  host_.SyncTabStripState();
}

void ViewsWindowTabObserver::OnTabMoved(int from_index, int to_index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab moved from " << from_index << " to "
            << to_index;
  if (host_.HasSidebars()) {
    sidebars_.OnTabMoved(from_index, to_index);
    page_scripts_.OnTabMoved(from_index, to_index);
  }
  host_.SyncTabStripState();
}

void ViewsWindowTabObserver::OnTabPageLoaded(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (host_.HasSidebars()) {
    page_scripts_.OnTabPageLoaded(index);
  }
}

// Without an active state or a blocked pop-up, both texts are set empty, so a notice from the
// former tab doesn't linger.
void ViewsWindowTabObserver::ShowPageNotice(const TabState* active) {
  NoticeBar* notice_bar = host_.GetNoticeBar().get();
  if (!notice_bar) {
    return;
  }
  const std::string url = active ? active->blocked_popup_url : std::string();
  notice_bar->SetPageNotice(
      url.empty() ? std::string() : blocked_popup_notice::TextFor(url),
      url.empty() ? std::string() : blocked_popup_notice::ActionFor(url));
}

// May be called on each update of the active tab: while a task is pending, or when neither page is
// due, it does nothing, so a burst of updates leads to one task.
void ViewsWindowTabObserver::MakeOptionalPagesSoon(int index,
                                                   const TabState& state) {
  if (optional_pages_pending_ ||
      (!sidebars_.PageDue(index) && !host_.OmnibarDropdownDue(state))) {
    return;
  }
  // The processors are looked at from the load on.
  processors_.ShareWaitedSinceLastCall();
  // The share returned above is dropped on purpose: that call starts a new interval, so the task's
  // first look covers about these 250 ms.
  MakeOptionalPagesAfter(kOptionalPagesDelayMs);
}

// The flag stays set until the task runs. The weak pointer turns the task into nothing if this
// object is destroyed first.
void ViewsWindowTabObserver::MakeOptionalPagesAfter(int64_t delay_ms) {
  optional_pages_pending_ = true;
  CefPostDelayedTask(TID_UI,
                     base::BindOnce(&ViewsWindowTabObserver::MakeOptionalPages,
                                    weak_factory_.GetWeakPtr()),
                     delay_ms);
}

void ViewsWindowTabObserver::MakeOptionalPages() {
  CEF_REQUIRE_UI_THREAD();
  // Cleared before the early returns, or one of them would keep later updates from posting a task.
  optional_pages_pending_ = false;
  // A window that has closed meanwhile makes nothing.
  CefWindow* window = host_.GetWindow().get();
  PennyloomTabManager* tabs = tab_manager();
  if (!window || window->IsClosed() || !tabs) {
    return;
  }
  // Takes the tab active now, which may be another than the one whose update posted the task.
  const int index = tabs->GetActiveTabIndex();
  const TabState* state = tabs->GetTabState(index);
  if (!state) {
    return;
  }
  // The dropdown doesn't wait for the processors, and this call is repeated at each recheck.
  host_.MakeOmnibarDropdownOnceLoaded(*state);
  if (!sidebars_.PageDue(index)) {
    // Nothing is waiting any more, so the next page due gets the full time limit instead of the
    // rest of this one.
    sidebar_waits_since_.reset();
    return;
  }
  if (!HiddenSidebarPageMayCome()) {
    // Sets the pending flag again, so updates during the wait don't start a second chain of tasks.
    MakeOptionalPagesAfter(kBusyRecheckMs);
    return;
  }
  // Time counts from the first look; a page let through at that look logs about 0 ms.
  if (sidebar_waits_since_) {
    LOG(INFO) << "The hidden sidebar's page comes after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - *sidebar_waits_since_)
                     .count()
              << " ms of busy processors";
  }
  sidebar_waits_since_.reset();
  sidebars_.MakePageIfDue(index);
}

// Each call also ends one measuring interval and starts the next, so it belongs once in each run
// of the task. The first call starts the clock for the time limit.
bool ViewsWindowTabObserver::HiddenSidebarPageMayCome() {
  const auto now = std::chrono::steady_clock::now();
  if (!sidebar_waits_since_) {
    sidebar_waits_since_ = now;
  }
  // Without word of the processors, the page comes as it would anyway.
  const std::optional<double> waited = processors_.ShareWaitedSinceLastCall();
  // A share of 0.2 still passes. With 0.3 the page waits, and a later look at 0.15 lets it come;
  // if the share stays above 0.2, the first look at 10 seconds or more does.
  return !waited || *waited <= kBusyProcessorsShare ||
         now - *sidebar_waits_since_ >= kLongestSidebarWait;
}

}  // namespace client
