/*
 * Builds the context menu and carries out what the user picks from it. OnBeforeContextMenu prunes
 * and extends the model, then lets the delegate change it; a pick comes back through
 * OnContextMenuCommand, which handles the ids it knows and passes the rest to the test items. The
 * modes live in the client handler, not in the menu: a pick flips the handler's flag, and the next
 * menu built reads it for its check mark.
 */
#include "pennyloom/browser/client/client_context_menu_handler.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/chrome_command_filter.h"
#include "pennyloom/browser/client/client_handler.h"
#include "pennyloom/browser/commands/command_menu.h"

namespace client {

void ClientContextMenuHandler::OnBeforeContextMenu(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefContextMenuParams> params,
    CefRefPtr<CefMenuModel> model) {
  CHECK(CefCurrentlyOn(TID_UI));

  // The order matters: the filter judges every command in the model by the allow list, so our
  // items would be judged as well if they were already there.
  if (!handler_->use_alloy_style() &&
      (!handler_->with_controls() || handler_->filter_chrome_commands())) {
    // Drop Chrome's own items before ours are added.
    FilterContextMenuModel(model);
  }

  // A click with neither flag set gets none of our items, but the delegate is still asked below.
  if ((params->GetTypeFlags() & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) != 0) {
    AddOwnItems(browser, model);
  }

  if (ClientHandler::Delegate* delegate = handler_->delegate()) {
    delegate->OnBeforeContextMenu(model);
  }
}

void ClientContextMenuHandler::AddOwnItems(CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefMenuModel> model) {
  const bool alloy = handler_->use_alloy_style();
  // The model may be empty here, for instance after filtering, and a separator would then be its
  // first entry.
  if (model->GetCount() > 0) {
    model->AddSeparator();
  }
  commands::AddCommandItem(model, commands::kShowDevTools);
  commands::AddCommandItem(model, commands::kCloseDevTools);
  if (alloy) {
    model->AddSeparator();
    commands::AddCommandItem(model, commands::kInspectElement);
  }
  // The separator belongs to the item, so both are left out when the browser has no SSL
  // information.
  if (handler_->HasSSLInformation(browser)) {
    model->AddSeparator();
    commands::AddCommandItem(model, commands::kShowSslInformation);
  }
  if (alloy) {
    model->AddSeparator();
    commands::AddCommandCheckItem(model, commands::kCursorChangeDisabled);
    if (handler_->mouse_cursor_change_disabled()) {
      model->SetChecked(commands::kCursorChangeDisabled, true);
    }
    model->AddSeparator();
    commands::AddCommandCheckItem(model, commands::kMediaHandlingDisabled);
    if (handler_->media_handling_disabled()) {
      model->SetChecked(commands::kMediaHandlingDisabled, true);
    }
  }
  model->AddSeparator();
  commands::AddCommandCheckItem(model, commands::kOfflineMode);
  if (handler_->offline()) {
    model->SetChecked(commands::kOfflineMode, true);
  }
  BuildTestMenu(browser, model);
}

bool ClientContextMenuHandler::OnContextMenuCommand(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefContextMenuParams> params,
    int command_id,
    EventFlags event_flags) {
  CHECK(CefCurrentlyOn(TID_UI));
  switch (command_id) {
    case commands::kShowDevTools:
      // An empty point means that no element is asked for, so DevTools opens without inspecting
      // one.
      ShowDevTools(browser, CefPoint());
      return true;
    case commands::kCloseDevTools:
      CloseDevTools(browser);
      return true;
    case commands::kInspectElement:
      // The coordinates are those of the click that opened the menu, so DevTools selects the
      // element under it.
      ShowDevTools(browser, CefPoint(params->GetXCoord(), params->GetYCoord()));
      return true;
    case commands::kShowSslInformation:
      handler_->ShowSSLInformation(browser);
      return true;
    case commands::kCursorChangeDisabled:
      handler_->set_mouse_cursor_change_disabled(
          !handler_->mouse_cursor_change_disabled());
      return true;
    case commands::kMediaHandlingDisabled:
      handler_->set_media_handling_disabled(
          !handler_->media_handling_disabled());
      return true;
    case commands::kOfflineMode:
      // The flag is flipped before it is read again, so the browser gets the new state: from
      // false, both the flag and the browser end up at true.
      handler_->set_offline(!handler_->offline());
      handler_->SetOfflineState(browser, handler_->offline());
      return true;
    default:
      // The result is returned as it is, so the test items decide whether the engine still handles
      // the id itself.
      return ExecuteTestMenu(browser, command_id);
  }
}

void ClientContextMenuHandler::ShowDevTools(
    CefRefPtr<CefBrowser> browser,
    const CefPoint& inspect_element_at) {
  // The posted task holds references to this object and the browser and its own copy of the point,
  // so all three last until it runs.
  if (!CefCurrentlyOn(TID_UI)) {
    // Execute this method on the UI thread.
    CefPostTask(TID_UI,
                base::BindOnce(&ClientContextMenuHandler::ShowDevTools,
                               CefRefPtr<ClientContextMenuHandler>(this),
                               browser, inspect_element_at));
    return;
  }
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  browser->GetHost()->ShowDevTools(window_info, nullptr, settings,
                                   inspect_element_at);
}

void ClientContextMenuHandler::CloseDevTools(CefRefPtr<CefBrowser> browser) {
  browser->GetHost()->CloseDevTools();
}

void ClientContextMenuHandler::BuildTestMenu(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefMenuModel> model) {
  test_menu_items_.Build(browser, model, handler_->use_alloy_style());
}

bool ClientContextMenuHandler::ExecuteTestMenu(CefRefPtr<CefBrowser> browser,
                                               int command_id) {
  return test_menu_items_.Execute(browser, command_id);
}

}  // namespace client
