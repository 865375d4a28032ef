#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_SIDEBARS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_SIDEBARS_H_

#include <map>
#include <string>
#include <vector>

#include "include/cef_request_context.h"
#include "include/views/cef_box_layout.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_panel_delegate.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

namespace client {

class ViewsWindow;

// Sizes the panel that shows the active tab's sidebar.
class SidebarContainerDelegate : public CefPanelDelegate {
 public:
  SidebarContainerDelegate() = default;

  void SetSidebarVisible(bool visible) { visible_ = visible; }

  CefSize GetPreferredSize(CefRefPtr<CefView> view) override {
    return visible_ ? CefSize(375, 600) : CefSize(1, 1);
  }
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override {
    return visible_ ? CefSize(375, 200) : CefSize(1, 1);
  }

 private:
  bool visible_ = false;

  IMPLEMENT_REFCOUNTING(SidebarContainerDelegate);
};

// The window's per-tab sidebars: one sidebar page per tab, the container
// that shows the active tab's, and whether it is shown, remembered per tab.
// Owned by the window; UI thread.
class ViewsWindowSidebars {
 public:
  // What the sidebars need of their window.
  class Host {
   public:
    // False when the window shows no sidebars (its switches turn them off).
    virtual bool HasSidebars() const = 0;
    // Null in a window without tabs.
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    // The context the sidebar pages load in.
    virtual CefRefPtr<CefRequestContext> GetRequestContext() const = 0;
    virtual CefRefPtr<CefBrowser> GetActiveBrowser() = 0;
    virtual bool IsOnInternalPage() = 0;
    // The sidebar's size or visibility changed the window's regions.
    virtual void UpdateDraggableRegions() = 0;
    // The tab's sidebar learns of a new address: the tab's expedition
    // overlay, which belonged to the former page, goes.
    virtual void ForgetOverlayOfTab(int tab_index) = 0;

   protected:
    virtual ~Host() = default;
  };

  // |owner_window| is the window the sidebar pages report to.
  ViewsWindowSidebars(Host& host, ViewsWindow& owner_window);
  ViewsWindowSidebars(const ViewsWindowSidebars&) = delete;
  ViewsWindowSidebars& operator=(const ViewsWindowSidebars&) = delete;

  // Adds the (hidden) sidebar container to the window's content row.
  void AddContainer(CefRefPtr<CefPanel> content_panel,
                    CefRefPtr<CefBoxLayout> content_layout,
                    const char* trace_suffix);

  size_t count() const { return sidebars_.size(); }
  bool visible() const { return visible_; }
  bool toggle_in_progress() const { return toggle_in_progress_; }

  void Toggle();
  void ShowForWatching();
  // Shows the sidebar and has it watch the active page.
  void WatchThisPage();
  void OnSidebarReady(int tab_index);
  CefRefPtr<PennyloomSidebar> GetActive();
  CefRefPtr<PennyloomSidebar> GetForTab(int tab_index);
  int FindTabIndexByBrowserId(int browser_id);
  // Opens the developer tools of the active sidebar's page.
  void ShowDevToolsOfActive();

  // The active page's address changed: the sidebar follows it.
  void OnAddressChanged(const std::string& url);
  // The window's draggable regions reach a shown sidebar page.
  void UpdateDraggableRegions(std::vector<CefDraggableRegion>& regions);

  // The tab list changed; the per-tab state follows the indices.
  void OnTabInserted(int index);
  void OnTabRemoved(int index);
  void OnTabMoved(int from_index, int to_index);
  // The tab at |index| became active; |state| is its state, if known.
  void OnTabActivated(int index, const TabState* state);
  // Makes the page of the active tab's hidden sidebar once that tab has
  // loaded a web page (the start page and other internal pages need none).
  void MakePageIfDue(int tab_index);
  // Whether MakePageIfDue(|tab_index|) would make a page now.
  bool PageDue(int tab_index);
  // Makes the page of the active tab's sidebar now, hidden, when it has
  // none: a message to the web application waits for it (the menu's sign-out,
  // a sign-in's result before any web page loaded).
  void MakePageOfActive();

  // The window closes: every sidebar's browser closes with force.
  void CloseBrowsers();
  // The own browser view left the window: the sidebars go with it.
  void DestroyAll();
  // The window is gone: nothing of the sidebars is kept.
  void Clear();

 private:
  void Create(int tab_index);
  void Activate(int tab_index);
  void Destroy(int tab_index);
  // Puts |sidebar|'s view into the container, which creates its browser the
  // first time.
  void AttachView(CefRefPtr<PennyloomSidebar> sidebar);
  // Shows or collapses |sidebar| with the container, then lays out again.
  void ApplyVisibility(CefRefPtr<PennyloomSidebar> sidebar, bool visible);
  // Shows or collapses the container.
  void ShowContainer(bool shown);
  void RelayoutContainer();
  // Remembers |visible_| for the active tab.
  void RememberVisibilityOfActiveTab();

  PennyloomTabManager* tab_manager() const {
    return host_.GetTabManager().get();
  }

  Host& host_;
  ViewsWindow& owner_window_;
  std::map<int, CefRefPtr<PennyloomSidebar>> sidebars_;
  CefRefPtr<CefPanel> container_;
  CefRefPtr<SidebarContainerDelegate> container_delegate_;
  int active_tab_index_ = -1;
  bool visible_ = false;
  bool toggle_in_progress_ = false;
  std::map<int, bool> visible_by_tab_;
  // The address last sent to each tab's sidebar, cut at its query.
  std::map<int, std::string> last_url_by_tab_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_SIDEBARS_H_
