// Names and argument layout of the messages between the page bridge (the
// page half of the message router) and the browser-side router, and the
// messages themselves as the engine builds them.
#ifndef CEFQT_BROWSER_BRIDGE_MESSAGES_H_
#define CEFQT_BROWSER_BRIDGE_MESSAGES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_process_message.h"

namespace cefqt {

// Page -> browser: [context id (string), request id (int), request (string,
// or for a binary request its bytes as a binary value, absent when empty),
// persistent (bool), binary (bool), user gesture (bool: sent on the user's
// activation of the page; false when absent)].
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

// What a query carries or is answered with: text, or bytes when binary.
struct BridgePayload {
  bool binary = false;
  CefString text;
  std::vector<uint8_t> bytes;
};

struct BridgeQuery {
  std::string context_id;
  int request_id = 0;
  BridgePayload request;
  bool persistent = false;
  // The query took the user's activation of the page (user_activation.h).
  bool user_gesture = false;
};

struct BridgeResponse {
  std::string context_id;
  int request_id = 0;
  bool success = false;
  BridgePayload response;
  int error_code = 0;
  CefString error_message;
  bool done = false;
};

// Every query and answer passes between the page bridge and the router as
// one of these messages. They hold their fields as they are, so that neither
// side builds or reads an argument list on the way; the list, in the layout
// above, is made only when a client asks for it, and from then on the list
// is what the message says.
CefRefPtr<CefProcessMessage> CreateBridgeQueryMessage(BridgeQuery query);
CefRefPtr<CefProcessMessage> CreateBridgeResponseMessage(
    BridgeResponse response);

// The fields of |message| when it is such a message whose argument list no
// one has asked for; null otherwise (read the argument list then).
const BridgeQuery* AsBridgeQuery(CefRefPtr<CefProcessMessage> message);
const BridgeResponse* AsBridgeResponse(CefRefPtr<CefProcessMessage> message);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BRIDGE_MESSAGES_H_
