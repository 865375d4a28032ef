#ifndef PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_SIDEBAR_H_
#define PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_SIDEBAR_H_

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/client/chrome_page_view.h"

namespace client {

class ViewsWindow;

// One tab's sidebar: a 375-pixel browser view hosting the web application.
// The browser talks to the application only by posting messages into this
// page's main frame. UI thread only.
class PennyloomSidebar : public ChromePageView {
 public:
  // What the sidebar asks of the window that holds it.
  class Owner {
   public:
    // The window, as the page bridge addresses it.
    virtual ViewsWindow* GetViewsWindow() = 0;
    // The delegate that handles the page's popups.
    virtual CefBrowserViewDelegate* GetPopupDelegate() = 0;
    virtual CefRefPtr<PennyloomSidebar> GetActiveSidebar() = 0;
    // Makes the page of the active tab's sidebar.
    virtual void MakeActiveSidebarPage() = 0;
    virtual void UpdateDraggableRegions() = 0;

   protected:
    virtual ~Owner() = default;
  };

  PennyloomSidebar(Owner* owner, int tab_index);

  void Initialize(CefRefPtr<CefClient> client,
                  const std::string& url,
                  const CefBrowserSettings& settings,
                  CefRefPtr<CefRequestContext> request_context);
  void Destroy();

  bool IsValid() const;
  // Whether the web application's page has loaded, so that a message posted
  // now reaches its listener instead of a page still on its way.
  bool IsPageLoaded() const;
  bool IsVisible() const { return visible_ && IsValid(); }
  bool GetVisibleFlag() const { return visible_; }
  ViewsWindow* GetOwnerWindow() const { return owner_window_; }
  int GetTabIndex() const { return tab_index_; }
  void SetTabIndex(int tab_index) { tab_index_ = tab_index; }

  void Show();
  // Collapses the sidebar to 1 x 1 at the container's next layout.
  void SetLayoutHidden(bool hidden) { layout_hidden_ = hidden; }
  bool IsLayoutHidden() const { return layout_hidden_; }
  // Appends the shown sidebar's bounds, in window coordinates, as a region
  // that does not drag the window.
  void UpdateDraggableRegions(std::vector<CefDraggableRegion>& regions);

  // Runs |script| in the web application's page now when it has loaded,
  // else once it reports ready (OnPageReady): the page of a sidebar is made
  // when the sidebar is first shown, and what was meant for it waits.
  void PostToPage(const std::string& script);
  // PostToPage, and for the active tab's sidebar, whose page may not exist
  // yet, the page is made now: what only the web application can carry out
  // must not wait for a web page to load.
  void DeliverToPage(const std::string& script);
  // The web application is ready for messages: runs what waited, in order.
  void OnPageReady();
  // The renderer of the page has ended and the page loads again: what the
  // web application was told is gone with it.
  void OnRendererEnded() { page_came_back_ = true; }
  // Whether the page has come back since last asked.
  bool TakePageCameBack() { return std::exchange(page_came_back_, false); }

  // Messages to the web application.
  void SendNavigateMessage(const std::string& url,
                           const std::string& unused = std::string());
  void SendURLChangedMessage(const std::string& url);
  void SendShowProductByIdentifierMessage(const std::string& identifier,
                                          const std::string& url,
                                          const std::string& title,
                                          const std::string& image_url);
  void SendSettingsMessage(const std::string& settings_json);
  void SendShowSignInMessage();

  // CefBrowserViewDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;

 private:
  Owner* const owner_;
  // |owner_| as the bridge addresses it; kept, so that naming the window
  // never calls into it.
  ViewsWindow* const owner_window_;
  int tab_index_;
  bool visible_ = true;
  bool layout_hidden_ = false;
  bool page_came_back_ = false;
  // Scripts waiting for the page, oldest first; bounded.
  std::deque<std::string> waiting_scripts_;

  IMPLEMENT_REFCOUNTING(PennyloomSidebar);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_SIDEBAR_H_
