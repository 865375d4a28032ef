// Names and argument layout of the messages between the page bridge (the
// page half of the message router) and the browser-side router.
#ifndef CEFQT_BROWSER_BRIDGE_MESSAGES_H_
#define CEFQT_BROWSER_BRIDGE_MESSAGES_H_

namespace cefqt {

// Page -> browser: [context id (string), request id (int), request (string,
// or for a binary request its bytes as a binary value, absent when empty),
// persistent (bool), binary (bool)].
inline constexpr char kBridgeQueryMessage[] = "cefQueryMsg";
// Page -> browser: [context id (string), request id (int; -1 = every query of
// the context, sent when the document goes away)]. An empty context id with
// -1 ends every query of the frame: the engine sends it when a sub-frame is
// gone, whose documents can no longer say so.
inline constexpr char kBridgeCancelMessage[] = "cefQueryCancelMsg";
// Browser -> page: [context id (string), request id (int), success (bool),
// response (string, or for a binary answer its bytes as a binary value,
// absent when empty), error code (int), error message (string), done (bool:
// the query is over), binary (bool)].
inline constexpr char kBridgeResponseMessage[] = "cefQueryResponseMsg";

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BRIDGE_MESSAGES_H_
