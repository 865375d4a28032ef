// What one client handler owns of the product's page plumbing: the handlers
// of its message router and the pages it builds in memory.

#ifndef PENNYLOOM_BROWSER_CLIENT_MESSAGE_HANDLER_SET_H_
#define PENNYLOOM_BROWSER_CLIENT_MESSAGE_HANDLER_SET_H_

#include <map>
#include <set>
#include <string>

#include "include/wrapper/cef_message_router.h"

namespace client {

// The message-router handlers of one router, ordered by pointer value and
// owned by the client handler that asked for them.
using MessageHandlerSet = std::set<CefMessageRouterBrowserSide::Handler*>;

// Pages built in memory, by page name.
using StringResourceMap = std::map<std::string, std::string>;

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_MESSAGE_HANDLER_SET_H_
