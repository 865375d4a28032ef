#include "pennyloom/browser/client/console_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "include/base/cef_logging.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

// Opens the log for appending, made 0600 when it is new. Whoever can write
// to the working folder could have planted a link there to another file of
// the user's, or a pipe that would block: only a regular file of its own is
// written, and kept private.
int OpenForAppending(const std::string& path) {
  const int fd =
      open(path.c_str(),
           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
           S_IRUSR | S_IWUSR);
  if (fd < 0) {
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  if ((info.st_mode & 077) != 0) {
    fchmod(fd, S_IRUSR | S_IWUSR);
  }
  return fd;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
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
     << "Message: " << TextForLog(message) << "\n"
     << "Source: " << TextForLog(source) << "\n"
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
  const int fd = OpenForAppending(path_);
  if (fd < 0) {
    return false;
  }
  const bool written = WriteAll(fd, record);
  close(fd);
  return written;
}

void ConsoleLog::RotateIfFull(size_t record_size) const {
  struct stat info;
  if (lstat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size == 0 ||
      info.st_size + static_cast<long>(record_size) <= max_bytes_) {
    return;
  }
  std::rename(path_.c_str(), (path_ + ".1").c_str());
}

}  // namespace client
