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

// The most characters a name keeps (TextForTitle).
inline constexpr size_t kPageTitleMaxCharacters = 200;

// A name a page chose or a user typed (a title, a profile's name) as the
// browser shows or writes it: at most kPageTitleMaxCharacters characters,
// without control characters (C0, DEL, C1) and line separators, and without
// the direction controls (embeddings and overrides U+202A-U+202E, isolates
// U+2066-U+2069, marks U+200E, U+200F and U+061C) that would let it disguise
// the rest of the name or the text around it ("\u202Egpj.exe" reads
// "exe.jpg"). Invalid UTF-8 is dropped. The menus, the window's title and a
// profile's folder take names from here.
std::string TextForTitle(std::string_view text);

}  // namespace client

#endif  // PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_
