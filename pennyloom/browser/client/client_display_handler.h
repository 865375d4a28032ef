// The display events of a window's own browser: address, title, favicon,
// full screen, sizes and cursor go to the client handler's delegate; console
// messages are appended to "console.log".

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_DISPLAY_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_DISPLAY_HANDLER_H_

#include <string>
#include <vector>

#include "include/cef_display_handler.h"
#include "pennyloom/browser/client/console_log.h"

namespace client {

class ClientHandler;

class ClientDisplayHandler : public CefDisplayHandler {
 public:
  // |handler| owns this object and outlives it: the engine reaches it only
  // through a browser, which holds its client. A raw pointer, so the two
  // form no reference cycle.
  explicit ClientDisplayHandler(ClientHandler* handler);

  // CefDisplayHandler:
  void OnAddressChange(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;
  void OnFaviconURLChange(CefRefPtr<CefBrowser> browser,
                          const std::vector<CefString>& icon_urls) override;
  void OnFullscreenModeChange(CefRefPtr<CefBrowser> browser,
                              bool fullscreen) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        cef_log_severity_t level,
                        const CefString& message,
                        const CefString& source,
                        int line) override;
  bool OnAutoResize(CefRefPtr<CefBrowser> browser,
                    const CefSize& new_size) override;
  bool OnCursorChange(CefRefPtr<CefBrowser> browser,
                      CefCursorHandle cursor,
                      cef_cursor_type_t type,
                      const CefCursorInfo& custom_cursor_info) override;
  bool OnContentsBoundsChange(CefRefPtr<CefBrowser> browser,
                              const CefRect& new_bounds) override;
  bool GetRootWindowScreenRect(CefRefPtr<CefBrowser> browser,
                               CefRect& rect) override;

 private:
  ClientHandler* const handler_;

  // The file to which console messages are appended.
  const ConsoleLog console_log_;

  IMPLEMENT_REFCOUNTING(ClientDisplayHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientDisplayHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_DISPLAY_HANDLER_H_
