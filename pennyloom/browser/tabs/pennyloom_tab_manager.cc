/*
 * Keeps one window's ordered list of tabs, each with its own browser view in a shared container,
 * and shows the active tab's view or, when its renderer has ended, a notice in its place. Tabs
 * enter through InsertTab, whether made by CreateTab or adopted from a popup, and get their
 * browser id later in OnAfterCreated. From then on browser events find their tab by that id,
 * because indices shift as tabs open, close and move. Changes are written to the tab first, then
 * told to the observers and, for the active tab, to the window. Initialize must come before any
 * tab is created, and the work belongs on the UI thread.
 */
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_session_history.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_client_handler.h"
#include "pennyloom/browser/window/blocked_popup_notice.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

namespace {

const char kNewTabTitle[] = "New Tab";

constexpr size_t kMaxTitleBytes = 100;
// Leaves room for the three dots: 97 + 3 = 100, the limit above.
constexpr size_t kTruncatedTitleBytes = 97;
constexpr double kTitleThrottleSeconds = 0.1;
constexpr int kFaviconSize = 16;
// As many as the history keeps.
constexpr size_t kClosedTabsKept = 10;

// Seconds on a clock that isn't moved by changes to the system time, in steps of a millisecond:
// 1234 ms becomes 1.234. Good for measuring intervals, not for telling the time of day.
double MonotonicSeconds() {
  const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch)
             .count() /
         1000.0;
}

// Cuts |title| to 97 bytes plus "..." when longer than 100 bytes, never in
// the middle of a UTF-8 character.
std::string TruncateTitle(std::string title) {
  if (title.size() <= kMaxTitleBytes) {
    return title;
  }
  size_t cut = kTruncatedTitleBytes;
  // title[cut] is the first byte to be dropped. If it continues a character, the cut moves back to
  // that character's first byte. With a three-byte character at bytes 96 to 98, the cut goes from
  // 97 to 96, and the result is 96 bytes plus the dots.
  while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  title.resize(cut);
  return title + "...";
}

// |image| as a PNG "data:" URL, which the tab strip page shows without
// loading anything; empty when it can't be encoded.
std::string PngDataUrl(CefRefPtr<CefImage> image) {
  int width = 0;
  int height = 0;
  CefRefPtr<CefBinaryValue> png =
      image ? image->GetAsPNG(1.0f, /*with_transparency=*/true, width, height)
            : nullptr;
  if (!png || png->GetSize() == 0) {
    return std::string();
  }
  return "data:image/png;base64," +
         CefBase64Encode(png->GetRawData(), png->GetSize()).ToString();
}

}  // namespace

// Hands a downloaded favicon to the manager, which it keeps alive until
// then; the tab is looked up again by browser id when the image arrives.
class PennyloomTabManager::FaviconCallback : public CefDownloadImageCallback {
 public:
  FaviconCallback(CefRefPtr<PennyloomTabManager> manager, int browser_id)
      : manager_(manager), browser_id_(browser_id) {}

  void OnDownloadImageFinished(const CefString& image_url,
                               int http_status_code,
                               CefRefPtr<CefImage> image) override {
    // The HTTP status is not looked at: a failed download shows as a missing or empty image, which
    // the manager replaces with the default icon.
    manager_->OnFaviconDownloaded(browser_id_, image_url, image);
  }

 private:
  CefRefPtr<PennyloomTabManager> manager_;
  const int browser_id_;

  IMPLEMENT_REFCOUNTING(FaviconCallback);
};

// The window is held as a plain pointer and must outlive its use here.
PennyloomTabManager::PennyloomTabManager(ViewsWindow* views_window)
    : views_window_(views_window) {
  CHECK(views_window_);
}

// Sets up what CreateTab needs: the container, the client and the request context. A storage
// failure is logged and the set-up goes on.
void PennyloomTabManager::Initialize(
    CefRefPtr<CefPanel> container,
    CefRefPtr<CefClient> client,
    CefRefPtr<CefRequestContext> request_context) {
  CEF_REQUIRE_UI_THREAD();
  if (!PennyloomStorageManager::GetInstance()->InitializeForProfile(
          "Default")) {
    LOG(ERROR) << "PennyloomTabManager: Failed to initialize storage";
  }
  browser_container_ = container;
  client_ = new PennyloomTabClientHandler(this, /*use_alloy_style=*/true);
  request_context_ = request_context;
  // The notice's panel joins the same container as the tab views. It is made hidden, and
  // UpdateEndedTabNotice decides when it shows.
  ended_notice_ = new EndedTabNotice(this);
  views_style::AddFlexibleChildView(browser_container_,
                                    ended_notice_->GetPanel());
}

// Makes a tab without bringing it to the front, unless it is the first one. Returns its index, or
// -1 before Initialize has given a container. Callers that want the tab in front call ActivateTab
// with the result.
int PennyloomTabManager::CreateTab(std::string url, int index) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_container_) {
    return -1;
  }
  LOG(INFO) << "PennyloomTabManager: Created a tab";

  TabState state;
  state.url = url;
  state.title = kNewTabTitle;
  state.favicon = CreateDefaultFavicon();
  state.browser_view = CefBrowserView::CreateBrowserView(
      client_, url, CefBrowserSettings(), nullptr, request_context_, this);
  return InsertTab(std::move(state), index);
}

int PennyloomTabManager::InsertTab(TabState state, int index) {
  const int count = static_cast<int>(tabs_.size());
  // A negative index, or one past the end, appends: with 4 tabs, -1 and 9 both become 4.
  if (index < 0 || index > count) {
    index = count;
  }
  // Copied before the state is moved into the list, since the moved-from state can't be relied on
  // to hold it.
  CefRefPtr<CefBrowserView> view = state.browser_view;
  tabs_.insert(tabs_.begin() + index, std::move(state));
  // Keeps the active index on the same tab. With tab 2 active, inserting at 2 pushes that tab to
  // 3, while inserting at 3 leaves it alone.
  if (active_tab_index_ >= 0 && index <= active_tab_index_) {
    ++active_tab_index_;
  }
  AttachView(view);
  NotifyTabCreated(index);
  // The first tab has no other to stand behind, so it becomes active at once; a caller that
  // activates it again hits the early return in ActivateTab.
  if (tabs_.size() == 1) {
    ActivateTab(0);
  }
  return index;
}

// Hidden before it is added, so that a background tab doesn't cover the active page;
// UpdateBrowserViewVisibility shows it later.
void PennyloomTabManager::AttachView(CefRefPtr<CefBrowserView> view) {
  view->SetVisible(false);
  views_style::AddFlexibleChildView(browser_container_, view);
}

// Switches the visible view first, then the window's address, loading state and title, then tells
// the observers, and gives out the keyboard last. Activating the active tab does nothing, so a
// caller that needs a full refresh must reset active_tab_index_ first, as CloseTab does.
void PennyloomTabManager::ActivateTab(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsValidIndex(index)) {
    return;
  }
  if (index == active_tab_index_) {
    return;
  }
  active_tab_index_ = index;
  UpdateBrowserViewVisibility();

  // Copies: the window may change the tab list from its callbacks.
  const TabState state = tabs_[index];
  views_window_->SetAddress(state.url);
  views_window_->SetLoadingState(state.is_loading, state.can_go_back,
                                 state.can_go_forward);
  views_window_->SetTitle(state.title);

  NotifyTabActivated(index);

  // Looks at active_tab_index_ again instead of index, because the callbacks above may have
  // changed the list or the active tab.
  if (IsValidIndex(active_tab_index_) &&
      tabs_[active_tab_index_].renderer_ended && ended_notice_) {
    ended_notice_->FocusReload();
  } else if (CefRefPtr<CefBrowserView> view = GetActiveBrowserView()) {
    view->RequestFocus();
  }
}

// The pointer goes into the vector: it must not be kept across anything that adds, removes or
// moves tabs.
TabState* PennyloomTabManager::GetTabState(int index) {
  return IsValidIndex(index) ? &tabs_[index] : nullptr;
}

std::optional<int64_t> PennyloomTabManager::GetTabVisitId(int index) const {
  if (!IsValidIndex(index)) {
    return std::nullopt;
  }
  // Visits are kept under the browser's id, so the answer follows the tab when its index changes.
  return visits_->VisitId(tabs_[index].browser_id);
}

int PennyloomTabManager::FindTabIndexByBrowserId(int browser_id) const {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].browser_id == browser_id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Null while no tab is active.
CefRefPtr<CefBrowserView> PennyloomTabManager::GetActiveBrowserView() {
  return IsValidIndex(active_tab_index_) ? tabs_[active_tab_index_].browser_view
                                         : nullptr;
}

// Takes the browser straight from the view, without BoundBrowser's check that OnAfterCreated has
// registered it.
CefRefPtr<CefBrowser> PennyloomTabManager::GetActiveBrowser() {
  CefRefPtr<CefBrowserView> view = GetActiveBrowserView();
  return view ? view->GetBrowser() : nullptr;
}

// The active tab's browser comes first, the rest follow in strip order. Tabs without a registered
// browser are left out, so positions here are not tab indices.
std::vector<CefRefPtr<CefBrowser>> PennyloomTabManager::GetTabBrowsers() {
  CEF_REQUIRE_UI_THREAD();
  std::vector<CefRefPtr<CefBrowser>> browsers;
  if (CefRefPtr<CefBrowser> active = BoundBrowser(active_tab_index_)) {
    browsers.push_back(active);
  }
  for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
    if (i == active_tab_index_) {
      continue;
    }
    if (CefRefPtr<CefBrowser> browser = BoundBrowser(i)) {
      browsers.push_back(browser);
    }
  }
  return browsers;
}

// Observers are not owned: each must be removed before it is destroyed.
void PennyloomTabManager::AddObserver(Observer* observer) {
  observers_.push_back(observer);
}

void PennyloomTabManager::RemoveObserver(Observer* observer) {
  std::erase(observers_, observer);
}

// static
CefRefPtr<CefImage> PennyloomTabManager::CreateDefaultFavicon() {
  // A light grey disc of radius 7 with a darker ring, centred on (8, 8).
  std::vector<uint8_t> pixels(kFaviconSize * kFaviconSize * 4, 0);
  for (int y = 0; y < kFaviconSize; ++y) {
    for (int x = 0; x < kFaviconSize; ++x) {
      // Squared distance from the centre, which avoids a square root. Pixel (8, 1) gives 49 and is
      // light grey, (8, 0) gives 64 and belongs to the ring, and (0, 0) gives 128 and stays
      // transparent.
      const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
      uint8_t* pixel = &pixels[(y * kFaviconSize + x) * 4];
      if (d <= 64) {
        const uint8_t grey = d <= 49 ? 180 : 120;
        pixel[0] = pixel[1] = pixel[2] = grey;
        pixel[3] = 255;
      }
    }
  }
  CefRefPtr<CefImage> image = CefImage::CreateImage();
  // Alpha here is either 0 with black or 255, so the premultiplied values equal the plain ones.
  image->AddBitmap(1.0f, kFaviconSize, kFaviconSize, CEF_COLOR_TYPE_RGBA_8888,
                   CEF_ALPHA_TYPE_PREMULTIPLIED, pixels.data(), pixels.size());
  return image;
}

// Brings the views in line with the active index and the renderer_ended flags. Call it after
// changing either one. A tab without a view is skipped.
void PennyloomTabManager::UpdateBrowserViewVisibility() {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    CefRefPtr<CefBrowserView> view = tabs_[i].browser_view;
    if (!view) {
      continue;
    }
    // An ended page shows nothing: the notice stands in its place.
    const bool visible =
        static_cast<int>(i) == active_tab_index_ && !tabs_[i].renderer_ended;
    // Set only on a real change, so views already in the right state are left alone.
    if (view->IsVisible() != visible) {
      view->SetVisible(visible);
    }
    if (visible && view->IsAttached()) {
      // Setting the same bounds again lays the shown browser out anew.
      const CefRect bounds = view->GetBounds();
      if (bounds.width > 0 && bounds.height > 0) {
        view->SetBounds(bounds);
      }
    }
  }
  UpdateEndedTabNotice();
  if (browser_container_) {
    browser_container_->InvalidateLayout();
  }
}

// Shows the notice for the active tab if its renderer has ended, and hides it otherwise, no active
// tab included. After CloseAllTabs there is no notice left and nothing happens.
void PennyloomTabManager::UpdateEndedTabNotice() {
  if (!ended_notice_) {
    return;
  }
  const TabState* active =
      IsValidIndex(active_tab_index_) ? &tabs_[active_tab_index_] : nullptr;
  if (active && active->renderer_ended) {
    ended_notice_->Show(active->ended_status);
  } else {
    ended_notice_->Hide();
  }
}

// Decided by the request context given to Initialize, so it covers the window's tabs together. It
// keeps addresses and titles out of the visits and closed tabs out of the history.
bool PennyloomTabManager::IsOffTheRecord() const {
  return PennyloomProfileManager::GetInstance()->IsGuestRequestContext(
      request_context_);
}

// ---- Tab operations ----

void PennyloomTabManager::CloseTab(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsValidIndex(index)) {
    LOG(WARNING) << "PennyloomTabManager: Invalid tab index: " << index;
    return;
  }
  if (tabs_.size() == 1) {
    // The window keeps its last tab: it goes to the start page instead.
    NavigateActiveTab(kStartPageUrl);
    return;
  }

  const TabState& state = tabs_[index];
  // AddClosedTab stands last in the condition, so it isn't called for blank or start pages or in a
  // private window. A place is remembered only when the history took the tab, because
  // ReopenClosedTab pairs the two by address.
  if (!state.url.empty() && state.url != "about:blank" &&
      state.url != kStartPageUrl && !IsOffTheRecord() &&
      PennyloomHistoryManager::GetInstance()->AddClosedTab(state.url,
                                                           state.title)) {
    // The oldest place goes first: with 10 stored, one is dropped before the next is added, so the
    // list stays at 10.
    if (closed_tab_places_.size() == kClosedTabsKept) {
      closed_tab_places_.erase(closed_tab_places_.begin());
    }
    CefRefPtr<CefBrowser> browser =
        state.browser_view ? state.browser_view->GetBrowser() : nullptr;
    closed_tab_places_.push_back(
        {state.url, index, browser ? CefSaveBrowserHistory(browser) : nullptr});
  }

  // Copied because state refers to an element that is erased further down.
  const int browser_id = state.browser_id;
  if (CefRefPtr<CefBrowserView> view = state.browser_view) {
    CefRefPtr<CefBrowser> browser = view->GetBrowser();
    if (view->IsAttached()) {
      browser_container_->RemoveChildView(view);
    }
    if (browser) {
      // Never closed inside the call: the engine may still be reporting.
      CefPostTask(TID_UI, base::BindOnce(
                              [](CefRefPtr<CefBrowser> browser) {
                                browser->GetHost()->CloseBrowser(true);
                              },
                              browser));
    }
  }
  // A tab whose browser was never registered still has -1 and owns no entries in these maps. The
  // remaining per-browser records go in OnBeforeClose.
  if (browser_id != -1) {
    browser_views_.erase(browser_id);
    title_update_times_.erase(browser_id);
    pending_titles_.erase(browser_id);
  }

  const bool was_active = index == active_tab_index_;
  int next_active = active_tab_index_;
  if (was_active) {
    // Worked out with the closing tab still counted. Of three tabs, closing active tab 1 gives 1,
    // where the old tab 2 lands; closing active tab 2 gives 1, its left neighbour. Closing tab 0
    // while 2 is active gives 1, the same tab one place lower.
    next_active = index < static_cast<int>(tabs_.size()) - 1
                      ? index
                      : std::max(0, index - 1);
  } else if (index < active_tab_index_) {
    --next_active;
  }

  tabs_.erase(tabs_.begin() + index);
  NotifyTabClosed(index);

  if (was_active) {
    // Without this reset ActivateTab would return early when the next tab takes over the same
    // index, and its view would stay hidden.
    active_tab_index_ = -1;
    ActivateTab(next_active);
  } else {
    active_tab_index_ = next_active;
    UpdateBrowserViewVisibility();
  }
  LOG(INFO) << "PennyloomTabManager: Closed tab at index " << index;
}

// Takes the latest closed tab from the history, recreates it near its old place and activates it.
// Returns -1 when the history has none or no tab could be made.
int PennyloomTabManager::ReopenClosedTab() {
  CEF_REQUIRE_UI_THREAD();
  ClosedTabEntry entry;
  if (!PennyloomHistoryManager::GetInstance()->PopClosedTab(&entry)) {
    return -1;
  }
  // Taken before CreateTab, so the new tab can't affect the pinned count used to place it. An
  // index beyond the present end makes InsertTab append.
  ClosedTabPlace place = TakeClosedTabPlace(entry.url);
  const int index = CreateTab(entry.url, place.index);
  if (index < 0) {
    return index;
  }
  // Its Back list comes back with it; the page it showed loads from there.
  CefRefPtr<CefBrowserView> view = tabs_[index].browser_view;
  CefRefPtr<CefBrowser> browser = view ? view->GetBrowser() : nullptr;
  if (browser && place.history &&
      !CefRestoreBrowserHistory(browser, place.history)) {
    LOG(WARNING) << "PennyloomTabManager: A reopened tab's history was lost";
  }
  ActivateTab(index);
  return index;
}

// Searches from the newest entry, so of two closed tabs with the same address the later one is
// used first. The entry is removed, and a default ClosedTabPlace is returned when nothing matches.
PennyloomTabManager::ClosedTabPlace PennyloomTabManager::TakeClosedTabPlace(
    const std::string& url) {
  for (auto it = closed_tab_places_.rbegin(); it != closed_tab_places_.rend();
       ++it) {
    if (it->url == url) {
      ClosedTabPlace place = std::move(*it);
      // erase needs a forward iterator, and a reverse iterator's base() points one element past
      // the one it names. For the last of three entries base() is 3, and std::next(it).base() is
      // 2, the entry itself.
      closed_tab_places_.erase(std::next(it).base());
      // Pinned tabs stay at the strip's start: it comes right after them.
      place.index = std::max(place.index, PinnedCount());
      return place;
    }
  }
  return ClosedTabPlace();
}

// Also the index of the first unpinned tab, since pinned tabs stand together at the start.
int PennyloomTabManager::PinnedCount() const {
  return static_cast<int>(
      std::count_if(tabs_.begin(), tabs_.end(),
                    [](const TabState& state) { return state.is_pinned; }));
}

// Moves a tab so that it ends up at to_index, within its own group. With two pinned tabs, a pinned
// one may go to 0 or 1 and an unpinned one to 2 or beyond; other moves are logged and dropped.
void PennyloomTabManager::MoveTab(int from_index, int to_index) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsValidIndex(from_index) || !IsValidIndex(to_index) ||
      from_index == to_index) {
    return;
  }
  const int pinned = PinnedCount();
  if (tabs_[from_index].is_pinned && to_index >= pinned) {
    LOG(INFO) << "MoveTab: Cannot move pinned tab " << from_index
              << " past pinned boundary " << pinned;
    return;
  }
  if (!tabs_[from_index].is_pinned && to_index < pinned) {
    LOG(INFO) << "MoveTab: Cannot move unpinned tab " << from_index
              << " before pinned boundary " << pinned;
    return;
  }

  TabState moving = std::move(tabs_[from_index]);
  tabs_.erase(tabs_.begin() + from_index);
  // The index is not adjusted for the removal above, so it names the final place: moving A from 0
  // to 2 in A B C D gives B C A D.
  tabs_.insert(tabs_.begin() + to_index, std::move(moving));

  const int active = active_tab_index_;
  // Keeps the same tab active. With tab 2 active, a move from 0 to 3 leaves it at 1, and a move
  // from 4 to 1 puts it at 3.
  if (active == from_index) {
    active_tab_index_ = to_index;
  } else if (from_index < active && to_index >= active) {
    --active_tab_index_;
  } else if (from_index > active && to_index <= active) {
    ++active_tab_index_;
  }
  NotifyTabMoved(from_index, to_index);
}

// Changes the flag, then moves the tab to the edge of the pinned group so that the pinned tabs
// stay together. Observers get one call, either a move or an update.
void PennyloomTabManager::PinTab(int index, bool pinned) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsValidIndex(index) || tabs_[index].is_pinned == pinned) {
    return;
  }
  // Set before MoveTab, which checks the boundary with the new flag and would otherwise refuse the
  // move.
  tabs_[index].is_pinned = pinned;
  // The edge of the pinned group, counted without this tab.
  const int target = PinnedCount() - (pinned ? 1 : 0);
  if (index != target) {
    MoveTab(index, target);
  } else {
    NotifyTabUpdated(index);
  }
}

// The tab's browser between OnAfterCreated, which registers it, and OnBeforeClose, which removes
// it. Outside that span it is null, even if the tab still has a view.
CefRefPtr<CefBrowser> PennyloomTabManager::BoundBrowser(int index) {
  if (!IsValidIndex(index) || !browser_views_.count(tabs_[index].browser_id)) {
    return nullptr;
  }
  CefRefPtr<CefBrowserView> view = tabs_[index].browser_view;
  return view ? view->GetBrowser() : nullptr;
}

// A tab without a registered browser keeps its flag unchanged, so is_muted doesn't claim something
// the engine was never told.
void PennyloomTabManager::MuteTab(int index, bool muted) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> browser = BoundBrowser(index);
  if (!browser) {
    return;
  }
  browser->GetHost()->SetAudioMuted(muted);
  tabs_[index].is_muted = muted;
  NotifyTabUpdated(index);
}

// Copies the address alone, placed right after the original; the original stays in front.
void PennyloomTabManager::DuplicateTab(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (IsValidIndex(index)) {
    CreateTab(tabs_[index].url, index + 1);
  }
}

void PennyloomTabManager::ReloadTab(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefBrowser> browser = BoundBrowser(index)) {
    browser->Reload();
  }
}

void PennyloomTabManager::CloseOtherTabs(int index) {
  CEF_REQUIRE_UI_THREAD();
  // An index outside the list names no tab to keep: then nothing closes.
  if (!IsValidIndex(index)) {
    return;
  }
  // Goes from the end, so a closed tab shifts only indices already passed. The index is checked
  // again each time because observers called by CloseTab may change the list. Pinned tabs stay.
  for (int i = static_cast<int>(tabs_.size()) - 1; i >= 0; --i) {
    if (i != index && IsValidIndex(i) && !tabs_[i].is_pinned) {
      CloseTab(i);
    }
  }
}

void PennyloomTabManager::CloseTabsToRight(int index) {
  CEF_REQUIRE_UI_THREAD();
  // From the end down to the tab after index, so that the indices still to come stay right; pinned
  // tabs are kept.
  for (int i = static_cast<int>(tabs_.size()) - 1; i > index; --i) {
    if (IsValidIndex(i) && !tabs_[i].is_pinned) {
      CloseTab(i);
    }
  }
}

// Empties the list when the window goes. It doesn't use CloseTab, which would turn the last tab
// into a start page and add the tabs to the closed-tab history.
void PennyloomTabManager::CloseAllTabs() {
  CEF_REQUIRE_UI_THREAD();
  // The notice lets go of its views and of this manager as its delegate before the tabs go.
  if (ended_notice_) {
    ended_notice_->Destroy();
    ended_notice_ = nullptr;
  }
  for (int i = static_cast<int>(tabs_.size()) - 1; i >= 0; --i) {
    if (CefRefPtr<CefBrowser> browser = BoundBrowser(i)) {
      browser->GetHost()->CloseBrowser(true);
    }
  }
  browser_views_.clear();
  tabs_.clear();
  active_tab_index_ = -1;
}

void PennyloomTabManager::NavigateActiveTab(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    browser->GetMainFrame()->LoadURL(url);
  }
}

// Loads an address in the tab that owns the view and shows it in the address field right away. A
// view that belongs to no tab just loads it, without touching tab state.
void PennyloomTabManager::LoadInTab(CefRefPtr<CefBrowserView> view,
                                    const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  if (!view) {
    return;
  }
  for (int index = 0; index < static_cast<int>(tabs_.size()); ++index) {
    TabState& state = tabs_[index];
    if (state.browser_view != view) {
      continue;
    }
    // As in Chromium, the address field shows what loads until it commits.
    state.typed_url = url;
    // False until a load is seen to start. The end of the page's earlier load may still arrive,
    // and it must not wipe the address just typed.
    state.typed_url_loading = false;
    if (index == active_tab_index_) {
      views_window_->ShowAddress(url);
    }
    if (CefRefPtr<CefBrowser> browser = view->GetBrowser()) {
      browser->GetMainFrame()->LoadURL(url);
    } else {
      // No browser yet: OnAfterCreated loads this address once there is one.
      state.pending_url = url;
    }
    return;
  }
  if (CefRefPtr<CefBrowser> browser = view->GetBrowser()) {
    browser->GetMainFrame()->LoadURL(url);
  }
}

void PennyloomTabManager::ToggleSidebar() {
  CEF_REQUIRE_UI_THREAD();
  views_window_->ToggleSidebar();
}

void PennyloomTabManager::FocusOmnibar(bool with_dropdown) {
  CEF_REQUIRE_UI_THREAD();
  views_window_->FocusAddress(with_dropdown);
}

// ---- Popups ----

void PennyloomTabManager::ExpectPopupTab(const std::string& url,
                                         bool background) {
  popup_expected_ = true;
  popup_in_background_ = background;
  popup_url_ = url;
}

void PennyloomTabManager::OnPopupAborted(CefRefPtr<CefBrowser> opener,
                                         bool blocked,
                                         const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  // Cleared ahead of the early return, because an abort of any kind means that no view will come.
  popup_expected_ = false;
  const int index =
      opener ? FindTabIndexByBrowserId(opener->GetIdentifier()) : -1;
  // One report per load: further blocked popups don't replace the first address until
  // OnLoadingStateChange sees a new load begin.
  if (!blocked || index < 0 || tabs_[index].popup_blocked_in_this_load) {
    return;
  }
  tabs_[index].popup_blocked_in_this_load = true;
  // A blank pop-up is told too, with nothing to open.
  tabs_[index].blocked_popup_url = url.empty() ? "about:blank" : url;
  NotifyTabUpdated(index);
}

void PennyloomTabManager::OpenBlockedPopup(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsValidIndex(index) || tabs_[index].blocked_popup_url.empty()) {
    return;
  }
  std::string url;
  // Emptied before anything else, so the notice goes even when CanOpen refuses the address, and a
  // second call finds nothing to open.
  url.swap(tabs_[index].blocked_popup_url);
  NotifyTabUpdated(index);
  if (!blocked_popup_notice::CanOpen(url)) {
    return;
  }
  const int popup = CreateTab(std::move(url), index + 1);
  if (popup >= 0) {
    ActivateTab(popup);
  }
}

void PennyloomTabManager::ForgetBlockedPopup(int index) {
  CEF_REQUIRE_UI_THREAD();
  if (IsValidIndex(index) && !tabs_[index].blocked_popup_url.empty()) {
    tabs_[index].blocked_popup_url.clear();
    NotifyTabUpdated(index);
  }
}

CefRefPtr<CefBrowserViewDelegate>
PennyloomTabManager::GetDelegateForPopupBrowserView(
    CefRefPtr<CefBrowserView> browser_view,
    const CefBrowserSettings& settings,
    CefRefPtr<CefClient> client,
    bool is_devtools) {
  CEF_REQUIRE_UI_THREAD();
  // A popup that becomes a tab gets the tabs' delegate.
  return !is_devtools && popup_expected_ ? this : nullptr;
}

// True tells the engine that the view has been placed here; false leaves it to open its own
// window, as for developer tools.
bool PennyloomTabManager::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowserView> popup_browser_view,
    bool is_devtools) {
  CEF_REQUIRE_UI_THREAD();
  if (is_devtools || !popup_expected_ || !browser_container_) {
    return false;
  }
  popup_expected_ = false;
  TabState state;
  // Stored for display; the engine loads the popup's page itself, so no load is started here.
  state.url = popup_url_;
  state.title = kNewTabTitle;
  state.favicon = CreateDefaultFavicon();
  state.browser_view = popup_browser_view;
  // Placed right after the active tab. InsertTab keeps the view hidden, which is all that a
  // background popup needs.
  const int index = InsertTab(std::move(state), active_tab_index_ + 1);
  if (!popup_in_background_) {
    ActivateTab(index);
  }
  return true;
}

// Tells pages that closed themselves from tabs closed through CloseTab, by whether the tab is
// still listed. The later task gets the browser id and not the index, which may have shifted by
// then.
void PennyloomTabManager::OnBrowserDestroyed(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // A tab the user closed has left the list before its browser ends; one
  // still listed closed itself (its page's window.close(), or its opener's).
  const int browser_id = browser->GetIdentifier();
  if (FindTabIndexByBrowserId(browser_id) < 0) {
    return;
  }
  // Not while the engine is still reporting the close.
  CefPostTask(TID_UI, base::BindOnce(&PennyloomTabManager::CloseTabOfClosedPage,
                                     this, browser_id));
}

void PennyloomTabManager::CloseTabOfClosedPage(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  const int index = FindTabIndexByBrowserId(browser_id);
  if (index < 0) {
    return;
  }
  if (tabs_.size() == 1) {
    // Closing the last tab shows the start page; this tab's page is gone,
    // so a new tab shows it.
    CreateTab(kStartPageUrl, -1);
  }
  CloseTab(index);
}

// ---- Tab browser events ----

cef_runtime_style_t PennyloomTabManager::GetBrowserRuntimeStyle() {
  return CEF_RUNTIME_STYLE_ALLOY;
}

// Finds the tab by asking each view for its browser, because the tab's own browser_id is still
// unset. Storing the id and the view here is what lets later events, BoundBrowser and
// DownloadFavicon find them.
void PennyloomTabManager::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  const int id = browser->GetIdentifier();
  for (size_t i = 0; i < tabs_.size(); ++i) {
    TabState& state = tabs_[i];
    CefRefPtr<CefBrowser> tab_browser =
        state.browser_view ? state.browser_view->GetBrowser() : nullptr;
    if (!tab_browser || tab_browser->GetIdentifier() != id) {
      continue;
    }
    if (state.browser_id == -1) {
      state.browser_id = id;
      browser_views_[id] = state.browser_view;
      UpdateBrowserViewVisibility();
    }
    if (!state.pending_url.empty()) {
      // Posted: the browser loads its own first address right after this.
      CefPostTask(TID_UI, base::BindOnce(
                              [](CefRefPtr<CefBrowser> browser,
                                 const std::string& url) {
                                // std::exchange empties pending_url as the task is made, so the
                                // address is loaded once.
                                browser->GetMainFrame()->LoadURL(url);
                              },
                              browser, std::exchange(state.pending_url, {})));
    }
    return;
  }
}

// False lets the engine go on closing; the tab itself is handled in OnBrowserDestroyed.
bool PennyloomTabManager::DoClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  return false;
}

// Drops whatever is stored under the browser's id. Some entries may already be gone through
// CloseTab; erasing a missing key does nothing.
void PennyloomTabManager::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  browser_views_.erase(browser->GetIdentifier());
  title_update_times_.erase(browser->GetIdentifier());
  pending_titles_.erase(browser->GetIdentifier());
  visits_->Forget(browser->GetIdentifier());
  favicon_urls_.erase(browser->GetIdentifier());
  favicon_pages_.erase(browser->GetIdentifier());
  document_titles_.erase(browser->GetIdentifier());
}

// Records where the main frame is now in the tab, its visit and the window. Subframes and browsers
// that belong to no listed tab are ignored.
void PennyloomTabManager::OnAddressChange(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          const CefString& url) {
  CEF_REQUIRE_UI_THREAD();
  if (!frame || !frame->IsMain()) {
    return;
  }
  const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
  if (index < 0) {
    return;
  }
  const std::string address = url;
  tabs_[index].url = address;
  // The document's icon moves with it (history.pushState, fragments).
  if (auto icon_page = favicon_pages_.find(browser->GetIdentifier());
      icon_page != favicon_pages_.end()) {
    icon_page->second = address;
  }
  NotifyTabUpdated(index);
  if (!IsOffTheRecord()) {
    // A new document has reported no title yet: until it does, its visit
    // has none rather than the tab's, which is the last page's.
    auto title = document_titles_.find(browser->GetIdentifier());
    visits_->SetAddress(
        browser->GetIdentifier(), address,
        title != document_titles_.end() ? title->second : std::string());
  }
  if (index == active_tab_index_) {
    views_window_->SetAddress(address);
    // The page moved itself while the typed address is still on its way.
    if (!tabs_[index].typed_url.empty()) {
      views_window_->ShowAddress(tabs_[index].typed_url);
    }
  }
}

void PennyloomTabManager::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                        const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  const int id = browser->GetIdentifier();
  const int index = FindTabIndexByBrowserId(id);
  if (index < 0) {
    return;
  }
  // Stored before the throttle and at full length, so visits get each title at once; the limit on
  // rate and length applies to the tab's display.
  document_titles_[id] = title.ToString();
  if (!IsOffTheRecord()) {
    visits_->SetTitle(id, tabs_[index].url, title);
  }
  const double now = MonotonicSeconds();
  auto last = title_update_times_.find(id);
  if (last != title_update_times_.end() &&
      now - last->second < kTitleThrottleSeconds) {
    // At most one title per 0.1 s; the last one held back is shown when the
    // interval ends, so that the tab never keeps a stale title (pages often
    // report their address first and their title right after).
    const bool flush_posted = pending_titles_.count(id) > 0;
    pending_titles_[id] = title.ToString();
    if (!flush_posted) {
      // The rest of the interval in milliseconds. A title 0.04 s after the last one waits about 60
      // ms; the extra one makes up for the cast rounding down.
      const int64_t delay_ms =
          static_cast<int64_t>((kTitleThrottleSeconds - (now - last->second)) *
                               1000.0) +
          1;
      CefPostDelayedTask(
          TID_UI,
          base::BindOnce(&PennyloomTabManager::FlushPendingTitle, this, id),
          delay_ms);
    }
    return;
  }
  // This title is newer than one still waiting, which must not replace it later; the posted task
  // then finds nothing to show.
  pending_titles_.erase(id);
  title_update_times_[id] = now;
  ApplyTitle(index, title.ToString());
}

// Shows the title held back by OnTitleChange. The tab is looked up again because it may have moved
// or closed during the delay.
void PennyloomTabManager::FlushPendingTitle(int browser_id) {
  auto pending = pending_titles_.find(browser_id);
  if (pending == pending_titles_.end()) {
    return;
  }
  const std::string title = std::move(pending->second);
  pending_titles_.erase(pending);
  const int index = FindTabIndexByBrowserId(browser_id);
  if (index < 0) {
    return;
  }
  // The flushed title starts a new interval, just as one shown directly does.
  title_update_times_[browser_id] = MonotonicSeconds();
  ApplyTitle(index, title);
}

// The tab and the window get the same shortened text. The caller must pass a valid index.
void PennyloomTabManager::ApplyTitle(int index, const std::string& title) {
  const std::string text = TruncateTitle(title);
  tabs_[index].title = text;
  NotifyTabUpdated(index);
  if (index == active_tab_index_) {
    views_window_->SetTitle(text);
  }
}

// Uses the first icon the page offers. An empty list puts the default icon back and forgets the
// announced one, so a download still under way is dropped when it arrives.
void PennyloomTabManager::OnFaviconURLChange(
    CefRefPtr<CefBrowser> browser,
    const std::vector<CefString>& icon_urls) {
  CEF_REQUIRE_UI_THREAD();
  const int id = browser->GetIdentifier();
  const int index = FindTabIndexByBrowserId(id);
  if (index < 0) {
    return;
  }
  if (icon_urls.empty()) {
    favicon_urls_.erase(id);
    favicon_pages_.erase(id);
    tabs_[index].favicon = CreateDefaultFavicon();
    tabs_[index].favicon_data_url.clear();
    NotifyTabUpdated(index);
    return;
  }
  // Written before the download starts: OnFaviconDownloaded accepts an image only if its address
  // matches this entry.
  favicon_urls_[id] = icon_urls.front();
  // The page that announced the icon, which lets ForgetLastDocument tell whether the icon belongs
  // to a document left behind.
  favicon_pages_[id] = tabs_[index].url;
  DownloadFavicon(id, icon_urls.front());
}

// Needs a registered browser. The callback carries the browser id, as the tab may move while the
// icon loads.
void PennyloomTabManager::DownloadFavicon(int browser_id,
                                          const std::string& url) {
  auto it = browser_views_.find(browser_id);
  if (it == browser_views_.end()) {
    return;
  }
  CefRefPtr<CefBrowser> browser = it->second->GetBrowser();
  if (!browser) {
    return;
  }
  browser->GetHost()->DownloadImage(url, /*is_favicon=*/true, kFaviconSize,
                                    /*bypass_cache=*/false,
                                    new FaviconCallback(this, browser_id));
}

void PennyloomTabManager::OnFaviconDownloaded(int browser_id,
                                              const std::string& icon_url,
                                              CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();
  const int index = FindTabIndexByBrowserId(browser_id);
  if (index < 0) {
    return;
  }
  // The icon of a page the tab has left since (a start page's, arriving
  // after the address typed right after it) is not the tab's.
  auto announced = favicon_urls_.find(browser_id);
  if (announced == favicon_urls_.end() || announced->second != icon_url) {
    return;
  }
  // A null image or one without width counts as not delivered: the tab gets the default icon and
  // no data URL.
  const bool delivered = image && image->GetWidth() > 0;
  tabs_[index].favicon = delivered ? image : CreateDefaultFavicon();
  tabs_[index].favicon_data_url = delivered ? PngDataUrl(image) : std::string();
  NotifyTabUpdated(index);
  if (index == active_tab_index_ && image) {
    views_window_->SetFavicon(image);
  }
}

// Runs when a load begins and when it ends. A beginning resets the popup report and removes an
// ended page's notice; an end closes the visit's loading, gives up a typed address that didn't
// commit, and reports the page as loaded.
void PennyloomTabManager::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                               bool is_loading,
                                               bool can_go_back,
                                               bool can_go_forward) {
  CEF_REQUIRE_UI_THREAD();
  const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
  if (index < 0) {
    return;
  }
  if (!is_loading) {
    visits_->FinishLoading(browser->GetIdentifier());
  }
  TabState& state = tabs_[index];
  if (is_loading && !state.is_loading) {
    // A new load: its page's pop-ups are told anew.
    state.blocked_popup_url.clear();
    state.popup_blocked_in_this_load = false;
  }
  state.is_loading = is_loading;
  state.can_go_back = can_go_back;
  state.can_go_forward = can_go_forward;
  // A typed address goes through two steps: the start of a load marks it as under way, and an end
  // after that drops it. Usually OnLoadStart has cleared it by then, so this covers loads that
  // never brought a new document.
  if (is_loading && !state.typed_url.empty()) {
    state.typed_url_loading = true;
  } else if (!is_loading && state.typed_url_loading) {
    ForgetTypedUrl(index);
  }
  if (is_loading && state.renderer_ended) {
    // A page comes again, in a new renderer, and takes back the keyboard
    // the notice had.
    const bool notice_had_focus = index == active_tab_index_ && ended_notice_ &&
                                  ended_notice_->HasFocus();
    state.renderer_ended = false;
    UpdateBrowserViewVisibility();
    if (notice_had_focus && state.browser_view) {
      state.browser_view->RequestFocus();
    }
  }
  NotifyTabUpdated(index);
  if (index == active_tab_index_) {
    views_window_->SetLoadingState(is_loading, can_go_back, can_go_forward);
  }
  if (!is_loading) {
    // Looked up again because the calls above may have moved or closed the tab. A result of -1 is
    // filtered out in NotifyTabPageLoaded.
    NotifyTabPageLoaded(FindTabIndexByBrowserId(browser->GetIdentifier()));
    PennyloomStorageManager::GetInstance()->OnWindowPageLoaded();
  }
}

void PennyloomTabManager::OnLoadStart(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefFrame> frame,
                                      TransitionType transition_type) {
  CEF_REQUIRE_UI_THREAD();
  // Only a new document the engine reports begins a new visit; every other
  // address change is the document's own and moves its visit.
  if (frame && frame->IsMain()) {
    visits_->StartDocument(browser->GetIdentifier());
    // Runs while the tab's stored address can still be compared with the new document's.
    ForgetLastDocument(browser->GetIdentifier(), frame->GetURL());
    // The address the page commits with is shown next.
    const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
    if (index >= 0) {
      tabs_[index].typed_url.clear();
      tabs_[index].typed_url_loading = false;
    }
  }
}

// Puts the field back to the page's real address. Only the active tab's address is on display, so
// for other tabs clearing the state is enough.
void PennyloomTabManager::ForgetTypedUrl(int index) {
  TabState& state = tabs_[index];
  state.typed_url.clear();
  state.typed_url_loading = false;
  if (index == active_tab_index_) {
    views_window_->ShowAddress(state.url);
  }
}

// Clears the title and icon left by the previous document. Both comparisons are by address: the
// title goes when the tab's address differs, the icon when the page that announced it differs.
void PennyloomTabManager::ForgetLastDocument(int browser_id,
                                             const std::string& url) {
  const int index = FindTabIndexByBrowserId(browser_id);
  if (index < 0) {
    return;
  }
  // A reload, whose start comes once it has loaded, keeps what it reported.
  if (tabs_[index].url != url) {
    document_titles_.erase(browser_id);
  }
  // The web engine takes an icon back only when a load starts: one that a
  // page announced while still loading stays when an address typed then
  // replaces it (a start page's, after Ctrl+T).
  auto announced = favicon_pages_.find(browser_id);
  if (announced == favicon_pages_.end() || announced->second == url) {
    return;
  }
  favicon_pages_.erase(announced);
  favicon_urls_.erase(browser_id);
  tabs_[index].favicon = CreateDefaultFavicon();
  tabs_[index].favicon_data_url.clear();
  NotifyTabUpdated(index);
}

void PennyloomTabManager::OnLoadingProgressChange(CefRefPtr<CefBrowser> browser,
                                                  double progress) {
  CEF_REQUIRE_UI_THREAD();
  const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
  if (index < 0) {
    return;
  }
  tabs_[index].loading_progress = progress;
  NotifyTabUpdated(index);
}

// Applies to browsers of listed tabs; an event from one already removed must not change the
// window.
void PennyloomTabManager::OnFullscreenModeChange(CefRefPtr<CefBrowser> browser,
                                                 bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  if (views_window_ && FindTabIndexByBrowserId(browser->GetIdentifier()) >= 0) {
    views_window_->SetFullscreen(fullscreen);
  }
}

// ---- Pages that ask ----

void PennyloomTabManager::OnPageAsking(CefRefPtr<CefBrowser> browser,
                                       bool asking) {
  CEF_REQUIRE_UI_THREAD();
  const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
  // Repeated reports are dropped here, so a closed dialog followed by a dialog reset updates the
  // observers once.
  if (index < 0 || tabs_[index].is_asking == asking) {
    return;
  }
  tabs_[index].is_asking = asking;
  NotifyTabUpdated(index);
}

void PennyloomTabManager::OnSaveQuestion(CefRefPtr<CefBrowser> browser,
                                         uint32_t download_id,
                                         bool asking) {
  CEF_REQUIRE_UI_THREAD();
  const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
  if (index < 0) {
    return;
  }
  std::set<uint32_t>& questions = tabs_[index].save_questions;
  // Keeps the ids of downloads waiting for an answer, because a tab can have several. With 3 and 7
  // open, answering 3 leaves 7 in the set. Both insert and erase tell whether anything changed, so
  // repeats cause no update.
  const bool changed = asking ? questions.insert(download_id).second
                              : questions.erase(download_id) > 0;
  if (changed) {
    NotifyTabUpdated(index);
  }
}

// Marks the tab as asking. While all windows are being closed it also brings the tab to the front,
// where the engine shows its dialog; otherwise the user's current tab stays.
void PennyloomTabManager::OnLeavePageAsked(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  OnPageAsking(browser, true);
  const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
  RootWindowManager* windows = MainContext::Get()->GetRootWindowManager();
  if (index >= 0 && windows && windows->IsAskingPagesBeforeClosingAll()) {
    ActivateTab(index);
  }
}

// ---- Ended renderers ----

void PennyloomTabManager::OnRenderProcessTerminated(
    CefRefPtr<CefBrowser> browser,
    cef_termination_status_t status) {
  CEF_REQUIRE_UI_THREAD();
  const int index = FindTabIndexByBrowserId(browser->GetIdentifier());
  if (index < 0) {
    return;
  }
  LOG(ERROR) << "PennyloomTabManager: The renderer of tab " << index
             << " ended (" << EndedTabNotice::ReasonFor(status) << ")";
  TabState& state = tabs_[index];
  // Read before the view is hidden below, which takes the focus away. The keyboard moves to the
  // notice only if this page had it, so typing elsewhere isn't interrupted.
  const bool page_had_focus = index == active_tab_index_ &&
                              state.browser_view &&
                              state.browser_view->HasFocus();
  // Both fields must be set before UpdateBrowserViewVisibility, which hides the view by the flag
  // and words the notice by the status.
  state.renderer_ended = true;
  state.ended_status = status;
  state.is_loading = false;
  UpdateBrowserViewVisibility();
  if (page_had_focus && ended_notice_) {
    ended_notice_->FocusReload();
  }
  NotifyTabUpdated(index);
  if (index == active_tab_index_) {
    views_window_->SetLoadingState(false, state.can_go_back,
                                   state.can_go_forward);
  }
}

// The notice stands for the active tab, so that is the one to reload. It isn't hidden here: it
// goes when the new load is reported.
void PennyloomTabManager::OnEndedTabReload() {
  CEF_REQUIRE_UI_THREAD();
  ReloadTab(active_tab_index_);
}

// ---- Observers ----
// Each loop walks a copy: an observer may add or remove observers.

void PennyloomTabManager::NotifyTabCreated(int index) {
  for (Observer* observer : std::vector<Observer*>(observers_)) {
    // Tested for each observer, because an earlier one may have closed tabs and left the index
    // past the end.
    if (IsValidIndex(index)) {
      observer->OnTabCreated(index, tabs_[index]);
    }
  }
}

void PennyloomTabManager::NotifyTabClosed(int index) {
  for (Observer* observer : std::vector<Observer*>(observers_)) {
    // Needs no range check: the tab is already gone and the index tells where it was.
    observer->OnTabClosed(index);
  }
}

void PennyloomTabManager::NotifyTabActivated(int index) {
  for (Observer* observer : std::vector<Observer*>(observers_)) {
    observer->OnTabActivated(index);
  }
}

void PennyloomTabManager::NotifyTabUpdated(int index) {
  for (Observer* observer : std::vector<Observer*>(observers_)) {
    if (IsValidIndex(index)) {
      observer->OnTabUpdated(index, tabs_[index]);
    }
  }
}

void PennyloomTabManager::NotifyTabMoved(int from_index, int to_index) {
  for (Observer* observer : std::vector<Observer*>(observers_)) {
    observer->OnTabMoved(from_index, to_index);
  }
}

void PennyloomTabManager::NotifyTabPageLoaded(int index) {
  for (Observer* observer : std::vector<Observer*>(observers_)) {
    if (IsValidIndex(index)) {
      observer->OnTabPageLoaded(index);
    }
  }
}

}  // namespace client
