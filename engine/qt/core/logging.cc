// Log lines and fatal checks.

#include "include/base/cef_logging.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace cef {
namespace logging {
namespace {

// Builds each log line in a LogMessage and writes it to stderr when that object is destroyed. The
// constructor puts the prefix into the stream and notes where it ends, the caller streams its text
// after it, and the destructor escapes that text, writes the line and aborts if it was fatal. The
// minimum level is the one piece of state shared between threads. It is a lone number that guards
// no other data, so relaxed atomic access is enough.
std::atomic<int> g_min_log_level{LOG_INFO};

const char* SeverityName(LogSeverity severity) {
  switch (severity) {
    case LOG_INFO:
      return "INFO";
    case LOG_WARNING:
      return "WARNING";
    case LOG_ERROR:
      return "ERROR";
    case LOG_FATAL:
      return "FATAL";
    default:
      return "VERBOSE";
  }
}

// Returns a pointer into |file|, not a copy; a name without a slash comes back whole.
const char* BaseName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

// The most of one message a line carries; what pages say can be long.
constexpr size_t kMaxMessageBytes = 16 * 1024;

void AppendEscape(std::string* out, const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), format, value);
  *out += buffer;
}

// Whether the UTF-8 bytes at |text[i]| encode a character that breaks or
// reorders a line (C1 controls, U+2028/2029, the bidirectional controls);
// |length| is set to their count.
bool IsLayoutControlAt(const std::string& text, size_t i, size_t* length) {
  // Reads 0 past the end of the text. No range below accepts 0 as a later byte, so a sequence cut
  // off at the end does not match.
  const auto byte = [&](size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
    *length = 2;
    return true;
  }
  if (byte(0) == 0xD8 && byte(1) == 0x9C) {  // U+061C
    *length = 2;
    return true;
  }
  if (byte(0) == 0xE2 && byte(1) == 0x80 &&
      (byte(2) == 0x8E || byte(2) == 0x8F ||
       (byte(2) >= 0xA8 && byte(2) <= 0xAE))) {  // U+200E/F, U+2028-202E
    *length = 3;
    return true;
  }
  if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 &&
      byte(2) <= 0xA9) {  // U+2066-2069
    *length = 3;
    return true;
  }
  // |length| is left alone here, so OneLine's default of one byte stands.
  return false;
}

// A message keeps to its one line, whatever text it carries: a page's
// text can neither start a forged line nor send terminal escapes.
std::string OneLine(const std::string& message) {
  std::string out;
  // The limit counts input bytes; escapes can make the output longer.
  const size_t end = std::min(message.size(), kMaxMessageBytes);
  out.reserve(end + 32);
  size_t i = 0;
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(message[i]);
    size_t length = 1;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 && c != '\t') {
      AppendEscape(&out, "\\x%02x", c);
    } else if (c == 0x7F) {
      out += "\\x7f";
    } else if (c >= 0x80 && IsLayoutControlAt(message, i, &length)) {
      char32_t code_point =
          length == 2 ? ((c & 0x1F) << 6) | (message[i + 1] & 0x3F)
                      : ((c & 0x0F) << 12) | ((message[i + 1] & 0x3F) << 6) |
                            (message[i + 2] & 0x3F);
      AppendEscape(&out, "\\u%04x", static_cast<unsigned>(code_point));
    } else {
      // Other bytes are copied one at a time, so ordinary UTF-8 text and tabs come through
      // unchanged.
      out += static_cast<char>(c);
    }
    i += length;
  }
  // A message of 20000 bytes ends with "... (3616 more bytes)".
  if (message.size() > end) {
    out += "... (" + std::to_string(message.size() - end) + " more bytes)";
  }
  return out;
}

}  // namespace

int GetMinLogLevel() {
  return g_min_log_level.load(std::memory_order_relaxed);
}

// Levels above LOG_FATAL are lowered to it, so no setting can filter out fatal messages.
void SetMinLogLevel(int level) {
  g_min_log_level.store(level < LOG_FATAL ? level : LOG_FATAL,
                        std::memory_order_relaxed);
}

// Verbose levels are negative severities: a minimum of -2 means verbosity 2, and a minimum of zero
// or more means none.
int GetVlogLevel() {
  const int min_level = GetMinLogLevel();
  return min_level < 0 ? -min_level : 0;
}

bool ShouldCreateLogMessage(LogSeverity severity) {
  return severity >= GetMinLogLevel() || severity >= LOG_FATAL;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), file_(file), line_(line) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, const char* condition)
    : severity_(LOG_FATAL), file_(file), line_(line) {
  Init(file, line);
  stream_ << "Check failed: " << condition << ". ";
}

// Takes ownership of |result|, which must come from new, and deletes it once its text is in the
// stream.
LogMessage::LogMessage(const char* file, int line, std::string* result)
    : severity_(LOG_FATAL), file_(file), line_(line) {
  Init(file, line);
  stream_ << "Check failed: " << *result;
  delete result;
}

// Reads severity_, so the constructors must have set it before calling this.
void LogMessage::Init(const char* file, int line) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  char prefix[128];
  const char* severity_name = SeverityName(severity_);
  char verbose_name[32];
  // SeverityName has one name for all verbose levels; this adds the number, so severity -2 shows
  // as VERBOSE2.
  if (severity_ < 0) {
    std::snprintf(verbose_name, sizeof(verbose_name), "VERBOSE%d", -severity_);
    severity_name = verbose_name;
  }
  std::snprintf(prefix, sizeof(prefix),
                "[%d:%ld:%02d%02d/%02d%02d%02d.%06ld:%s:", getpid(),
                static_cast<long>(syscall(SYS_gettid)), local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<long>(tv.tv_usec), severity_name);
  stream_ << prefix << BaseName(file) << "(" << line << ")] ";
  // Marks the end of the prefix. Only what is streamed after this point goes through OneLine.
  message_start_ = stream_.tellp();
}

LogMessage::~LogMessage() {
  const std::string whole = stream_.str();
  // Keeps both substr calls within the string.
  const size_t start = std::min(message_start_, whole.size());
  const std::string text =
      whole.substr(0, start) + OneLine(whole.substr(start)) + "\n";
  // One write per line so that lines of different threads do not mix.
  fwrite(text.data(), 1, text.size(), stderr);
  // The line has to be out before abort() ends the process.
  fflush(stderr);
  if (severity_ >= LOG_FATAL)
    abort();
}

ErrnoLogMessage::ErrnoLogMessage(const char* file,
                                 int line,
                                 LogSeverity severity)
    : LogMessage(file, line, severity), err_(errno) {}

// Runs before the base destructor, so the description is still added to the line that ~LogMessage
// writes. Error 2 ends it with ": No such file or directory (2)".
ErrnoLogMessage::~ErrnoLogMessage() {
  char buffer[256];
  // The GNU form of strerror_r, which may return a fixed string instead of filling |buffer|; the
  // returned pointer is the one to use.
  const char* description = strerror_r(err_, buffer, sizeof(buffer));
  stream() << ": " << description << " (" << err_ << ")";
}

}  // namespace logging
}  // namespace cef
