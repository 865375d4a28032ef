/*
 * Sorts URLs by their leading text, ignoring case. The rules nest: typed URLs include navigation
 * URLs, which include web URLs, so widening an inner rule widens the outer ones.
 */
#include "pennyloom/browser/data/address_rules.h"

#include <algorithm>

#include "shared/common/string_util.h"

namespace client {

bool IsWebURL(const std::string& url) {
  const std::string lower = AsciiStrToLower(url);
  return lower.starts_with("http://") || lower.starts_with("https://");
}

bool IsAllowedNavigationURL(const std::string& url) {
  const std::string lower = AsciiStrToLower(url);
  return IsWebURL(url) || lower.starts_with("pennyloom://") ||
         lower == "about:blank";
}

std::string UrlScheme(const std::string& url) {
  auto is_letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  auto is_scheme_character = [&is_letter](char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  };
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !is_letter(url[0]) ||
      !std::all_of(url.begin(), url.begin() + colon, is_scheme_character)) {
    return std::string();
  }
  return AsciiStrToLower(url.substr(0, colon));
}

// Takes any "about:" address, where navigation takes "about:blank" alone.
bool IsAllowedTypedURL(const std::string& url) {
  const std::string lower = AsciiStrToLower(url);
  return IsAllowedNavigationURL(url) || lower.starts_with("file://") ||
         lower.starts_with("about:");
}

}  // namespace client
