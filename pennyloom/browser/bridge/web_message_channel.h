#ifndef PENNYLOOM_BROWSER_BRIDGE_WEB_MESSAGE_CHANNEL_H_
#define PENNYLOOM_BROWSER_BRIDGE_WEB_MESSAGE_CHANNEL_H_

#include <cstdint>
#include <string>

#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"

// The web application's message channel: "messageFromWeb" and "echo", and
// "setProductPage" with which the application marks the page it was told of.
namespace client::pennyloom_http {

// Reports of a running expedition closer together than this are kept for
// their tab but not shown.
inline constexpr int64_t kExpeditionThrottleMs = 500;

// Whether an expedition report reaches the window: complete and failed
// reports always; progress only when it changed and the throttle interval
// has passed since the last throttled forward. Updates |throttle| for a
// forward.
bool ForwardExpeditionReport(Handler::ExpeditionThrottle& throttle,
                             int progress,
                             bool complete,
                             bool error,
                             int64_t now_ms);

// The script that answers a set-up request in the asking frame.
std::string SetupMessageScript();

// "setProductPage": marks the active tab's page as a product page (or not).
// The test actions offer it as "testSetProductPage" too.
void HandleSetProductPage(const ActionRequest& request);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_WEB_MESSAGE_CHANNEL_H_
