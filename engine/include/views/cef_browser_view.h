// A view that shows a browser.

#ifndef CEF_INCLUDE_VIEWS_CEF_BROWSER_VIEW_H_
#define CEF_INCLUDE_VIEWS_CEF_BROWSER_VIEW_H_

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/cef_values.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_view.h"

class CefBrowserView : public CefView {
 public:
  // Creates a browser view. Its browser is created, and starts loading
  // |url|, when the view is first added to a window; until then GetBrowser()
  // answers null. |request_context| may be null for the global context.
  static CefRefPtr<CefBrowserView> CreateBrowserView(
      CefRefPtr<CefClient> client,
      const CefString& url,
      const CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue> extra_info,
      CefRefPtr<CefRequestContext> request_context,
      CefRefPtr<CefBrowserViewDelegate> delegate);

  // The browser view that hosts |browser|, or null.
  static CefRefPtr<CefBrowserView> GetForBrowser(CefRefPtr<CefBrowser> browser);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Chrome's toolbar; there is none here, so always null.
  virtual CefRefPtr<CefView> GetChromeToolbar() = 0;
  // Lets the window's accelerators see keys before the page does.
  virtual void SetPreferAccelerators(bool prefer_accelerators) = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_BROWSER_VIEW_H_
