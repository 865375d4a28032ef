#ifndef PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_FAMILIES_H_
#define PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_FAMILIES_H_

#include "pennyloom/browser/bridge/bridge_action.h"

// Every family of bridge actions lives in its own source file and adds its
// names to the table through one function here. A new family adds its
// function below and one line to BuildActionTable().
namespace client::pennyloom_http {

void RegisterFetchActions(ActionTable& table);
void RegisterSettingsFileActions(ActionTable& table);
void RegisterHistoryActions(ActionTable& table);
void RegisterProfileActions(ActionTable& table);
void RegisterContentBlockerActions(ActionTable& table);
void RegisterOmnibarSuggestionActions(ActionTable& table);
void RegisterTabActions(ActionTable& table);
void RegisterOmnibarActions(ActionTable& table);
void RegisterSidebarActions(ActionTable& table);
void RegisterWebMessageChannelActions(ActionTable& table);
void RegisterTestAutomationActions(ActionTable& table);

// The table of every action built so far; made on first use. UI thread.
const ActionTable& GetActionTable();

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_FAMILIES_H_
