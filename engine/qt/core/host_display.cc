// International names through ICU: UTS 46 for the conversion, the spoof
// checker (UTS 39) and a few rules of Chromium's for what it leaves open.

#include "core/host_display.h"

#include <unicode/uidna.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "include/base/cef_logging.h"

namespace cefqt {

namespace {

constexpr std::string_view kAcePrefix = "xn--";

// Longest host we convert; anything longer is no valid name (253 octets).
constexpr size_t kMaxHostBytes = 512;

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string PercentEscapeNonAscii(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof(hex), "%%%02X", byte);
    escaped += hex;
  }
  return escaped;
}

std::vector<std::string> SplitLabels(const std::string& host) {
  std::vector<std::string> labels;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot - start));
    if (dot == std::string::npos)
      return labels;
    start = dot + 1;
  }
}

// The scripts a name's letters are in, Common and Inherited left out.
std::vector<UScriptCode> ScriptsOf(const icu::UnicodeString& text) {
  std::vector<UScriptCode> scripts;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(text.char32At(i), &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON ||
        script == USCRIPT_INHERITED) {
      continue;
    }
    if (std::find(scripts.begin(), scripts.end(), script) == scripts.end())
      scripts.push_back(script);
  }
  return scripts;
}

bool Contains(const std::vector<UScriptCode>& scripts, UScriptCode script) {
  return std::find(scripts.begin(), scripts.end(), script) != scripts.end();
}

// Country domains whose names are written in a script other than Latin:
// a label wholly made of that script's letters that look Latin is their
// ordinary name, not a disguise.
bool TldWrittenIn(UScriptCode script, const std::string& ascii_tld) {
  static const char* const kCyrillic[] = {"bg", "by", "kg", "kz", "mk", "mn",
                                          "rs", "ru", "su", "tj", "ua", "uz"};
  static const char* const kGreek[] = {"gr", "cy"};
  auto listed = [&](const auto& list) {
    return std::find(std::begin(list), std::end(list), ascii_tld) !=
           std::end(list);
  };
  if (script == USCRIPT_CYRILLIC)
    return listed(kCyrillic);
  if (script == USCRIPT_GREEK)
    return listed(kGreek);
  return false;
}

class SpoofChecks {
 public:
  static const SpoofChecks& Get() {
    static const SpoofChecks* checks = new SpoofChecks();
    return *checks;
  }

  bool Ready() const { return checker_ && idna_; }
  const UIDNA* idna() const { return idna_; }

  // Whether the Unicode |label| under the top-level domain (ASCII and
  // Unicode forms) can't pass for another name.
  bool IsSafeLabel(const icu::UnicodeString& label,
                   const std::string& ascii_tld,
                   const icu::UnicodeString& unicode_tld) const {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result = uspoof_check(checker_, label.getBuffer(),
                                        label.length(), nullptr, &status);
    // Restriction level, invisible characters, mixed digits, hidden
    // overlays and characters outside the identifier set.
    if (U_FAILURE(status) || (result & USPOOF_ALL_CHECKS))
      return false;
    // Deviation characters map to other names under the old rules.
    if (deviation_characters_.containsSome(label))
      return false;
    if (label.length() > 1 && ascii_tld != "is" &&
        icelandic_characters_.containsSome(label)) {
      return false;
    }
    if (label.length() > 1 && ascii_tld != "az" &&
        label.indexOf(static_cast<UChar>(0x0259)) >= 0) {
      return false;
    }
    if (HasUnsafeMiddleDot(label, ascii_tld))
      return false;
    // A mark left uncomposed sits on a letter as it would on another.
    if (combining_diacritics_.containsSome(label))
      return false;
    if (IsDigitLookalike(label))
      return false;
    const std::vector<UScriptCode> scripts = ScriptsOf(label);
    const bool has_latin = Contains(scripts, USCRIPT_LATIN);
    if (has_latin && scripts.size() > 1 &&
        non_ascii_latin_letters_.containsSome(label)) {
      return false;
    }
    if (!has_latin && !scripts.empty() && LooksAscii(label) &&
        !TldSharesScript(scripts, ascii_tld, unicode_tld)) {
      return false;
    }
    return true;
  }

 private:
  SpoofChecks() {
    UErrorCode status = U_ZERO_ERROR;
    idna_ = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII |
                                UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
    if (U_FAILURE(status)) {
      LOG(ERROR) << "International names: no IDNA converter ("
                 << u_errorName(status) << "); names are shown in ASCII";
      idna_ = nullptr;
      return;
    }
    checker_ = uspoof_open(&status);
    // Only the recommended and inclusion characters of UTS 39, in one of
    // the script mixes a reader expects (Latin with Han and Kana, Hangul or
    // Bopomofo at most).
    uspoof_setRestrictionLevel(checker_, USPOOF_HIGHLY_RESTRICTIVE);
    icu::UnicodeSet allowed(
        *icu::UnicodeSet::fromUSet(uspoof_getRecommendedSet(&status)));
    allowed.addAll(*icu::UnicodeSet::fromUSet(uspoof_getInclusionSet(&status)));
    allowed.freeze();
    uspoof_setAllowedUnicodeSet(checker_, &allowed, &status);
    uspoof_setChecks(checker_,
                     uspoof_getChecks(checker_, &status) | USPOOF_AUX_INFO,
                     &status);
    if (U_FAILURE(status)) {
      LOG(ERROR) << "International names: no spoof checker ("
                 << u_errorName(status) << "); names are shown in ASCII";
      uspoof_close(checker_);
      checker_ = nullptr;
      return;
    }
    deviation_characters_ = Set(u"[\\u00df\\u03c2\\u200c\\u200d]");
    icelandic_characters_ = Set(u"[\\u00fe\\u00f0]");
    combining_diacritics_ = Set(u"[\\u0300-\\u036f]");
    non_ascii_latin_letters_ = Set(u"[[:Latin:] - [a-zA-Z]]");
    // Letters of other scripts that read as ASCII digits.
    digit_lookalikes_ =
        Set(u"[\\u03b8\\u0431\\u0437\\u0499\\u04e1\\u0547\\u0585\\u025c\\u0292"
            u"\\u0909\\u0924\\u0968\\u09e8\\u0a24\\u0a68\\u0a69\\u0ae8\\u0ae9"
            u"\\u0c69\\u0ce9\\u0ced\\u1012\\u10d5\\u10de]");
    digits_ = Set(u"[0-9]");
  }

  static icu::UnicodeSet Set(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString(pattern), status);
    if (U_FAILURE(status)) {
      LOG(ERROR) << "International names: bad character set";
      return icu::UnicodeSet();
    }
    set.freeze();
    return set;
  }

  // Made of digits and digit look-alikes only, one look-alike at least.
  bool IsDigitLookalike(const icu::UnicodeString& label) const {
    bool has_lookalike = false;
    for (int32_t i = 0; i < label.length(); i = label.moveIndex32(i, 1)) {
      const UChar32 c = label.char32At(i);
      if (digit_lookalikes_.contains(c)) {
        has_lookalike = true;
      } else if (!digits_.contains(c)) {
        return false;
      }
    }
    return has_lookalike;
  }

  // Whether the label's skeleton (what it looks like, UTS 39) is plain
  // ASCII: a name of another script that reads as an ASCII one.
  bool LooksAscii(const icu::UnicodeString& label) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker_, 0, label, skeleton, &status);
    if (U_FAILURE(status))
      return true;
    for (int32_t i = 0; i < skeleton.length(); ++i) {
      if (skeleton.charAt(i) >= 0x80)
        return false;
    }
    return true;
  }

  // A Catalan "l·l" under .cat is the only middle dot shown.
  static bool HasUnsafeMiddleDot(const icu::UnicodeString& label,
                                 const std::string& ascii_tld) {
    for (int32_t i = label.indexOf(static_cast<UChar>(0x00B7)); i >= 0;
         i = label.indexOf(static_cast<UChar>(0x00B7), i + 1)) {
      if (ascii_tld != "cat" || i == 0 || i + 1 >= label.length() ||
          label.charAt(i - 1) != u'l' || label.charAt(i + 1) != u'l') {
        return true;
      }
    }
    return false;
  }

  static bool TldSharesScript(const std::vector<UScriptCode>& scripts,
                              const std::string& ascii_tld,
                              const icu::UnicodeString& unicode_tld) {
    const std::vector<UScriptCode> tld_scripts = ScriptsOf(unicode_tld);
    for (UScriptCode script : scripts) {
      if (TldWrittenIn(script, ascii_tld) || Contains(tld_scripts, script))
        return true;
    }
    return false;
  }

  UIDNA* idna_ = nullptr;
  USpoofChecker* checker_ = nullptr;
  icu::UnicodeSet deviation_characters_;
  icu::UnicodeSet icelandic_characters_;
  icu::UnicodeSet combining_diacritics_;
  icu::UnicodeSet non_ascii_latin_letters_;
  icu::UnicodeSet digit_lookalikes_;
  icu::UnicodeSet digits_;
};

// The lower-case ASCII form of |host|; nothing when it is no valid name.
std::optional<std::string> ToAscii(const UIDNA* idna, std::string_view host) {
  char buffer[kMaxHostBytes];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uidna_nameToASCII_UTF8(
      idna, host.data(), static_cast<int32_t>(host.size()), buffer,
      sizeof(buffer), &info, &status);
  if (U_FAILURE(status) || info.errors != 0)
    return std::nullopt;
  return AsciiLower(std::string_view(buffer, length));
}

// The Unicode form of one ASCII label; nothing when it does not decode.
std::optional<icu::UnicodeString> LabelToUnicode(const UIDNA* idna,
                                                 const std::string& label) {
  const icu::UnicodeString ascii = icu::UnicodeString::fromUTF8(label);
  UChar buffer[kMaxHostBytes];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      uidna_labelToUnicode(idna, ascii.getBuffer(), ascii.length(), buffer,
                           kMaxHostBytes, &info, &status);
  if (U_FAILURE(status) || info.errors != 0)
    return std::nullopt;
  return icu::UnicodeString(buffer, length);
}

bool IsAceLabel(const std::string& label) {
  return label.compare(0, kAcePrefix.size(), kAcePrefix) == 0;
}

}  // namespace

std::string HostForDisplay(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostBytes || host.front() == '[')
    return IsAscii(host) ? std::string(host) : PercentEscapeNonAscii(host);
  const SpoofChecks& checks = SpoofChecks::Get();
  if (!checks.Ready())
    return IsAscii(host) ? AsciiLower(host) : PercentEscapeNonAscii(host);
  const std::optional<std::string> ascii = ToAscii(checks.idna(), host);
  if (!ascii) {
    return IsAscii(host) ? AsciiLower(host) : PercentEscapeNonAscii(host);
  }
  if (ascii->find(kAcePrefix) == std::string::npos)
    return *ascii;

  const std::vector<std::string> labels = SplitLabels(*ascii);
  // The last label that is not empty (a name may end in a dot).
  std::string ascii_tld;
  for (auto it = labels.rbegin(); it != labels.rend() && ascii_tld.empty();
       ++it) {
    ascii_tld = *it;
  }
  icu::UnicodeString unicode_tld = icu::UnicodeString::fromUTF8(ascii_tld);
  if (IsAceLabel(ascii_tld)) {
    const std::optional<icu::UnicodeString> decoded =
        LabelToUnicode(checks.idna(), ascii_tld);
    if (!decoded)
      return *ascii;
    unicode_tld = *decoded;
  }

  std::string shown;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i > 0)
      shown += '.';
    if (!IsAceLabel(labels[i])) {
      shown += labels[i];
      continue;
    }
    const std::optional<icu::UnicodeString> unicode =
        LabelToUnicode(checks.idna(), labels[i]);
    // One label that could pass for another puts the whole name in ASCII:
    // a reader takes in a name as a whole.
    if (!unicode || !checks.IsSafeLabel(*unicode, ascii_tld, unicode_tld))
      return *ascii;
    unicode->toUTF8String(shown);
  }
  return shown;
}

QString HostForDisplay(const QUrl& url) {
  const QString host = url.host(QUrl::EncodeUnicode);
  if (host.isEmpty())
    return QString();
  if (host.contains(':'))  // An IPv6 address.
    return host;
  return QString::fromStdString(HostForDisplay(host.toStdString()));
}

QString OriginForDisplay(const QUrl& url) {
  const QString host = HostForDisplay(url);
  if (host.isEmpty())
    return QString();
  const QString scheme = url.scheme();
  QString shown = scheme + QStringLiteral("://") +
                  (host.contains(':') ? '[' + host + ']' : host);
  const int port = url.port();
  const bool default_port =
      (port == 80 && (scheme == "http" || scheme == "ws")) ||
      (port == 443 && (scheme == "https" || scheme == "wss")) ||
      (port == 21 && scheme == "ftp");
  if (port >= 0 && !default_port)
    shown += ':' + QString::number(port);
  return shown;
}

std::string UrlForEmbedder(const QUrl& url) {
  const QString text = url.toString();
  const QString shown_host = url.host();
  const QString ascii_host = url.host(QUrl::EncodeUnicode);
  if (shown_host == ascii_host)
    return text.toStdString();
  // Qt writes the host as "//[userinfo@]host": swap in the ASCII form there.
  QString authority_start = url.scheme() + QStringLiteral("://");
  if (!url.userInfo().isEmpty())
    authority_start += url.userInfo() + '@';
  if (text.startsWith(authority_start + shown_host)) {
    return (authority_start + ascii_host +
            text.mid(authority_start.size() + shown_host.size()))
        .toStdString();
  }
  return url.toString(QUrl::EncodeUnicode).toStdString();
}

}  // namespace cefqt
