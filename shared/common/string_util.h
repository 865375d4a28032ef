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

}  // namespace client

#endif  // PENNYLOOM_SHARED_COMMON_STRING_UTIL_H_
