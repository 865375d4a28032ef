// The "console.log" file: page console messages of a window's own browser,
// one five-line record each, appended. A page can write without end, so the
// file is rotated at a cap: the full one becomes "console.log.1" (replacing
// the one before) and a new one starts. The file is private (0600) and is
// never written through a symbolic link.

#ifndef PENNYLOOM_BROWSER_CLIENT_CONSOLE_LOG_H_
#define PENNYLOOM_BROWSER_CLIENT_CONSOLE_LOG_H_

#include <string>

#include "include/internal/cef_types.h"

namespace client {

class ConsoleLog {
 public:
  static constexpr long kDefaultMaxBytes = 4 * 1024 * 1024;

  explicit ConsoleLog(const std::string& path,
                      long max_bytes = kDefaultMaxBytes)
      : path_(path), max_bytes_(max_bytes) {}

  // Appends one record; false when the file can't be opened.
  bool Append(cef_log_severity_t level,
              const std::string& message,
              const std::string& source,
              int line) const;

  // The record as written. A message's own line breaks would split its
  // record for the next reader, and control characters would reach a
  // terminal showing the file: they are escaped, the backslash first, and a
  // long message is cut (TextForLog).
  static std::string Record(cef_log_severity_t level,
                            const std::string& message,
                            const std::string& source,
                            int line);

  const std::string& path() const { return path_; }

 private:
  // Moves a file that |record_size| more bytes would take past the cap to
  // "<path>.1".
  void RotateIfFull(size_t record_size) const;

  const std::string path_;
  const long max_bytes_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CONSOLE_LOG_H_
