#ifndef PENNYLOOM_BROWSER_BRIDGE_FETCH_RULES_H_
#define PENNYLOOM_BROWSER_BRIDGE_FETCH_RULES_H_

#include <optional>
#include <string>

#include "include/cef_request.h"
#include "include/cef_values.h"

// What the web application may fetch through the browser, and where the
// product's API lives. The page asks for any URL with chosen headers, so the
// browser makes sure the request cannot reach the user's own machine or
// network, carry credentials, or smuggle a second request.
namespace client::pennyloom_http {

inline constexpr char kDestinationNotAllowed[] = "Destination not allowed";
inline constexpr char kInvalidHeader[] = "Invalid header";
inline constexpr char kHeaderNotAllowed[] = "Header not allowed: ";
inline constexpr char kInvalidVerb[] = "Invalid verb";

// The switch that only tests set: "127.0.0.1:<port>" of their own local
// server, which page fetches may then reach although it is on loopback.
inline constexpr char kFetchTestServerSwitch[] = "fetch-test-server";

// Where the product's API is: the switch, else the environment variable.
// There is no built-in address: until one is named, remote calls fail at
// once and send nothing.
inline constexpr char kProductApiUrlSwitch[] = "product-api-url";
inline constexpr char kProductApiUrlVariable[] = "PENNYLOOM_PRODUCT_API_URL";
inline constexpr char kNoProductApi[] =
    "No product API server is configured (--product-api-url or "
    "PENNYLOOM_PRODUCT_API_URL)";

// The parts of an http(s) URL that the destination checks need.
struct FetchTarget {
  std::string scheme;  // Lower case.
  std::string host;    // Without brackets for IPv6.
  int port = 0;        // The scheme's default when the URL names none.
};

// The target of |url| when it is an absolute http or https URL with a host;
// none otherwise.
std::optional<FetchTarget> ParseFetchTarget(const std::string& url);

// The in-process test origin "https://tests/": it never leaves the process.
bool IsTestOrigin(const FetchTarget& target);

// Whether a fetch of |target| may go to |address| (textual IPv4 or IPv6),
// one of the addresses its host resolved to: never loopback, private,
// link-local, multicast or otherwise non-public, except the tests' own
// server named by the switch.
bool IsAllowedDestination(const FetchTarget& target,
                          const std::string& address);

// True when |address| parses as an IP address that the public internet can
// route to.
bool IsPublicAddress(const std::string& address);

// Fills |headers| from the request's "headers" object. Answers the refusal
// message for a name that is not a token, a value with CR, LF or NUL, or a
// name the browser sets itself or that would carry credentials.
std::optional<std::string> ReadFetchHeaders(
    CefRefPtr<CefDictionaryValue> members,
    CefRequest::HeaderMap& headers);

// The fetch's time-out: an integer above 0, else the default.
int FetchTimeoutMs(CefRefPtr<CefDictionaryValue> request);
inline constexpr int kDefaultFetchTimeoutMs = 8000;

// Verbs are API paths: letters, digits, "_", "/" and "-", never "..".
bool IsValidVerb(const std::string& verb);

// The product API's base URL, ending with "/"; empty when none is
// configured. It must be https, or http to a loopback address (a local
// stand-in); another is ignored with a warning, as if none were named.
std::string GetProductApiBaseUrl();

// |location| (absolute or relative) resolved against |base|.
std::string ResolveRedirectTarget(const std::string& base,
                                  const std::string& location);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_FETCH_RULES_H_
