/*
 * Answers the engine's questions about Chrome's commands and buttons from the client handler's
 * settings and the allow lists of the command filter. OnChromeCommand also weighs with_controls();
 * the visibility answers depend on filtering alone. Every method stops the process if the handler
 * uses the Alloy style.
 */
#include "pennyloom/browser/client/client_command_handler.h"

#include "include/base/cef_logging.h"
#include "pennyloom/browser/client/chrome_command_filter.h"
#include "pennyloom/browser/client/client_handler.h"

namespace client {

bool ClientCommandHandler::OnChromeCommand(
    CefRefPtr<CefBrowser> browser,
    int command_id,
    cef_window_open_disposition_t disposition) {
  CHECK(!handler_->use_alloy_style());
  const bool allowed = IsAllowedAppMenuCommandId(command_id) ||
                       IsAllowedContextMenuCommandId(command_id);
  bool block = false;
  // Filtering comes first and ignores the disposition: an allowed command for a new tab passes
  // here, but is blocked when only the controls are missing.
  if (handler_->filter_chrome_commands()) {
    block = !allowed;
  } else if (!handler_->with_controls()) {
    // Without controls only commands for the current tab may run.
    block = !(disposition == CEF_WOD_CURRENT_TAB && allowed);
  }
  if (block) {
    LOG(INFO) << "Blocking command " << command_id << " with disposition "
              << disposition;
    // True tells the engine that the command was handled, so it does not run it.
    return true;
  }
  return false;
}

bool ClientCommandHandler::IsChromeAppMenuItemVisible(
    CefRefPtr<CefBrowser> browser,
    int command_id) {
  CHECK(!handler_->use_alloy_style());
  if (handler_->filter_chrome_commands()) {
    return IsAllowedAppMenuCommandId(command_id);
  }
  return true;
}

bool ClientCommandHandler::IsChromePageActionIconVisible(
    cef_chrome_page_action_icon_type_t icon_type) {
  CHECK(!handler_->use_alloy_style());
  if (handler_->filter_chrome_commands()) {
    return IsAllowedPageActionIcon(icon_type);
  }
  return true;
}

bool ClientCommandHandler::IsChromeToolbarButtonVisible(
    cef_chrome_toolbar_button_type_t button_type) {
  CHECK(!handler_->use_alloy_style());
  return !handler_->filter_chrome_commands();
}

}  // namespace client
