#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_

#include <chrono>
#include <optional>
#include <string>

#include "include/base/cef_weak_ptr.h"
#include "include/cef_image.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/find_bar.h"
#include "pennyloom/browser/window/notice_bar.h"
#include "platform/processor_pressure.h"

namespace client {

class ViewsWindowPageScripts;
class ViewsWindowSidebars;

// What the window does when its tab list changes: the per-tab sidebars and
// page state follow the tabs' indices, and the window shows the active
// tab's title, icon, address and loading state. Owned by the window, which
// the tab manager calls as its observer; UI thread.
class ViewsWindowTabObserver {
 public:
  // What the observer needs of its window besides the sidebars and the
  // page scripts.
  class Host {
   public:
    // False when the window shows no sidebars: their state and the page
    // scripts' need not follow the tabs then.
    virtual bool HasSidebars() const = 0;
    // Null until the window is created and after it is gone.
    virtual CefRefPtr<CefWindow> GetWindow() const = 0;
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    // Null in windows without them.
    virtual CefRefPtr<FindBar> GetFindBar() const = 0;
    virtual CefRefPtr<NoticeBar> GetNoticeBar() const = 0;

    // The active tab's state, shown by the window.
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetFavicon(CefRefPtr<CefImage> image) = 0;
    virtual void SetAddress(const std::string& url) = 0;
    virtual void ShowAddress(const std::string& url) = 0;
    virtual void SetLoadingState(bool is_loading,
                                 bool can_go_back,
                                 bool can_go_forward) = 0;
    virtual void SyncTabStripState() = 0;

    // The omnibar's dropdown page, made once the active tab has loaded.
    virtual bool OmnibarDropdownDue(const TabState& active_tab) const = 0;
    virtual void MakeOmnibarDropdownOnceLoaded(const TabState& active_tab) = 0;

    // The last tab has closed.
    virtual void Close(bool force) = 0;

   protected:
    virtual ~Host() = default;
  };

  ViewsWindowTabObserver(Host& host,
                         ViewsWindowSidebars& sidebars,
                         ViewsWindowPageScripts& page_scripts);
  ViewsWindowTabObserver(const ViewsWindowTabObserver&) = delete;
  ViewsWindowTabObserver& operator=(const ViewsWindowTabObserver&) = delete;

  void OnTabCreated(int index, const TabState& state);
  void OnTabClosed(int index);
  void OnTabActivated(int index);
  void OnTabUpdated(int index, const TabState& state);
  void OnTabMoved(int from_index, int to_index);
  void OnTabPageLoaded(int index);

 private:
  // The pages the first paint doesn't need (the omnibar's dropdown, the
  // active tab's hidden sidebar) are made a moment after the active tab's
  // page has loaded, not in the same turn: that moment belongs to the page
  // and to what the user does first, and a window closed at once makes
  // none. The hidden sidebar's page (a renderer of its own, loading the web
  // application, which then runs its price search) waits further while the
  // machine's processors are busy, up to a limit; shown by the user, it is
  // made at once.
  void MakeOptionalPagesSoon(int index, const TabState& state);
  void MakeOptionalPages();
  void MakeOptionalPagesAfter(int64_t delay_ms);
  // Whether the hidden sidebar's page may be made now.
  bool HiddenSidebarPageMayCome();
  // The notice bar tells what the active tab's page was refused (a
  // pop-up), or nothing.
  void ShowPageNotice(const TabState* active);

  PennyloomTabManager* tab_manager() const {
    return host_.GetTabManager().get();
  }

  Host& host_;
  ViewsWindowSidebars& sidebars_;
  ViewsWindowPageScripts& page_scripts_;
  bool optional_pages_pending_ = false;
  // How busy the processors were since the last look, and since when the
  // hidden sidebar's page has waited for them.
  platform::ProcessorPressure processors_;
  std::optional<std::chrono::steady_clock::time_point> sidebar_waits_since_;
  base::WeakPtrFactory<ViewsWindowTabObserver> weak_factory_{this};
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_
