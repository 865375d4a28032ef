#ifndef PENNYLOOM_BROWSER_BRIDGE_SIDEBAR_ACTIONS_H_
#define PENNYLOOM_BROWSER_BRIDGE_SIDEBAR_ACTIONS_H_

#include "pennyloom/browser/bridge/bridge_action.h"

// The sidebar's dialogs as the test actions open them, over the active
// sidebar's window ("testShowAuthModal", "testShowWatchedProductModal").
namespace client::pennyloom_http {

void HandleTestShowAuthModal(const ActionRequest& request);
void HandleTestShowWatchedProductModal(const ActionRequest& request);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_SIDEBAR_ACTIONS_H_
