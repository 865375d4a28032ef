#ifndef PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_HTML_H_
#define PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_HTML_H_

#include <string>

#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"

namespace client {

class PennyloomTabManager;
class ViewsWindow;

// The tab strip of a tabbed window: the product page "pennyloom://tabs/" in
// its own browser view, which receives the window's tab list as a
// "tabStateUpdate" message and answers through the page bridge.
class PennyloomTabStripHtml : public CefBrowserViewDelegate {
 public:
  PennyloomTabStripHtml(ViewsWindow* window, PennyloomTabManager* tab_manager);

  void Initialize(CefRefPtr<CefClient> client,
                  const CefBrowserSettings& settings,
                  CefRefPtr<CefRequestContext> request_context);
  void Destroy();

  CefRefPtr<CefBrowserView> GetBrowserView() const { return browser_view_; }
  CefRefPtr<CefBrowser> GetBrowser() const;

  // Pushes the whole tab list to the page.
  void SyncTabState();
  // {"tabs":[...],"activeIndex":n}, without white space.
  std::string BuildTabStateJSON() const;
  void ExecuteJavaScript(const std::string& code);

  // CefBrowserViewDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) override;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

 private:
  ViewsWindow* const window_;
  PennyloomTabManager* const tab_manager_;
  CefRefPtr<CefBrowserView> browser_view_;

  IMPLEMENT_REFCOUNTING(PennyloomTabStripHtml);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_HTML_H_
