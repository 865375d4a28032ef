/*
 * Turns bytes and engine codes into text. The two code lookups share a name but treat unknown
 * values differently: a network error missing from the list still gives a usable number, while an
 * unknown termination status stops the process.
 */
#include "pennyloom/browser/client/client_strings.h"

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"

namespace client {

// Base64 can contain "+", "/" and "=", which have meanings of their own in a URI, so the encoded
// data is escaped as well. The byte "a" as text/plain becomes "YQ==" and then
// "data:text/plain;base64,YQ%3D%3D". The type is inserted as given, so the caller must pass one
// that is valid in a URI.
std::string GetDataURI(const std::string& data, const std::string& mime_type) {
  return "data:" + mime_type + ";base64," +
         CefURIEncode(CefBase64Encode(data.data(), data.size()), false)
             .ToString();
}

std::string GetErrorString(cef_errorcode_t code) {
  switch (code) {
// One argument supplies both the case label and, through the # operator, the returned text, so the
// two can't drift apart.
#define CASE(name) \
  case name:       \
    return #name
    CASE(ERR_NONE);
    CASE(ERR_FAILED);
    CASE(ERR_ABORTED);
    CASE(ERR_INVALID_ARGUMENT);
    CASE(ERR_INVALID_HANDLE);
    CASE(ERR_FILE_NOT_FOUND);
    CASE(ERR_TIMED_OUT);
    CASE(ERR_FILE_TOO_BIG);
    CASE(ERR_UNEXPECTED);
    CASE(ERR_ACCESS_DENIED);
    CASE(ERR_NOT_IMPLEMENTED);
    CASE(ERR_CONNECTION_CLOSED);
    CASE(ERR_CONNECTION_RESET);
    CASE(ERR_CONNECTION_REFUSED);
    CASE(ERR_CONNECTION_ABORTED);
    CASE(ERR_CONNECTION_FAILED);
    CASE(ERR_NAME_NOT_RESOLVED);
    CASE(ERR_INTERNET_DISCONNECTED);
    CASE(ERR_SSL_PROTOCOL_ERROR);
    CASE(ERR_ADDRESS_INVALID);
    CASE(ERR_ADDRESS_UNREACHABLE);
    CASE(ERR_SSL_CLIENT_AUTH_CERT_NEEDED);
    CASE(ERR_TUNNEL_CONNECTION_FAILED);
    CASE(ERR_SSL_VERSION_OR_CIPHER_MISMATCH);
    CASE(ERR_SSL_RENEGOTIATION_REQUESTED);
    CASE(ERR_CERT_COMMON_NAME_INVALID);
    CASE(ERR_CERT_DATE_INVALID);
    CASE(ERR_CERT_AUTHORITY_INVALID);
    CASE(ERR_CERT_CONTAINS_ERRORS);
    CASE(ERR_CERT_NO_REVOCATION_MECHANISM);
    CASE(ERR_CERT_UNABLE_TO_CHECK_REVOCATION);
    CASE(ERR_CERT_REVOKED);
    CASE(ERR_CERT_INVALID);
    CASE(ERR_CERT_END);
    CASE(ERR_INVALID_URL);
    CASE(ERR_DISALLOWED_URL_SCHEME);
    CASE(ERR_UNKNOWN_URL_SCHEME);
    CASE(ERR_TOO_MANY_REDIRECTS);
    CASE(ERR_UNSAFE_REDIRECT);
    CASE(ERR_UNSAFE_PORT);
    CASE(ERR_INVALID_RESPONSE);
    CASE(ERR_INVALID_CHUNKED_ENCODING);
    CASE(ERR_METHOD_NOT_SUPPORTED);
    CASE(ERR_UNEXPECTED_PROXY_AUTH);
    CASE(ERR_EMPTY_RESPONSE);
    CASE(ERR_RESPONSE_HEADERS_TOO_BIG);
    CASE(ERR_CACHE_MISS);
    CASE(ERR_INSECURE_RESPONSE);
#undef CASE
    default:
      // An unlisted code with the value -9999 would return "-9999".
      return std::to_string(static_cast<int>(code));
  }
}

std::string GetErrorString(cef_termination_status_t status) {
  switch (status) {
    case TS_ABNORMAL_TERMINATION:
      return "ABNORMAL_TERMINATION";
    case TS_PROCESS_WAS_KILLED:
      return "PROCESS_WAS_KILLED";
    case TS_PROCESS_CRASHED:
      return "PROCESS_CRASHED";
    case TS_PROCESS_OOM:
      return "PROCESS_OOM";
    case TS_LAUNCH_FAILED:
      return "LAUNCH_FAILED";
    case TS_INTEGRITY_FAILURE:
      return "INTEGRITY_FAILURE";
    default:
      break;
  }
  // A status not listed above ends the process here; the return only satisfies the function's
  // signature.
  CHECK(false);
  return std::string();
}

}  // namespace client
