#ifndef PENNYLOOM_BROWSER_BRIDGE_FETCH_ACTIONS_H_
#define PENNYLOOM_BROWSER_BRIDGE_FETCH_ACTIONS_H_

#include <string>

// "httpFetch", "cancelExpedition" and "verbRemote": the web application
// reaches shop pages and the product's API only through the browser.
namespace client::pennyloom_http {

inline constexpr char kNotAllowedFromThisPage[] = "Not allowed from this page";
inline constexpr char kFailedToCreateRequest[] = "Failed to create URL request";
inline constexpr char kRequestTimedOut[] = "Request timed out";
inline constexpr int kRemoteCallTimeoutMs = 30000;

// |text| escaped for a JSON string, byte by byte: the control characters
// (as \b \t \n \f \r or \u00XX), the quote and the backslash; every other
// byte, multi-byte UTF-8 included, is copied unchanged.
std::string EscapeForJSON(const std::string& text);

// The fetch answer: {"status":N,"timed_out":B[,"redirect_url":"..."],
// "body":"..."}, members in that order, built by hand so that a large body
// is copied once.
std::string BuildFetchAnswer(int status,
                             bool timed_out,
                             const std::string& redirect_url,
                             const std::string& body);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_FETCH_ACTIONS_H_
