// URL, MIME type, Base64 and percent-encoding helpers over Qt.

#include <QByteArray>
#include <QMimeDatabase>
#include <QString>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "core/host_display.h"
#include "include/cef_parser.h"

namespace {

QString ToQString(const CefString& text) {
  return QString::fromStdString(text.ToString());
}

// Scheme names are compared as they stand, so callers pass the lower-case form QUrl::scheme()
// returns. "file" counts as standard, so code that needs a host rules it out separately.
bool IsStandardScheme(const QString& scheme) {
  static const std::set<QString> kStandard = {"http", "https", "ws",
                                              "wss",  "ftp",   "file"};
  return kStandard.count(scheme) != 0;
}

// For a scheme without a known default the result is -1, which equals no explicit port, so
// CefParseURL keeps such a port in its output.
int DefaultPort(const QString& scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  if (scheme == "ftp")
    return 21;
  return -1;
}

// The types web content relies on, as the browser itself maps them; other
// extensions go to the system's MIME database.
const std::map<std::string, std::string>& WebMimeTypes() {
  static const std::map<std::string, std::string> kTypes = {
      {"html", "text/html"},        {"htm", "text/html"},
      {"shtml", "text/html"},       {"xhtml", "application/xhtml+xml"},
      {"css", "text/css"},          {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"json", "application/json"},
      {"xml", "text/xml"},          {"txt", "text/plain"},
      {"svg", "image/svg+xml"},     {"svgz", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/x-icon"},
      {"bmp", "image/bmp"},         {"avif", "image/avif"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},          {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"pdf", "application/pdf"},
      {"mp4", "video/mp4"},         {"webm", "video/webm"},
      {"mp3", "audio/mpeg"},        {"ogg", "audio/ogg"},
      {"wav", "audio/wav"},
  };
  return kTypes;
}

// The parameter is unsigned because std::isalnum is undefined for negative values, which a plain
// char from UTF-8 text could be.
bool IsUnreservedForQuery(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' ||
         c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Whether an escaped byte may be unescaped under |rules|.
bool MayUnescape(unsigned char c, int rules) {
  // Control characters stay escaped: unescaping them is never safe.
  if (c < 0x20 || c == 0x7F)
    return false;
  if (c == ' ')
    return rules & UU_SPACES;
  if (c == '/' || c == '\\')
    return rules & UU_PATH_SEPARATORS;
  // The percent sign is in this set because decoding it can form a new escape: "%2541" would
  // become "%41", which a second pass would read as "A".
  static const std::string kSpecial = "#%&+,;=?:@$";
  if (kSpecial.find(static_cast<char>(c)) != std::string::npos)
    return rules & UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS;
  // Letters, digits and the remaining characters are decoded under every rule that gets here;
  // CefURIDecode has already returned for UU_NONE.
  return true;
}

bool IsValidUtf8(const std::string& text) {
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() only returns a lazy view of the bytes; converting it to QString does the work. It
  // must happen in this statement, while the temporary QByteArray lives, and before hasError() is
  // asked.
  const QString decoded = decoder.decode(QByteArray::fromStdString(text));
  return !decoder.hasError();
}

// Works byte by byte on UTF-8, so "é" (C3 A9) becomes "%C3%A9". ASCII, including percent signs
// already there, passes unchanged.
std::string EscapeNonAscii(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
      continue;
    }
    escaped += '%';
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0xF];
  }
  return escaped;
}

}  // namespace

// A URL that StrictMode rejects or that has no scheme returns false before |parts| is touched, so
// the caller's old values remain.
bool CefParseURL(const CefString& url, CefURLParts& parts) {
  const QUrl parsed(ToQString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative())
    return false;
  const QString scheme = parsed.scheme();
  QString path = parsed.path(QUrl::FullyEncoded);
  if (path.isEmpty() && IsStandardScheme(scheme) && scheme != "file")
    path = "/";
  QUrl normalized = parsed;
  normalized.setPath(path);
  parts.spec = normalized.toString(QUrl::FullyEncoded).toStdString();
  parts.scheme = scheme.toStdString();
  parts.username = parsed.userName(QUrl::FullyEncoded).toStdString();
  parts.password = parsed.password(QUrl::FullyEncoded).toStdString();
  parts.host = parsed.host(QUrl::FullyEncoded).toStdString();
  const int port = parsed.port();
  // A port is reported only when it is explicit and not the scheme's default: https with 443 gives
  // an empty string, with 8443 it gives "8443". The origin below relies on this to leave out
  // default ports.
  parts.port =
      (port >= 0 && port != DefaultPort(scheme)) ? std::to_string(port) : "";
  // Cleared first because the caller may reuse |parts|: for file URLs, other schemes and URLs
  // without a host, nothing below sets it.
  parts.origin.clear();
  if (IsStandardScheme(scheme) && scheme != "file" &&
      !parsed.host().isEmpty()) {
    parts.origin =
        (scheme + "://" + parsed.host(QUrl::FullyEncoded) +
         (parts.port.empty() ? QString() : ":" + QString::number(port)) + "/")
            .toStdString();
  }
  parts.path = path.toStdString();
  parts.query = parsed.query(QUrl::FullyEncoded).toStdString();
  parts.fragment = parsed.fragment(QUrl::FullyEncoded).toStdString();
  return true;
}

// A non-empty spec wins and the other parts are ignored. Either way the result passes through
// CefParseURL, and |url| is written only on success.
bool CefCreateURL(const CefURLParts& parts, CefString& url) {
  if (!parts.spec.empty()) {
    CefURLParts parsed;
    if (!CefParseURL(parts.spec, parsed))
      return false;
    url = parsed.spec;
    return true;
  }
  if (parts.scheme.empty())
    return false;
  QUrl built;
  built.setScheme(ToQString(parts.scheme));
  if (!parts.username.empty())
    built.setUserName(ToQString(parts.username));
  if (!parts.password.empty())
    built.setPassword(ToQString(parts.password));
  if (!parts.host.empty())
    built.setHost(ToQString(parts.host));
  if (!parts.port.empty()) {
    bool ok = false;
    const int port = ToQString(parts.port).toInt(&ok);
    // "80a" fails the conversion and "70000" the range; both reject the whole URL instead of
    // dropping the port.
    if (!ok || port < 0 || port > 65535)
      return false;
    built.setPort(port);
  }
  built.setPath(ToQString(parts.path));
  // QUrl tells an empty query from a missing one and would write a bare "?" for it, so an empty
  // part is not set at all. The same goes for the fragment and its "#".
  if (!parts.query.empty())
    built.setQuery(ToQString(parts.query));
  if (!parts.fragment.empty())
    built.setFragment(ToQString(parts.fragment));
  CefURLParts check;
  if (!CefParseURL(built.toString(QUrl::FullyEncoded).toStdString(), check))
    return false;
  url = check.spec;
  return true;
}

CefString CefFormatUrlForSecurityDisplay(const CefString& origin_url) {
  // Parsed in QUrl's default tolerant mode, unlike in CefParseURL, so text that QUrl can repair
  // still counts as valid here.
  const QUrl url(ToQString(origin_url));
  if (!url.isValid()) {
    // No name to check: nothing of it is shown decoded.
    return EscapeNonAscii(origin_url.ToString());
  }
  if (url.host().isEmpty())
    return origin_url;
  return cefqt::OriginForDisplay(url).toStdString();
}

CefString CefGetMimeType(const CefString& extension) {
  std::string ext = extension.ToString();
  if (!ext.empty() && ext[0] == '.')
    ext.erase(0, 1);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext.empty())
    return CefString();
  // The built-in table is asked first, so the answer for a common web extension does not depend on
  // the MIME database installed.
  auto it = WebMimeTypes().find(ext);
  if (it != WebMimeTypes().end())
    return it->second;
  // The file name is made up: MatchExtension looks only at the name and opens nothing. The default
  // type means that no pattern matched, and is reported as an empty string.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(
      "file." + QString::fromStdString(ext), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault())
    return CefString();
  return type.name().toStdString();
}

void CefGetExtensionsForMimeType(const CefString& mime_type,
                                 std::vector<CefString>& extensions) {
  const std::string wanted = mime_type.ToString();
  // Results are appended, and |extensions| is not cleared. The map is sorted by extension, so
  // "text/html" adds htm, html, shtml in that order.
  for (const auto& [ext, type] : WebMimeTypes()) {
    if (type == wanted)
      extensions.push_back(ext);
  }
  const QMimeType type = QMimeDatabase().mimeTypeForName(ToQString(mime_type));
  if (!type.isValid())
    return;
  for (const QString& suffix : type.suffixes()) {
    const CefString ext = suffix.toStdString();
    // Qt's suffixes overlap with the table's, as with "jpg" for "image/jpeg", so only those not
    // yet in the list are added.
    if (std::find(extensions.begin(), extensions.end(), ext) ==
        extensions.end())
      extensions.push_back(ext);
  }
}

CefString CefBase64Encode(const void* data, size_t data_size) {
  if (!data || data_size == 0)
    return CefString();
  return QByteArray(static_cast<const char*>(data),
                    static_cast<qsizetype>(data_size))
      .toBase64()
      .toStdString();
}

CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data) {
  // With this option one stray character fails the whole decode instead of being skipped. Empty
  // output also returns null, so a caller can't tell empty input from bad input.
  const auto result =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(data.ToString()),
                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!result || result.decoded.isEmpty())
    return nullptr;
  return CefBinaryValue::Create(result.decoded.constData(),
                                static_cast<size_t>(result.decoded.size()));
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: with a signed char, a value from 0x80 up would make c >> 4 a
  // negative index into kHex.
  for (unsigned char c : text.ToString()) {
    if (IsUnreservedForQuery(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' && use_plus) {
      // A literal plus is not in the unreserved set and becomes "%2B", so with |use_plus| a "+" in
      // the output can only mean a space.
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

CefString CefURIDecode(const CefString& text,
                       bool convert_to_utf8,
                       cef_uri_unescape_rule_t unescape_rule) {
  const std::string input = text.ToString();
  if (unescape_rule == UU_NONE)
    return input;
  std::string out;
  // One pass over the input; the output is never scanned again, so a "%2B" decoded to a plus does
  // not then turn into a space.
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '+' && (unescape_rule & UU_REPLACE_PLUS_WITH_SPACE)) {
      out.push_back(' ');
      continue;
    }
    // Both digits must be present: "%41" passes with 0 + 2 < 3, while a trailing "%4" is copied as
    // it stands.
    if (c == '%' && i + 2 < input.size()) {
      const int high = HexValue(input[i + 1]);
      const int low = HexValue(input[i + 2]);
      if (high >= 0 && low >= 0) {
        const unsigned char byte = static_cast<unsigned char>(high * 16 + low);
        // Bytes from 0x80 up are pieces of multi-byte characters that can't be judged singly, so
        // they are decoded under any rule and the finished text is checked at the end.
        if (byte >= 0x80 || MayUnescape(byte, unescape_rule)) {
          out.push_back(static_cast<char>(byte));
          // Skips the two digits; the loop's own increment then passes the percent sign.
          i += 2;
          continue;
        }
      }
    }
    out.push_back(c);
  }
  // Text that does not decode as UTF-8 is given back as it came.
  if (convert_to_utf8 && !IsValidUtf8(out))
    return input;
  return out;
}
