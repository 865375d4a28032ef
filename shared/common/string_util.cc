/*
 * Changes text for the place it goes to: JavaScript strings, HTML, log lines and page titles. The
 * first functions work byte by byte, which leaves UTF-8 intact because the bytes they look for are
 * ASCII and never occur inside a longer sequence. The log and title functions share a strict UTF-8
 * decoder and one test for layout characters, but the log shows what it finds as escapes while the
 * title drops it.
 */
#include "shared/common/string_util.h"

#include <algorithm>
#include <cstdio>

namespace client {

std::string AsciiStrToLower(const std::string& str) {
  std::string lowered(str);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lowered;
}

std::string AsciiStrReplace(const std::string& str,
                            const std::string& from,
                            const std::string& to) {
  std::string result(str);
  // An empty string is found at every position, so the loop below would never end.
  if (from.empty()) {
    return result;
  }
  size_t pos = 0;
  while ((pos = result.find(from, pos)) != std::string::npos) {
    result.replace(pos, from.size(), to);
    // Skips the inserted text, so "a" replaced by "aa" turns "aba" into "aabaa" instead of growing
    // for ever.
    pos += to.size();
  }
  return result;
}

std::string EscapeForJS(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // A single pass never sees its own output, so the backslashes added here aren't escaped again.
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The length of the UTF-8 sequence at |text[i]|, with its code point in
// |code_point|; 0 when the bytes there are not well-formed UTF-8.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t* code_point) {
  // The caller must pass an index below the text's size.
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) {
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past Unicode's end. The bytes C0 AF, for
  // example, decode to 2F, which is below 0x80 and so needed only one byte.
  if (value < smallest || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *code_point = value;
  return length;
}

// Characters that reorder or break the text shown after them.
bool IsLayoutControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

void AppendEscape(std::string* out, const char* format, unsigned value) {
  // The longest escape used here is six characters and the terminating zero.
  char buffer[16];
  snprintf(buffer, sizeof(buffer), format, value);
  *out += buffer;
}

}  // namespace

std::string EscapeForHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass turns "<" into "&lt;" without escaping the new "&" as well.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string TextForLog(std::string_view text, size_t max_bytes) {
  std::string out;
  out.reserve(std::min(text.size(), max_bytes) + 16);
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(text, i, &c);
    // A malformed byte is taken alone, so decoding can start afresh at the next one.
    const size_t taken = length ? length : 1;
    // The limit counts bytes of the input, not of the output, and never splits a character: "aé"
    // with a limit of 2 gives "a... (2 more bytes)".
    if (i + taken > max_bytes) {
      break;
    }
    if (!length) {
      // Malformed bytes are 0x80 or higher, so they can't be confused with the control characters
      // written in the same form below.
      AppendEscape(&out, "\\x%02x", static_cast<unsigned char>(text[i]));
    } else if (c == '\\') {
      // Doubled so that a backslash in the text can't pass for the start of an escape.
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscape(&out, "\\x%02x", static_cast<unsigned>(c));
    } else if ((c >= 0x80 && c <= 0x9F) || IsLayoutControl(c)) {
      AppendEscape(&out, "\\u%04x", static_cast<unsigned>(c));
    } else {
      out.append(text.substr(i, length));
    }
    i += taken;
  }
  if (i < text.size()) {
    out += "... (" + std::to_string(text.size() - i) + " more bytes)";
  }
  return out;
}

std::string TextForTitle(std::string_view text) {
  std::string title;
  size_t characters = 0;
  size_t i = 0;
  // Only characters that are kept count towards the limit; dropped ones use up none of it.
  while (i < text.size() && characters < kPageTitleMaxCharacters) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(text, i, &c);
    if (!length) {
      ++i;
      continue;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (!control && !IsLayoutControl(c)) {
      title.append(text.substr(i, length));
      ++characters;
    }
    i += length;
  }
  return title;
}

}  // namespace client
