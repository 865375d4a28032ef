#include "pennyloom/browser/client/console_log.h"

#include <sys/stat.h>

#include <cstdio>
#include <sstream>

#include "include/base/cef_logging.h"

namespace client {

namespace {

std::string EscapeForConsoleRecord(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

const char* ConsoleLevelName(cef_log_severity_t level) {
  switch (level) {
    case LOGSEVERITY_DEBUG:
      return "Debug";
    case LOGSEVERITY_INFO:
      return "Info";
    case LOGSEVERITY_WARNING:
      return "Warn";
    case LOGSEVERITY_ERROR:
      return "Error";
    default:
      CHECK(false);
      return "";
  }
}

}  // namespace

// static
std::string ConsoleLog::Record(cef_log_severity_t level,
                               const std::string& message,
                               const std::string& source,
                               int line) {
  std::stringstream ss;
  ss << "Level: " << ConsoleLevelName(level) << "\n"
     << "Message: " << EscapeForConsoleRecord(message) << "\n"
     << "Source: " << EscapeForConsoleRecord(source) << "\n"
     << "Line: " << line << "\n"
     << "-----------------------\n";
  return ss.str();
}

bool ConsoleLog::Append(cef_log_severity_t level,
                        const std::string& message,
                        const std::string& source,
                        int line) const {
  // The level is checked before the file is touched.
  const std::string record = Record(level, message, source, line);
  RotateIfFull(record.size());
  FILE* file = std::fopen(path_.c_str(), "a");
  if (!file) {
    return false;
  }
  std::fputs(record.c_str(), file);
  std::fclose(file);
  return true;
}

void ConsoleLog::RotateIfFull(size_t record_size) const {
  struct stat info;
  if (stat(path_.c_str(), &info) != 0 || info.st_size == 0 ||
      info.st_size + static_cast<long>(record_size) <= max_bytes_) {
    return;
  }
  std::rename(path_.c_str(), (path_ + ".1").c_str());
}

}  // namespace client
