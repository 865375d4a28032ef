#include "pennyloom/browser/window/views_window_tab_observer.h"

#include <string>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/window/blocked_popup_notice.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

namespace {

// Long enough for the loaded page's own first work and its first paints.
constexpr int64_t kOptionalPagesDelayMs = 250;

}  // namespace

ViewsWindowTabObserver::ViewsWindowTabObserver(ViewsWindow& owner)
    : owner_(owner) {}

void ViewsWindowTabObserver::OnTabCreated(int index, const TabState& state) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab created at index " << index
            << " with title: " << state.title;
  if (owner_.with_sidebar_) {
    owner_.page_scripts_->OnTabInserted(index);
    owner_.sidebars_->OnTabInserted(index);
  }
  owner_.SyncTabStripState();
}

void ViewsWindowTabObserver::OnTabClosed(int index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab closed at index " << index;
  if (owner_.with_sidebar_) {
    owner_.sidebars_->OnTabRemoved(index);
    owner_.page_scripts_->OnTabRemoved(index);
  }
  owner_.SyncTabStripState();
  if (owner_.tab_manager_ && owner_.tab_manager_->GetTabCount() == 0) {
    owner_.Close(false);
  }
}

void ViewsWindowTabObserver::OnTabActivated(int index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab activated at index " << index;
  // The search belonged to the page shown before.
  if (owner_.find_bar_) {
    owner_.find_bar_->Hide();
  }
  const TabState* state =
      owner_.tab_manager_ ? owner_.tab_manager_->GetTabState(index) : nullptr;
  ShowPageNotice(state);
  if (owner_.with_sidebar_ && !owner_.sidebars_->toggle_in_progress()) {
    owner_.sidebars_->OnTabActivated(index, state);
    owner_.page_scripts_->OnTabActivated(index);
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
    owner_.SetTitle(title);
    if (favicon) {
      owner_.SetFavicon(favicon);
    }
    owner_.SetAddress(url);
    if (!typed_url.empty()) {
      owner_.ShowAddress(typed_url);
    }
    owner_.SetLoadingState(is_loading, can_go_back, can_go_forward);
  }
  owner_.SyncTabStripState();
}

void ViewsWindowTabObserver::OnTabUpdated(int index, const TabState& state) {
  CEF_REQUIRE_UI_THREAD();
  if (owner_.tab_manager_ &&
      owner_.tab_manager_->GetActiveTabIndex() == index) {
    MakeOptionalPagesSoon(index, state);
    ShowPageNotice(&state);
    const std::string title = state.title;
    const CefRefPtr<CefImage> favicon = state.favicon;
    const bool is_loading = state.is_loading;
    const bool can_go_back = state.can_go_back;
    const bool can_go_forward = state.can_go_forward;
    owner_.SetTitle(title);
    if (favicon) {
      owner_.SetFavicon(favicon);
    }
    owner_.SetLoadingState(is_loading, can_go_back, can_go_forward);
  }
  owner_.SyncTabStripState();
}

void ViewsWindowTabObserver::OnTabMoved(int from_index, int to_index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab moved from " << from_index << " to "
            << to_index;
  if (owner_.with_sidebar_) {
    owner_.sidebars_->OnTabMoved(from_index, to_index);
    owner_.page_scripts_->OnTabMoved(from_index, to_index);
  }
  owner_.SyncTabStripState();
}

void ViewsWindowTabObserver::OnTabPageLoaded(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (owner_.with_sidebar_) {
    owner_.page_scripts_->OnTabPageLoaded(index);
  }
}

void ViewsWindowTabObserver::ShowPageNotice(const TabState* active) {
  if (!owner_.notice_bar_) {
    return;
  }
  const std::string url = active ? active->blocked_popup_url : std::string();
  owner_.notice_bar_->SetPageNotice(
      url.empty() ? std::string() : blocked_popup_notice::TextFor(url),
      url.empty() ? std::string() : blocked_popup_notice::ActionFor(url));
}

void ViewsWindowTabObserver::MakeOptionalPagesSoon(int index,
                                                   const TabState& state) {
  if (optional_pages_pending_ ||
      (!owner_.sidebars_->PageDue(index) &&
       !owner_.omnibar_handler_->DropdownDue(state))) {
    return;
  }
  optional_pages_pending_ = true;
  CefPostDelayedTask(TID_UI,
                     base::BindOnce(&ViewsWindowTabObserver::MakeOptionalPages,
                                    weak_factory_.GetWeakPtr()),
                     kOptionalPagesDelayMs);
}

void ViewsWindowTabObserver::MakeOptionalPages() {
  CEF_REQUIRE_UI_THREAD();
  optional_pages_pending_ = false;
  // A window that has closed meanwhile makes nothing.
  if (!owner_.window_ || owner_.window_->IsClosed() || !owner_.tab_manager_) {
    return;
  }
  const int index = owner_.tab_manager_->GetActiveTabIndex();
  const TabState* state = owner_.tab_manager_->GetTabState(index);
  if (!state) {
    return;
  }
  owner_.sidebars_->MakePageIfDue(index);
  owner_.omnibar_handler_->MakeDropdownOnceLoaded(*state);
}

}  // namespace client
