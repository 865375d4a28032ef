// The life span of a window's own browser: popups and DevTools become root
// windows of their own, and the engine's close goes to the delegate. The
// browser's creation and close steps stay with the client handler, which
// keeps the message router and which the windowless handler extends.

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_LIFE_SPAN_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_LIFE_SPAN_HANDLER_H_

#include "include/cef_life_span_handler.h"

namespace client {

class ClientHandler;

class ClientLifeSpanHandler : public CefLifeSpanHandler {
 public:
  // |handler| owns this object and outlives it: the engine reaches it only
  // through a browser, which holds its client.
  explicit ClientLifeSpanHandler(ClientHandler* handler) : handler_(handler) {}

  // CefLifeSpanHandler:
  bool OnBeforePopup(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      int popup_id,
      const CefString& target_url,
      const CefString& target_frame_name,
      CefLifeSpanHandler::WindowOpenDisposition target_disposition,
      bool user_gesture,
      const CefPopupFeatures& popupFeatures,
      CefWindowInfo& windowInfo,
      CefRefPtr<CefClient>& client,
      CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue>& extra_info,
      bool* no_javascript_access) override;
  void OnBeforePopupAborted(CefRefPtr<CefBrowser> browser,
                            int popup_id) override;
  void OnBeforeDevToolsPopup(CefRefPtr<CefBrowser> browser,
                             CefWindowInfo& windowInfo,
                             CefRefPtr<CefClient>& client,
                             CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue>& extra_info,
                             bool* use_default_window) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

 private:
  // Creates a root window for a popup or DevTools; false when none was made.
  bool CreatePopupWindow(CefRefPtr<CefBrowser> browser,
                         int popup_id,
                         bool is_devtools,
                         const CefPopupFeatures& popupFeatures,
                         CefWindowInfo& windowInfo,
                         CefRefPtr<CefClient>& client,
                         CefBrowserSettings& settings);

  ClientHandler* const handler_;

  IMPLEMENT_REFCOUNTING(ClientLifeSpanHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientLifeSpanHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_LIFE_SPAN_HANDLER_H_
