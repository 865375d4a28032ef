#include "pennyloom/browser/omnibar/typed_address.h"

#include <algorithm>
#include <cctype>

namespace client::typed_address {

namespace {

// False for empty text, which callers count on because std::stoi would throw. The cast is needed
// because isdigit is undefined for a negative char.
bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// Four numbers from 0 to 255 with dots between them.
bool IsIPv4(std::string_view host) {
  // Each turn takes a number off the front and the last takes all that is left, so "1.2.3.4.5"
  // fails on "4.5". The length is tested before std::stoi, which throws when a number does not
  // fit.
  for (int part = 0; part < 4; ++part) {
    const size_t dot = part < 3 ? host.find('.') : host.size();
    if (dot == std::string_view::npos) {
      return false;
    }
    const std::string_view number = host.substr(0, dot);
    if (!IsDigits(number) || number.size() > 3 ||
        std::stoi(std::string(number)) > 255) {
      return false;
    }
    host.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return host.empty();
}

// An IPv6 address in brackets, as an address writes it.
bool IsBracketedIPv6(std::string_view host) {
  // Checks the characters, not the grammar: "[::1]" passes, "[]" is too short and "[abc]" has no
  // colon.
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') {
    return false;
  }
  const std::string_view inside = host.substr(1, host.size() - 2);
  return inside.find(':') != std::string_view::npos &&
         std::all_of(inside.begin(), inside.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' ||
                  c == '.';
         });
}

bool IsLocalhost(std::string_view host) {
  constexpr std::string_view kLocalhost = "localhost";
  // This form of std::equal compares the lengths too, so "localhost.example" does not match.
  return std::equal(host.begin(), host.end(), kLocalhost.begin(),
                    kLocalhost.end(), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == b;
                    });
}

bool IsLocalhostOrIP(std::string_view host) {
  return IsLocalhost(host) || IsIPv4(host) || IsBracketedIPv6(host);
}

bool IsNameWithDot(std::string_view host) {
  const size_t dot = host.find('.');
  return dot != std::string_view::npos && dot > 0 && host.back() != '.' &&
         host.find_first_of(" []") == std::string_view::npos;
}

// The host |text| begins with, up to its port, path, query or fragment.
std::string_view HostOf(std::string_view text) {
  // An address in brackets has colons of its own, so it ends at the ']': "[::1]:80/x" gives
  // "[::1]".
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    return close == std::string_view::npos ? std::string_view()
                                           : text.substr(0, close + 1);
  }
  return text.substr(0, text.find_first_of(":/?#"));
}

}  // namespace

bool StartsWithHostAndPort(std::string_view text) {
  const std::string_view host = HostOf(text);
  // The size test also keeps text[host.size()] inside the text.
  if (host.empty() || host.size() >= text.size() || text[host.size()] != ':') {
    return false;
  }
  std::string_view port = text.substr(host.size() + 1);
  port = port.substr(0, port.find_first_of("/?#"));
  // Five digits at most keep std::stoi in range; the test below then refuses 0 and 65536 to 99999.
  if (!IsDigits(port) || port.size() > 5) {
    return false;
  }
  const int number = std::stoi(std::string(port));
  if (number < 1 || number > 65535) {
    return false;
  }
  return IsLocalhostOrIP(host) || IsNameWithDot(host);
}

std::string WithScheme(std::string_view text) {
  return std::string(IsLocalhostOrIP(HostOf(text)) ? "http://" : "https://") +
         std::string(text);
}

}  // namespace client::typed_address
