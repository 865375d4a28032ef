#ifndef PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_
#define PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace client {

// Returns a copy of |str| with A to Z turned into a to z; other bytes stay.
std::string AsciiStrToLower(const std::string& str);

// Returns a copy of |str| with every occurrence of |from| replaced by |to|.
// Inserted text is never searched again. An empty |from| replaces nothing.
std::string AsciiStrReplace(const std::string& str,
                            const std::string& from,
                            const std::string& to);

// Returns |text| escaped for a quoted string literal of a script, single or
// double quoted: backslashes, both quotes, and the line breaks and tabs a
// literal can't hold as they are. Other bytes (UTF-8 included) stay.
std::string EscapeForJS(const std::string& text);

// Returns |text| escaped for HTML text or a double-quoted attribute: &, <, >
// and " become entities, so what a page or a request sent shows as text,
// never as markup.
std::string EscapeForHtml(const std::string& text);

// The most of a page's text that one log line carries.
inline constexpr size_t kMaxLoggedTextBytes = 2048;

// |text| from a page made safe for one line of a log or a terminal: the
// backslash, control characters (C0, DEL, C1), bidirectional controls and
// bytes that are not UTF-8 are written as escapes (\n, \x1b, \u202e), so
// a page can neither start a line of its own, send terminal escapes nor
// reorder what follows. Cut after |max_bytes| of the original text (never
// inside a character), with a note of how much was left out.
std::string TextForLog(std::string_view text,
                       size_t max_bytes = kMaxLoggedTextBytes);

}  // namespace client

#endif  // PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_
