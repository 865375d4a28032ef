#ifndef SHARED_BROWSER_FILE_UTIL_H_
#define SHARED_BROWSER_FILE_UTIL_H_

#include <limits>
#include <string>

namespace client::file_util {

// Reads the file at |path| into |contents| (when given). Returns false when
// the file cannot be opened or read, or holds more than |max_size| bytes
// (|contents| then keeps the first |max_size|). File access is refused on the
// UI and IO threads (a fatal check).
bool ReadFileToString(const std::string& path,
                      std::string* contents,
                      size_t max_size = std::numeric_limits<size_t>::max());

// The text after the last "." of |path|, or empty when it has none.
std::string GetFileExtension(const std::string& path);

}  // namespace client::file_util

#endif  // SHARED_BROWSER_FILE_UTIL_H_
