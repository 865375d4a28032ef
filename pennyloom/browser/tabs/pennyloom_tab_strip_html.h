#ifndef PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_HTML_H_
#define PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_HTML_H_

#include <string>

#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/client/chrome_page_view.h"

namespace client {

class PennyloomTabManager;
class ViewsWindow;

// The tab strip of a tabbed window: the product page "pennyloom://tabs/" in
// its own browser view, which receives the window's tab list as a
// "tabStateUpdate" message and answers through the page bridge.
class PennyloomTabStripHtml : public ChromePageView {
 public:
  PennyloomTabStripHtml(ViewsWindow* window, PennyloomTabManager* tab_manager);

  void Initialize(CefRefPtr<CefClient> client,
                  const CefBrowserSettings& settings,
                  CefRefPtr<CefRequestContext> request_context);
  void Destroy();

  // Pushes the whole tab list to the page, unless the page has it already,
  // a frame's time later: the changes until then go as one state.
  void SyncTabState();
  // Pushes it even so: the page is new or asked for it.
  void ResendTabState();
  // {"tabs":[...],"activeIndex":n}, without white space.
  std::string BuildTabStateJSON() const;

  // CefBrowserViewDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;

 private:
  // What SyncTabState scheduled: the push itself.
  void SendTabState();

  PennyloomTabManager* const tab_manager_;
  bool sync_pending_ = false;
  // The list last pushed. A load reports each of its steps and most change
  // nothing the strip shows; each push costs the page a script and a
  // message that stay until its garbage is collected.
  std::string sent_state_;

  IMPLEMENT_REFCOUNTING(PennyloomTabStripHtml);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_HTML_H_
