// The "console.log" file: page console messages of a window's own browser,
// one five-line record each, appended.

#ifndef PENNYLOOM_BROWSER_CLIENT_CONSOLE_LOG_H_
#define PENNYLOOM_BROWSER_CLIENT_CONSOLE_LOG_H_

#include <string>

#include "include/internal/cef_types.h"

namespace client {

class ConsoleLog {
 public:
  explicit ConsoleLog(const std::string& path) : path_(path) {}

  // Appends one record; false when the file can't be opened.
  bool Append(cef_log_severity_t level,
              const std::string& message,
              const std::string& source,
              int line) const;

  // The record as written. A message's own line breaks would split its
  // record for the next reader: they are escaped, the backslash first.
  static std::string Record(cef_log_severity_t level,
                            const std::string& message,
                            const std::string& source,
                            int line);

  const std::string& path() const { return path_; }

 private:
  const std::string path_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CONSOLE_LOG_H_
