// The context menu of a window's own browser: Chrome's items (filtered in the
// Chrome style without controls or with "filter-chrome-commands"), then our
// own: DevTools, SSL information, the modes the client handler keeps, and
// the test and theme submenus; the owner has the last word on the model.

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_CONTEXT_MENU_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_CONTEXT_MENU_HANDLER_H_

#include "include/cef_context_menu_handler.h"
#include "pennyloom/browser/client/context_menu_test_items.h"

namespace client {

class ClientHandler;

class ClientContextMenuHandler : public CefContextMenuHandler {
 public:
  // |handler| owns this object and outlives it: the engine reaches it only
  // through a browser, which holds its client.
  explicit ClientContextMenuHandler(ClientHandler* handler)
      : handler_(handler) {}

  // CefContextMenuHandler:
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params,
                            int command_id,
                            EventFlags event_flags) override;

 private:
  // Adds our own items after Chrome's.
  void AddOwnItems(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefMenuModel> model);
  void ShowDevTools(CefRefPtr<CefBrowser> browser,
                    const CefPoint& inspect_element_at);
  void CloseDevTools(CefRefPtr<CefBrowser> browser);
  void BuildTestMenu(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefMenuModel> model);
  bool ExecuteTestMenu(CefRefPtr<CefBrowser> browser, int command_id);

  ClientHandler* const handler_;

  // The test and theme submenus' state, for every browser of the handler.
  ContextMenuTestItems test_menu_items_;

  IMPLEMENT_REFCOUNTING(ClientContextMenuHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientContextMenuHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_CONTEXT_MENU_HANDLER_H_
