#include "pennyloom/common/url_display.h"

#include <algorithm>
#include <string_view>

#include "include/cef_parser.h"

namespace client {

namespace {

bool IsSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Where the host of "scheme://[userinfo@]host[:port]..." starts and ends;
// nothing (begin == end) when |url| has no such authority.
struct HostSpan {
  size_t begin = 0;
  size_t end = 0;
};

HostSpan FindHost(const std::string& url) {
  const size_t separator = url.find("://");
  if (separator == std::string::npos || separator == 0 ||
      !std::all_of(url.begin(), url.begin() + separator, IsSchemeCharacter)) {
    return {};
  }
  const size_t authority = separator + 3;
  size_t authority_end = url.find_first_of("/?#", authority);
  if (authority_end == std::string::npos) {
    authority_end = url.size();
  }
  const size_t at = url.rfind('@', authority_end - 1);
  const size_t begin =
      (at == std::string::npos || at < authority) ? authority : at + 1;
  if (begin < url.size() && url[begin] == '[') {
    return {};  // An IPv6 address.
  }
  size_t end = url.find(':', begin);
  if (end == std::string::npos || end > authority_end) {
    end = authority_end;
  }
  return {begin, end};
}

// Only a name that is international, in ASCII ("xn--") or Unicode form,
// needs the decision.
bool MayBeInternational(std::string_view host) {
  for (size_t i = 0; i < host.size(); ++i) {
    const char c = host[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      return true;
    }
    if ((i == 0 || host[i - 1] == '.') && host.size() - i > 4 &&
        (c == 'x' || c == 'X') && (host[i + 1] == 'n' || host[i + 1] == 'N') &&
        host[i + 2] == '-' && host[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string UrlForDisplay(const std::string& url) {
  const HostSpan span = FindHost(url);
  if (span.begin == span.end) {
    return url;
  }
  const std::string host = url.substr(span.begin, span.end - span.begin);
  if (!MayBeInternational(host)) {
    return url;
  }
  const std::string prefix = "http://";
  std::string shown =
      CefFormatUrlForSecurityDisplay(prefix + host + "/").ToString();
  if (shown.rfind(prefix, 0) != 0) {
    return url;
  }
  shown.erase(0, prefix.size());
  if (!shown.empty() && shown.back() == '/') {
    shown.pop_back();
  }
  return url.substr(0, span.begin) + shown + url.substr(span.end);
}

}  // namespace client
