#include "support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace test_support {

SmallDisk::SmallDisk(const std::filesystem::path& folder, size_t bytes)
    : folder_(folder), filler_(folder / ".filler") {
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  const std::string options = "size=" + std::to_string(bytes) +
                              ",mode=0700,uid=" + std::to_string(geteuid()) +
                              ",gid=" + std::to_string(getegid());
  if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.c_str()) != 0) {
    error_ = std::string("cannot mount a tmpfs: ") + strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    // Files may still be open on it (a database the test left open): it
    // goes once they close.
    umount2(folder_.c_str(), MNT_DETACH);
  }
}

bool SmallDisk::Fill() {
  const int fd =
      open(filler_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  const std::vector<char> block(4096, 'f');
  bool full = false;
  while (true) {
    const ssize_t written = write(fd, block.data(), block.size());
    if (written < 0) {
      full = errno == ENOSPC;
      break;
    }
    if (written < static_cast<ssize_t>(block.size())) {
      continue;  // The last partial block: the next write finds no room.
    }
  }
  close(fd);
  return full;
}

void SmallDisk::MakeRoom() {
  unlink(filler_.c_str());
}

}  // namespace test_support
