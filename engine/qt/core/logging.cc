// Log lines and fatal checks.

#include "include/base/cef_logging.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace cef {
namespace logging {
namespace {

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

const char* BaseName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

}  // namespace

int GetMinLogLevel() {
  return g_min_log_level.load(std::memory_order_relaxed);
}

void SetMinLogLevel(int level) {
  g_min_log_level.store(level < LOG_FATAL ? level : LOG_FATAL,
                        std::memory_order_relaxed);
}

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

LogMessage::LogMessage(const char* file, int line, std::string* result)
    : severity_(LOG_FATAL), file_(file), line_(line) {
  Init(file, line);
  stream_ << "Check failed: " << *result;
  delete result;
}

void LogMessage::Init(const char* file, int line) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  char prefix[128];
  const char* severity_name = SeverityName(severity_);
  char verbose_name[32];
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
  message_start_ = stream_.tellp();
}

LogMessage::~LogMessage() {
  stream_ << "\n";
  const std::string text = stream_.str();
  // One write per line so that lines of different threads do not mix.
  fwrite(text.data(), 1, text.size(), stderr);
  fflush(stderr);
  if (severity_ >= LOG_FATAL)
    abort();
}

ErrnoLogMessage::ErrnoLogMessage(const char* file,
                                 int line,
                                 LogSeverity severity)
    : LogMessage(file, line, severity), err_(errno) {}

ErrnoLogMessage::~ErrnoLogMessage() {
  char buffer[256];
  const char* description = strerror_r(err_, buffer, sizeof(buffer));
  stream() << ": " << description << " (" << err_ << ")";
}

}  // namespace logging
}  // namespace cef
