#include "pennyloom/browser/data/address_rules.h"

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

}  // namespace client
