/*
 * Turns a response body into UTF-8 text, either keeping its bytes or converting them with iconv.
 * The declared charset is first cut down to a bare name, and a body that validates is kept when
 * that name is empty or means UTF-8. Otherwise the declared charset is tried, with windows-1252 as
 * the last resort when there is no name or iconv rejects it. The functions share no state, and
 * each conversion opens and closes its own converter.
 */
#include "pennyloom/browser/bridge/body_charset.h"

#include <errno.h>
#include <iconv.h>

#include <cstdint>

#include "shared/common/string_util.h"

namespace client::pennyloom_http {

namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";
constexpr char kDefaultWebCharset[] = "WINDOWS-1252";

// "utf-8", "\"ISO-8859-1\"" or "latin1; format=flowed" as a bare name.
std::string CleanCharsetName(const std::string& charset) {
  std::string name = charset.substr(0, charset.find(';'));
  const size_t first = name.find_first_not_of(" \t\"'");
  const size_t last = name.find_last_not_of(" \t\"'");
  return first == std::string::npos ? std::string()
                                    : name.substr(first, last - first + 1);
}

bool IsUTF8Name(const std::string& name) {
  const std::string lower = AsciiStrToLower(name);
  return lower == "utf-8" || lower == "utf8";
}

// Converts with iconv; undecodable bytes become U+FFFD one at a time. False
// when iconv does not know |from|.
bool Convert(const std::string& input,
             const std::string& from,
             std::string& output) {
  iconv_t converter = iconv_open("UTF-8", from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  output.clear();
  output.reserve(input.size() + input.size() / 8);
  char* in = const_cast<char*>(input.data());
  size_t in_left = input.size();
  char buffer[16384];
  while (in_left > 0) {
    char* out = buffer;
    size_t out_left = sizeof(buffer);
    const size_t result = iconv(converter, &in, &in_left, &out, &out_left);
    output.append(buffer, out - buffer);
    if (result != static_cast<size_t>(-1)) {
      continue;
    }
    // The buffer is full, but iconv has already moved in and in_left past what it converted, so
    // the next pass resumes there with an empty buffer.
    if (errno == E2BIG) {
      continue;
    }
    // An invalid or truncated sequence: replace one byte and go on.
    output += kReplacementCharacter;
    ++in;
    --in_left;
    // Puts the converter back in its initial state, so the bad sequence does not affect how the
    // next byte is read.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return true;
}

}  // namespace

bool IsValidUTF8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    // Must come before the loop below, which would otherwise read past the end on a sequence cut
    // short.
    if (i + length > size) {
      return false;
    }
    for (int k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. E2 82 AC gives 0x20AC
    // and passes, while C0 80 gives 0, below the two-byte minimum of 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string BodyToUTF8(const std::string& body, const std::string& charset) {
  const std::string name = CleanCharsetName(charset);
  const bool declared_utf8 = IsUTF8Name(name);
  if ((name.empty() || declared_utf8) && IsValidUTF8(body)) {
    return body;
  }
  std::string converted;
  if (!name.empty() && !declared_utf8) {
    if (Convert(body, name, converted)) {
      return converted;
    }
    if (IsValidUTF8(body)) {
      return body;  // A charset nobody knows: as if none was declared.
    }
  }
  // Declared UTF-8 that failed validation is converted from UTF-8 to itself, which keeps the good
  // sequences and replaces the bad bytes.
  Convert(body, declared_utf8 ? "UTF-8" : kDefaultWebCharset, converted);
  return converted;
}

}  // namespace client::pennyloom_http
