#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_

#include "include/base/cef_weak_ptr.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

namespace client {

class ViewsWindow;

// What the window does when its tab list changes: the per-tab sidebars and
// page state follow the tabs' indices, and the window shows the active
// tab's title, icon, address and loading state. Owned by the window, which
// the tab manager calls as its observer; UI thread.
class ViewsWindowTabObserver {
 public:
  explicit ViewsWindowTabObserver(ViewsWindow& owner);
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
  // none.
  void MakeOptionalPagesSoon(int index, const TabState& state);
  void MakeOptionalPages();
  // The notice bar tells what the active tab's page was refused (a
  // pop-up), or nothing.
  void ShowPageNotice(const TabState* active);

  ViewsWindow& owner_;
  bool optional_pages_pending_ = false;
  base::WeakPtrFactory<ViewsWindowTabObserver> weak_factory_{this};
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_
