#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_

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

 private:
  ViewsWindow& owner_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_TAB_OBSERVER_H_
