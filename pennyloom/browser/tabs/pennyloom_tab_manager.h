#ifndef PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_MANAGER_H_
#define PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_MANAGER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "include/base/cef_weak_ptr.h"
#include "include/cef_client.h"
#include "include/cef_display_handler.h"
#include "include/cef_image.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "include/cef_request_context.h"
#include "include/cef_values.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_panel.h"
#include "pennyloom/browser/client/start_page.h"
#include "pennyloom/browser/tabs/ended_tab_notice.h"
#include "pennyloom/browser/tabs/tab_visits.h"

namespace client {

class ViewsWindow;

// The record of one tab.
struct TabState {
  int browser_id = -1;
  CefRefPtr<CefBrowserView> browser_view;
  std::string url;
  std::string title;
  CefRefPtr<CefImage> favicon;
  // The site's favicon as a PNG "data:" URL for the tab strip; empty while
  // the tab has the default one.
  std::string favicon_data_url;
  bool is_pinned = false;
  bool is_muted = false;
  bool is_loading = false;
  // The tab's page asks the user something (an alert, a confirm, a prompt,
  // a leave-page question): a background tab shows it, and its dialog
  // shows once the user goes to it.
  bool is_asking = false;
  // The downloads of the tab's page whose save question waits for the
  // user's answer, by download id: the tab shows them as it shows a
  // dialog.
  std::set<uint32_t> save_questions;
  // Whether the tab shows that it asks the user something.
  bool AsksTheUser() const { return is_asking || !save_questions.empty(); }
  double loading_progress = 0.0;
  bool can_go_back = false;
  bool can_go_forward = false;
  // An address to load once the tab's browser is made (after its own first
  // address): what the user asked for before the browser existed.
  std::string pending_url;
  // An address the user asked for in the omnibar: the tab's address shown
  // while it loads, until a document commits or the load ends without one
  // (stopped, failed). Empty otherwise.
  std::string typed_url;
  // The tab has been loading since |typed_url| was asked for.
  bool typed_url_loading = false;
  // The tab's renderer ended and nothing has loaded since: the tab shows
  // why, and how to reload, in place of its page.
  bool renderer_ended = false;
  cef_termination_status_t ended_status = TS_ABNORMAL_TERMINATION;
  // The address of a pop-up the blocker refused to the tab's page, which
  // the window offers to open until the user opens it or closes the notice
  // (empty for none); one notice per page load.
  std::string blocked_popup_url;
  bool popup_blocked_in_this_load = false;
};

// The tab model of one window: the ordered tabs, the active one, one browser
// view per tab in the window's tabs container (only the active one visible).
// Also the view delegate and the display, load and life-span handler of
// every tab browser (the tab client hands those events on). UI thread only.
class PennyloomTabManager : public CefBrowserViewDelegate,
                            public CefDisplayHandler,
                            public CefLoadHandler,
                            public CefLifeSpanHandler,
                            public EndedTabNotice::Delegate {
 public:
  // Told synchronously after each change of the tab list.
  class Observer {
   public:
    virtual void OnTabCreated(int index, const TabState& state) = 0;
    virtual void OnTabClosed(int index) = 0;
    virtual void OnTabActivated(int index) = 0;
    virtual void OnTabUpdated(int index, const TabState& state) = 0;
    virtual void OnTabMoved(int from_index, int to_index) = 0;
    // The tab's page finished loading, failed or stopped: what a script put
    // into the page before may be gone with its former document.
    virtual void OnTabPageLoaded(int index) {}
    virtual ~Observer() = default;
  };

  explicit PennyloomTabManager(ViewsWindow* views_window);

  // The window whose tabs these are; null once the window let go of them.
  ViewsWindow* GetViewsWindow() const { return views_window_; }

  // Opens the profile's storage and keeps the container and request context
  // for the tabs; |client| is not used (the manager makes its own).
  void Initialize(CefRefPtr<CefPanel> container,
                  CefRefPtr<CefClient> client,
                  CefRefPtr<CefRequestContext> request_context);

  // Inserts a tab on |url| at |index| (appended when out of range); the new
  // index, or -1 without a container. |url| is taken by value: callers may
  // pass a tab record's URL, which the insertion could move.
  int CreateTab(std::string url, int index);
  void ActivateTab(int index);

  size_t GetTabCount() const { return tabs_.size(); }
  int GetActiveTabIndex() const { return active_tab_index_; }
  TabState* GetTabState(int index);
  // The history row of the visit of the page in tab |index|: the row its
  // later reports change. None while the page has no visit (an address
  // that is not recorded, a private window).
  std::optional<int64_t> GetTabVisitId(int index) const;
  int FindTabIndexByBrowserId(int browser_id) const;
  CefRefPtr<CefBrowserView> GetActiveBrowserView();
  CefRefPtr<CefBrowser> GetActiveBrowser();
  // Every tab's browser, the active tab's first.
  std::vector<CefRefPtr<CefBrowser>> GetTabBrowsers();

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  static CefRefPtr<CefImage> CreateDefaultFavicon();

  // Tab operations.
  void CloseTab(int index);
  int ReopenClosedTab();
  void MoveTab(int from_index, int to_index);
  void PinTab(int index, bool pinned);
  void MuteTab(int index, bool muted);
  void DuplicateTab(int index);
  void ReloadTab(int index);
  void CloseOtherTabs(int index);
  void CloseTabsToRight(int index);
  void CloseAllTabs();
  void NavigateActiveTab(const std::string& url);
  // Loads |url|, asked for in the omnibar, in the tab shown by |view|: at
  // once when its browser exists, else as soon as it is made. The tab shows
  // it as its address while it loads.
  void LoadInTab(CefRefPtr<CefBrowserView> view, const std::string& url);
  void ToggleSidebar();
  void FocusOmnibar(bool with_dropdown);

  // Where the next popup of a tab lands: the engine's new page becomes a tab
  // (opener, POST body and name kept) right of the active tab, in front
  // unless |background|.
  void ExpectPopupTab(const std::string& url, bool background);
  // The popup announced last will not open. |blocked| when the pop-up
  // blocker refused it (a window without a click): the tab of |opener|
  // then offers |url| once per page load.
  void OnPopupAborted(CefRefPtr<CefBrowser> opener,
                      bool blocked,
                      const std::string& url);
  // Opens the pop-up the tab at |index| offers in a tab right of it, when
  // the notice may open it (a web address), and lets the offer go.
  void OpenBlockedPopup(int index);
  void ForgetBlockedPopup(int index);

  // Closes the tab of |browser_id| whose page closed itself, as the user's
  // close of it does; a last tab leaves the start page in its place.
  void CloseTabOfClosedPage(int browser_id);

  // Whether the tabs' browsers belong to a private (in-memory) context, whose
  // browsing is not recorded.
  bool IsOffTheRecord() const;

  // CefBrowserViewDelegate:
  cef_runtime_style_t GetBrowserRuntimeStyle() override;
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) override;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;

  // CefDisplayHandler:
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;
  void OnFaviconURLChange(CefRefPtr<CefBrowser> browser,
                          const std::vector<CefString>& icon_urls) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnLoadingProgressChange(CefRefPtr<CefBrowser> browser,
                               double progress) override;
  // The window follows a tab's page into full screen and back, as it does
  // for its own browser (an Alloy-style window; a Chrome-style one follows
  // by itself).
  void OnFullscreenModeChange(CefRefPtr<CefBrowser> browser,
                              bool fullscreen) override;

  // CefLoadHandler:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool is_loading,
                            bool can_go_back,
                            bool can_go_forward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   TransitionType transition_type) override;

  // CefLifeSpanHandler:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // A finished download of the favicon at |icon_url| for the tab of
  // |browser_id|; ignored unless it is still the icon the tab's page
  // announced last.
  void OnFaviconDownloaded(int browser_id,
                           const std::string& icon_url,
                           CefRefPtr<CefImage> image);

  // The page of |browser|'s tab asks the user something, or no longer
  // does (answered, or gone with its document).
  void OnPageAsking(CefRefPtr<CefBrowser> browser, bool asking);
  // A download of |browser|'s tab, |download_id|, asks the user where it
  // goes (|asking|), or no longer does (answered, or ended).
  void OnSaveQuestion(CefRefPtr<CefBrowser> browser,
                      uint32_t download_id,
                      bool asking);
  base::WeakPtr<PennyloomTabManager> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }
  // The page of |browser|'s tab asks whether it may be left: while the
  // browser asks its pages before quitting, its tab comes forward, so that
  // the question shows.
  void OnLeavePageAsked(CefRefPtr<CefBrowser> browser);

  // The renderer of |browser|'s tab ended: the tab says what happened and
  // how to load its page again, whatever page it showed, as any browser's
  // tab does. Nothing loads by itself: the page may have ended because of
  // what it does.
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 cef_termination_status_t status);
  // What the window shows for its active tab in place of an ended page;
  // hidden while the tab's page is there.
  CefRefPtr<EndedTabNotice> GetEndedTabNotice() const { return ended_notice_; }

  // EndedTabNotice::Delegate:
  void OnEndedTabReload() override;

 private:
  class FaviconCallback;

  bool IsValidIndex(int index) const {
    return index >= 0 && index < static_cast<int>(tabs_.size());
  }
  int PinnedCount() const;
  int InsertTab(TabState state, int index);
  struct ClosedTabPlace;
  // The place and history of the newest tab closed here on |url|, forgotten
  // once taken; index -1 (the end) and no history for one closed elsewhere
  // or before this session.
  ClosedTabPlace TakeClosedTabPlace(const std::string& url);
  void AttachView(CefRefPtr<CefBrowserView> view);
  CefRefPtr<CefBrowser> BoundBrowser(int index);
  void UpdateBrowserViewVisibility();
  // Shows the ended-page notice when the active tab's renderer has ended.
  void UpdateEndedTabNotice();
  void DownloadFavicon(int browser_id, const std::string& url);
  // A document at |url| replaced the last one in the tab of |browser_id|:
  // the title and icon that one reported are not the new one's.
  void ForgetLastDocument(int browser_id, const std::string& url);
  void ApplyTitle(int index, const std::string& title);
  // The load of the tab's typed address is over (committed, stopped or
  // failed): the tab's own address shows again.
  void ForgetTypedUrl(int index);
  void FlushPendingTitle(int browser_id);

  void NotifyTabCreated(int index);
  void NotifyTabClosed(int index);
  void NotifyTabActivated(int index);
  void NotifyTabUpdated(int index);
  void NotifyTabMoved(int from_index, int to_index);
  void NotifyTabPageLoaded(int index);

  ViewsWindow* views_window_;
  CefRefPtr<CefPanel> browser_container_;
  CefRefPtr<CefClient> client_;
  CefRefPtr<CefRequestContext> request_context_;
  std::vector<TabState> tabs_;
  CefRefPtr<EndedTabNotice> ended_notice_;
  std::map<int, CefRefPtr<CefBrowserView>> browser_views_;
  int active_tab_index_ = -1;
  std::vector<Observer*> observers_;
  std::map<int, double> title_update_times_;
  // Titles held back by the throttle, by browser id, until it lets them in.
  std::map<int, std::string> pending_titles_;
  // The visits of the tabs' documents.
  CefRefPtr<TabVisits> visits_ = new TabVisits();
  // The favicon address each tab's page announced last, by browser id, and
  // the tab's address when it did.
  std::map<int, std::string> favicon_urls_;
  std::map<int, std::string> favicon_pages_;
  // The title each tab's document reported last, by browser id: its visit's
  // title, where the tab's may still be the last document's.
  std::map<int, std::string> document_titles_;

  // Where the tabs this window closed stood, newest last, with their Back
  // and Forward lists: Ctrl+Shift+T puts a tab back where it was, as it
  // was. The history keeps the closed tabs; their places are this
  // session's.
  struct ClosedTabPlace {
    std::string url;
    int index = -1;
    // The engine's bytes of the tab's session history; null for none.
    CefRefPtr<CefBinaryValue> history;
  };
  std::vector<ClosedTabPlace> closed_tab_places_;

  // The popup announced by ExpectPopupTab(), until its view arrives.
  bool popup_expected_ = false;
  bool popup_in_background_ = false;
  std::string popup_url_;

  // Last: the pointers it gave go before the other members.
  base::WeakPtrFactory<PennyloomTabManager> weak_factory_{this};

  IMPLEMENT_REFCOUNTING(PennyloomTabManager);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_MANAGER_H_
