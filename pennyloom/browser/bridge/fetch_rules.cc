/*
 * Decides what a page's fetch may ask for and where the product API is, without keeping state
 * between calls: the switches and the environment are read again each time. ParseFetchTarget turns
 * a URL into a lower-case scheme, a bare host and a port, and the later checks rely on that form.
 * A destination is judged by the address its host resolved to, so a public-looking name that leads
 * to a private address is still refused. Header and verb checks work on the raw text, and
 * ResolveRedirectTarget yields an absolute URL that can be parsed and judged in turn.
 */
#include "pennyloom/browser/bridge/fetch_rules.h"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/client/main_context.h"
#include "shared/common/string_util.h"

namespace client::pennyloom_http {

namespace {

constexpr char kTestOriginHost[] = "tests";

// Headers the network stack sets itself, that carry credentials, or that
// would let a page shape the connection.
bool IsRefusedHeaderName(const std::string& name) {
  // Header names are case-insensitive, so "Cookie" and "COOKIE" must meet the same entry. The
  // prefix test covers the whole proxy family, such as "Proxy-Authorization".
  const std::string lower = AsciiStrToLower(name);
  return lower == "host" || lower == "cookie" || lower == "authorization" ||
         lower == "connection" || lower == "transfer-encoding" ||
         lower == "content-length" || lower.starts_with("proxy-");
}

// RFC 9110 token characters.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  // strchr also finds the terminating NUL of its string, so without the second test a NUL byte
  // would count as a token character.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsToken(const std::string& text) {
  // The loop below would accept an empty name, as it has no character to object to.
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    if (!IsTokenChar(c)) {
      return false;
    }
  }
  return true;
}

bool IsSafeHeaderValue(const std::string& value) {
  // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
  // string would end before it and NUL bytes would pass.
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool InRange(uint32_t address, uint32_t network, int prefix) {
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined.
  const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
  return (address & mask) == (network & mask);
}

uint32_t IPv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // Each byte is widened before the shift; otherwise it would be promoted to a signed int, which
  // 24 places could overflow.
  return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d;
}

bool IsPublicIPv4(uint32_t address) {
  struct Range {
    uint32_t network;
    int prefix;
  };
  static constexpr std::array<Range, 10> kNonPublic = {{
      {0x00000000, 8},   // "this network": reaches the local machine
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // shared (carrier) address space
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local
      {0xAC100000, 12},  // private
      {0xC0A80000, 16},  // private
      {0xC0000000, 24},  // protocol assignments
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved and broadcast
  }};
  for (const Range& range : kNonPublic) {
    if (InRange(address, range.network, range.prefix)) {
      return false;
    }
  }
  return true;
}

// Reads four bytes in network order, which gives the host-order number that the range table uses.
uint32_t IPv4At(const uint8_t* bytes) {
  return IPv4(bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool IsPublicIPv6(const uint8_t* b) {
  static constexpr uint8_t kZeros[12] = {};
  static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0,    0,
                                                0, 0, 0, 0, 0xff, 0xff};
  // The eight bytes not written out are zero and take part in the comparison.
  static constexpr uint8_t kNat64Prefix[12] = {0, 0x64, 0xff, 0x9b};
  // Addresses that carry an IPv4 address are judged by it (this also covers
  // the unspecified and loopback addresses, :: and ::1).
  if (std::memcmp(b, kZeros, 12) == 0 ||
      std::memcmp(b, kMappedPrefix, 12) == 0 ||
      std::memcmp(b, kNat64Prefix, 12) == 0) {
    return IsPublicIPv4(IPv4At(b + 12));
  }
  // The IPv4 address sits right after the two prefix bytes here, so 2002:7f00:1:: is judged as
  // 127.0.0.1.
  if (b[0] == 0x20 && b[1] == 0x02) {  // 6to4
    return IsPublicIPv4(IPv4At(b + 2));
  }
  // Masking the lowest bit makes one test cover both fc and fd.
  if ((b[0] & 0xfe) == 0xfc) {  // unique local
    return false;
  }
  // Only the top bit of the second byte is tested, so fe80 through feff are refused.
  if (b[0] == 0xfe && (b[1] & 0x80) == 0x80) {  // link- and site-local
    return false;
  }
  return b[0] != 0xff;  // multicast
}

int DefaultPort(const std::string& scheme) {
  return scheme == "https" ? 443 : 80;
}

std::string TestServerSwitchValue() {
  CefRefPtr<CefCommandLine> command_line =
      MainContext::Get() ? MainContext::Get()->GetCommandLine() : nullptr;
  // An absent switch and an empty value both give an empty string, which the caller takes as no
  // test server.
  return command_line && command_line->HasSwitch(kFetchTestServerSwitch)
             ? command_line->GetSwitchValue(kFetchTestServerSwitch).ToString()
             : std::string();
}

bool IsLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  return address == "::1";
}

// A local stand-in of the API is fine; anything else must be https.
bool IsAcceptableApiUrl(const std::string& url) {
  std::optional<FetchTarget> target = ParseFetchTarget(url);
  if (!target) {
    return false;
  }
  if (target->scheme == "https") {
    return true;
  }
  return target->host == "localhost" || IsLoopbackAddress(target->host);
}

}  // namespace

std::optional<FetchTarget> ParseFetchTarget(const std::string& url) {
  CefURLParts parts;
  if (!CefParseURL(url, parts)) {
    return std::nullopt;
  }
  FetchTarget target;
  target.scheme = AsciiStrToLower(CefString(&parts.scheme).ToString());
  if (target.scheme != "http" && target.scheme != "https") {
    return std::nullopt;
  }
  target.host = AsciiStrToLower(CefString(&parts.host).ToString());
  // inet_pton takes no brackets, so "[::1]" becomes "::1" before any address check sees it.
  if (target.host.size() > 2 && target.host.front() == '[' &&
      target.host.back() == ']') {
    target.host = target.host.substr(1, target.host.size() - 2);
  }
  if (target.host.empty()) {
    return std::nullopt;
  }
  const std::string port = CefString(&parts.port).ToString();
  target.port =
      port.empty() ? DefaultPort(target.scheme) : std::atoi(port.c_str());
  return target;
}

bool IsTestOrigin(const FetchTarget& target) {
  // The port matches whether the URL spells out 443 or leaves it to the https default.
  return target.scheme == "https" && target.host == kTestOriginHost &&
         target.port == 443;
}

bool IsPublicAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return IsPublicIPv4(ntohl(v4.s_addr));
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    return IsPublicIPv6(v6.s6_addr);
  }
  // Text that is neither IPv4 nor IPv6, a host name included, counts as not public, so a failed
  // parse refuses.
  return false;
}

bool IsAllowedDestination(const FetchTarget& target,
                          const std::string& address) {
  if (IsPublicAddress(address)) {
    return true;
  }
  const std::string test_server = TestServerSwitchValue();
  return !test_server.empty() && IsLoopbackAddress(address) &&
         test_server == target.host + ":" + std::to_string(target.port);
}

std::optional<std::string> ReadFetchHeaders(
    CefRefPtr<CefDictionaryValue> members,
    CefRequest::HeaderMap& headers) {
  CefDictionaryValue::KeyList names;
  members->GetKeys(names);
  for (const CefString& key : names) {
    const std::string name = key.ToString();
    // A value of another type is not an error; the header goes in with an empty value.
    const std::string value = members->GetType(key) == VTYPE_STRING
                                  ? members->GetString(key).ToString()
                                  : std::string();
    // This check precedes the refusal below, so the name repeated in that message consists of
    // token characters only. Headers read before a refusal stay in the map, so a caller must drop
    // it when a message comes back.
    if (!IsToken(name) || !IsSafeHeaderValue(value)) {
      return std::string(kInvalidHeader);
    }
    if (IsRefusedHeaderName(name)) {
      return kHeaderNotAllowed + name;
    }
    headers.insert(std::make_pair(name, value));
  }
  return std::nullopt;
}

int FetchTimeoutMs(CefRefPtr<CefDictionaryValue> request) {
  // The type must be an integer: a fractional number or a string gets the default, as do 0 and
  // negative values.
  if (request->GetType("timeout") == VTYPE_INT &&
      request->GetInt("timeout") > 0) {
    return request->GetInt("timeout");
  }
  return kDefaultFetchTimeoutMs;
}

bool IsValidVerb(const std::string& verb) {
  if (verb.empty() || verb.find("..") != std::string::npos) {
    return false;
  }
  // Neither "?", "#", "%" nor ":" is in the set, so a verb cannot add a query, a fragment, an
  // escape or a scheme.
  for (char c : verb) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '/' ||
                         c == '-';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

std::string GetProductApiBaseUrl() {
  std::string url;
  CefRefPtr<CefCommandLine> command_line =
      MainContext::Get() ? MainContext::Get()->GetCommandLine() : nullptr;
  // A switch that is present wins even when its value is empty; the environment variable is then
  // not consulted and no API is configured.
  if (command_line && command_line->HasSwitch(kProductApiUrlSwitch)) {
    url = command_line->GetSwitchValue(kProductApiUrlSwitch).ToString();
  } else if (const char* variable = std::getenv(kProductApiUrlVariable)) {
    url = variable;
  }
  if (url.empty()) {
    return std::string();
  }
  if (!IsAcceptableApiUrl(url)) {
    LOG(WARNING) << "PennyloomHTTP: ignoring the product API address "
                    "configured (https, or http to a loopback address only)";
    return std::string();
  }
  return url.ends_with("/") ? url : url + "/";
}

std::string ResolveRedirectTarget(const std::string& base,
                                  const std::string& location) {
  CefURLParts parts;
  if (CefParseURL(location, parts)) {
    return location;  // Already absolute.
  }
  if (!CefParseURL(base, parts)) {
    return std::string();
  }
  const std::string scheme = CefString(&parts.scheme).ToString();
  const std::string origin = CefString(&parts.origin).ToString();  // ends "/"
  const std::string path = CefString(&parts.path).ToString();
  if (location.starts_with("//")) {
    return scheme + ":" + location;
  }
  if (location.starts_with("/")) {
    return origin.substr(0, origin.size() - 1) + location;
  }
  if (location.starts_with("?")) {
    return origin.substr(0, origin.size() - 1) + path + location;
  }
  // For the base path "/a/b", the location "c" gives "/a/c", while "?p=2" above keeps the whole
  // path and gives "/a/b?p=2". Without any slash, rfind's npos plus 1 wraps to 0 and the folder is
  // empty.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  return origin.substr(0, origin.size() - 1) + folder + location;
}

}  // namespace client::pennyloom_http
