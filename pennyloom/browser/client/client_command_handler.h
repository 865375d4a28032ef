// Chrome's commands, app-menu items, page-action icons and toolbar buttons
// for a window's own browser in the Chrome style: all of them with controls;
// without controls only allowed commands for the current tab; with
// "filter-chrome-commands" only the allowed ones, and no toolbar button.

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_COMMAND_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_COMMAND_HANDLER_H_

#include "include/cef_command_handler.h"

namespace client {

class ClientHandler;

class ClientCommandHandler : public CefCommandHandler {
 public:
  // |handler| owns this object and outlives it: the engine reaches it only
  // through a browser, which holds its client.
  explicit ClientCommandHandler(ClientHandler* handler) : handler_(handler) {}

  // CefCommandHandler (the Chrome style only):
  bool OnChromeCommand(CefRefPtr<CefBrowser> browser,
                       int command_id,
                       cef_window_open_disposition_t disposition) override;
  bool IsChromeAppMenuItemVisible(CefRefPtr<CefBrowser> browser,
                                  int command_id) override;
  bool IsChromePageActionIconVisible(
      cef_chrome_page_action_icon_type_t icon_type) override;
  bool IsChromeToolbarButtonVisible(
      cef_chrome_toolbar_button_type_t button_type) override;

 private:
  ClientHandler* const handler_;

  IMPLEMENT_REFCOUNTING(ClientCommandHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientCommandHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_COMMAND_HANDLER_H_
