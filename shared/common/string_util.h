#ifndef PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_
#define PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_

#include <string>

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

}  // namespace client

#endif  // PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_
