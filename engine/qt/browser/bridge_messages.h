// Names and argument layout of the messages between the page bridge (the
// page half of the message router) and the browser-side router.
#ifndef CEFQT_BROWSER_BRIDGE_MESSAGES_H_
#define CEFQT_BROWSER_BRIDGE_MESSAGES_H_

namespace cefqt {

// Page -> browser: [context id (string), request id (int), request (string),
// persistent (bool)].
inline constexpr char kBridgeQueryMessage[] = "cefQueryMsg";
// Page -> browser: [context id (string), request id (int; -1 = every query of
// the context, sent when the document goes away)].
inline constexpr char kBridgeCancelMessage[] = "cefQueryCancelMsg";
// Browser -> page: [context id (string), request id (int), success (bool),
// response (string), error code (int), error message (string),
// done (bool: the query is over)].
inline constexpr char kBridgeResponseMessage[] = "cefQueryResponseMsg";

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BRIDGE_MESSAGES_H_
