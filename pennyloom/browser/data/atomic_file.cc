/*
 * Replaces a file through a temporary one in the same folder: write, flush, close, rename, then
 * flush the folder. A failure up to the rename ends in removing the temporary file.
 */
#include "pennyloom/browser/data/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace client {

namespace {

bool WriteAllTo(int fd, const std::string& contents) {
  size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n =
        write(fd, contents.data() + written, contents.size() - written);
    // A signal came before anything was written, so the same bytes are tried again; a short write
    // moves |written| on instead.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash stays in, so "/name" gives "/" and not an empty folder name.
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

bool WriteFileAtomically(const std::string& path,
                         const std::string& contents,
                         mode_t mode) {
  if (path.empty()) {
    return false;
  }
  std::string temp_path = path + ".XXXXXX";
  const int fd = mkstemp(temp_path.data());
  if (fd < 0) {
    return false;
  }
  bool ok = fchmod(fd, mode) == 0 && WriteAllTo(fd, contents) && fsync(fd) == 0;
  // close stands first so that the descriptor is closed even when an earlier step failed.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp_path.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp_path.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

}  // namespace client
