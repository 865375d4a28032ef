#ifndef PENNYLOOM_BROWSER_CLIENT_CHROME_PAGE_VIEW_H_
#define PENNYLOOM_BROWSER_CLIENT_CHROME_PAGE_VIEW_H_

#include <string>

#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"

namespace client {

// A product page that is part of a window's chrome (the tab strip, the
// omnibar and its dropdown, the sidebars), shown in its own browser view of
// the Alloy style. Holds the view, creates and closes its browser and runs
// the scripts that push state into the page. UI thread only.
class ChromePageView : public CefBrowserViewDelegate {
 public:
  CefRefPtr<CefBrowserView> GetBrowserView() const { return browser_view_; }
  CefRefPtr<CefBrowser> GetBrowser() const;

  // Runs |code| in the page's main frame; does nothing before the browser
  // exists or after it closed.
  void ExecuteJavaScript(const std::string& code);

  // CefBrowserViewDelegate:
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) override;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

 protected:
  // The page's popups are handled by |popup_window|, the delegate of the
  // window's own browser view; without one they keep this delegate and get
  // no window of their own.
  explicit ChromePageView(CefBrowserViewDelegate* popup_window);
  ~ChromePageView() override = default;

  // Creates the browser view showing |url|, with this object as its delegate.
  void CreateBrowserView(CefRefPtr<CefClient> client,
                         const std::string& url,
                         const CefBrowserSettings& settings,
                         CefRefPtr<CefRequestContext> request_context);
  // Closes the page's browser and lets go of the view; |detach| also takes
  // the view out of the panel that holds it.
  void CloseBrowserView(bool detach);
  // Lets go of the view when |browser| is the page's browser, gone on its
  // own.
  void ForgetBrowserViewOf(CefRefPtr<CefBrowser> browser);

  // Read and reset by the pages themselves (visibility, layout, a browser
  // that went away on its own).
  CefRefPtr<CefBrowserView> browser_view_;

 private:
  CefBrowserViewDelegate* const popup_window_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CHROME_PAGE_VIEW_H_
