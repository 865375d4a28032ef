/*
 * Builds the single table of bridge actions on first use by letting every family add its names,
 * then keeps it for the life of the process.
 */
#include "pennyloom/browser/bridge/bridge_action_families.h"

#include "include/base/cef_logging.h"
#include "include/cef_task.h"

namespace client::pennyloom_http {

namespace {

ActionTable BuildActionTable() {
  // The order is free: a repeated name is a fatal check, not an override.
  ActionTable table;
  RegisterFetchActions(table);
  RegisterSettingsFileActions(table);
  RegisterHistoryActions(table);
  RegisterProfileActions(table);
  RegisterContentBlockerActions(table);
  RegisterOmnibarSuggestionActions(table);
  RegisterTabActions(table);
  RegisterOmnibarActions(table);
  RegisterSidebarActions(table);
  RegisterWebMessageChannelActions(table);
  RegisterTestAutomationActions(table);
  return table;
}

}  // namespace

const ActionTable& GetActionTable() {
  CHECK(CefCurrentlyOn(TID_UI));
  static const ActionTable table = BuildActionTable();
  return table;
}

}  // namespace client::pennyloom_http
