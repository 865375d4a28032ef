// The developer tools of a browser's page. The client decides where they go
// (OnBeforeDevToolsPopup): a browser of their own, placed like a popup, or
// the engine's default window. They go with the page they inspect.
#ifndef CEFQT_BROWSER_BROWSER_DEVTOOLS_H_
#define CEFQT_BROWSER_BROWSER_DEVTOOLS_H_

#include "include/cef_browser.h"
#include "include/cef_client.h"

namespace cefqt {

class BrowserImpl;
class Popups;

class BrowserDevTools {
 public:
  // |popups| places the tools' own browser, as the page's popups.
  BrowserDevTools(BrowserImpl* browser, Popups* popups);
  BrowserDevTools(const BrowserDevTools&) = delete;
  BrowserDevTools& operator=(const BrowserDevTools&) = delete;

  // UI thread, as CefBrowserHost's calls of the same names.
  void Show(const CefWindowInfo& window_info,
            CefRefPtr<CefClient> client,
            const CefBrowserSettings& settings,
            const CefPoint& inspect_element_at);
  void Close();
  bool Has();
  // The inspected browser is closing: the tools' own browser goes with it.
  void CloseWithPage();

 private:
  BrowserImpl* const browser_;  // Owns this.
  Popups* const popups_;
  // The developer tools' own browser, while open.
  CefRefPtr<BrowserImpl> devtools_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BROWSER_DEVTOOLS_H_
