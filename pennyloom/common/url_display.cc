#include "pennyloom/common/url_display.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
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

// A character that shows as nothing or as another's space, or that turns
// the text around it: the direction controls (embeddings, overrides,
// isolates and marks), the format characters, the default-ignorable ones
// (fillers, variation selectors, tags), C1 controls, the line and
// paragraph separators and the spaces other than the ASCII one.
bool IsHiddenInAddress(UChar32 c) {
  if (c < 0x80) {
    return false;
  }
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
  }
}

void AppendPercentEncoded(std::string_view bytes, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out->push_back('%');
    out->push_back(kHex[value >> 4]);
    out->push_back(kHex[value & 0xF]);
  }
}

// |url| with every hidden character, and every byte that is no UTF-8,
// percent-encoded as the engine would send it: the same address, which a
// copy of the text loads, that can't be made to read as another.
std::string WithHiddenCharactersEncoded(const std::string& url) {
  std::string shown;
  shown.reserve(url.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(url.data());
  const auto length = static_cast<int32_t>(url.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    const std::string_view character(url.data() + start, i - start);
    if (c < 0 || IsHiddenInAddress(c)) {
      AppendPercentEncoded(character, &shown);
    } else {
      shown.append(character);
    }
  }
  return shown;
}

// |url| with its international host as the browser names sites.
std::string WithHostForDisplay(const std::string& url) {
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

}  // namespace

std::string UrlForDisplay(const std::string& url) {
  return WithHiddenCharactersEncoded(WithHostForDisplay(url));
}

}  // namespace client
