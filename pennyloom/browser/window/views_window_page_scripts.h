#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_PAGE_SCRIPTS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_PAGE_SCRIPTS_H_

#include <map>
#include <string>

#include "include/cef_frame.h"
#include "include/views/cef_browser_view.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

namespace client {

// Per-tab page state of the product's page scripts.
struct ExpeditionStateCache {
  int progress = 0;
  bool complete = false;
  int offers = 0;
  bool error = false;
  bool overlay_injected = false;
  bool is_product_page = false;
  std::string identifier_product;
  // What the overlay shows: the expedition, its last state (JSON) and where
  // the page offers a place for it (JSON), as last reported.
  std::string expedition_id;
  std::string expedition_json;
  std::string injection_points_json;
  // The page the reported state belongs to: its address without query and
  // fragment, the unit the web application reports on.
  std::string page;
};

// The product's scripts in the active tab's page (the watch button and the
// expedition overlay) and the per-tab page state the bridge reports, keyed
// by tab index. Owned by the window; UI thread.
class ViewsWindowPageScripts {
 public:
  // What the page scripts need of their window.
  class Host {
   public:
    // Null in a window without tabs.
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    // The omnibar page that shows the product flag and the search's
    // progress; null when the window has none.
    virtual CefRefPtr<PennyloomOmnibarHtml> GetOmnibarHtml() const = 0;
    // Null once the window is gone: no page is scripted then.
    virtual CefRefPtr<CefBrowserView> GetBrowserView() const = 0;
    // The browser the scripts go into; may be null.
    virtual CefRefPtr<CefBrowser> GetActiveBrowser() = 0;

   protected:
    virtual ~Host() = default;
  };

  explicit ViewsWindowPageScripts(Host& host);
  ViewsWindowPageScripts(const ViewsWindowPageScripts&) = delete;
  ViewsWindowPageScripts& operator=(const ViewsWindowPageScripts&) = delete;

  void InjectWatchButton(const std::string& url);
  void InjectExpeditionOverlay(const std::string& expedition_id,
                               const std::string& injection_points_json);
  void UpdateExpeditionOverlay(const std::string& expedition_json,
                               const std::string& identifier_product);
  bool IsExpeditionOverlayInjected();
  void RemoveExpeditionOverlay();
  void OnExpeditionStateChanged(int progress,
                                bool complete,
                                int offers,
                                bool error);
  void CacheExpeditionState(int tab_index,
                            int progress,
                            bool complete,
                            int offers,
                            bool error);
  void CacheProductPageState(int tab_index, bool is_product_page);
  void CacheIdentifierProduct(int tab_index, const std::string& identifier);
  void CacheExpeditionOverlay(int tab_index,
                              const std::string& expedition_id,
                              const std::string& expedition_json,
                              const std::string& injection_points_json);
  std::string GetActiveTabIdentifierProduct();
  bool IsActiveTabProductPage();

  // The tab at |tab_index| shows |url|. The state reported for another page
  // (product flag, price search) is dropped; true when it was.
  bool ForgetStateOfOtherPage(int tab_index, const std::string& url);

  // The tab at |tab_index| shows a new address: an overlay of its former
  // page is gone.
  void ForgetOverlayOfTab(int tab_index);
  // The tab at |index| became active: the omnibar shows its cached state and
  // its page the overlay of its search.
  void OnTabActivated(int index);
  // The tab's page finished loading: a new document holds no overlay, so the
  // active tab's search is shown in it again.
  void OnTabPageLoaded(int index);

  // The tab list changed; the per-tab state follows the indices.
  void OnTabInserted(int index);
  void OnTabRemoved(int index);
  void OnTabMoved(int from_index, int to_index);
  void Clear() { state_by_tab_.clear(); }

 private:
  CefRefPtr<CefFrame> GetActiveMainFrame();
  PennyloomTabManager* tab_manager() const {
    return host_.GetTabManager().get();
  }
  PennyloomOmnibarHtml* omnibar_html() const {
    return host_.GetOmnibarHtml().get();
  }
  // Puts the overlay of the active tab's reported search into its page (the
  // page keeps an overlay it still holds), with the last state reported.
  void ShowOverlayOfActiveTab();
  // The state of the tab at |tab_index|, made when absent, marked as the
  // state of the page the tab shows now.
  ExpeditionStateCache& StateOfShownPage(int tab_index);
  // The active tab's page state, made when absent; null without tabs.
  ExpeditionStateCache* ActiveTabPageState();
  // The active tab's page state when it has one.
  const ExpeditionStateCache* FindActiveTabPageState() const;

  Host& host_;
  std::map<int, ExpeditionStateCache> state_by_tab_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_PAGE_SCRIPTS_H_
