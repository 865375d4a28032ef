/*
 * Reads files under a size limit, replaces them atomically and sets damaged ones aside under a
 * free name. A write goes to a temporary file in the target's own folder, is synced and then
 * renamed over the target, so a reader finds either the old contents or the new. AtomicFileWriter
 * keeps its state in fd_, where a negative value means failed or finished. A write cut short by a
 * crash leaves a file that RemoveStaleTemporaryFiles knows by its name.
 */
#include "shared/browser/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"

namespace client::file_util {

namespace {

constexpr size_t kChunkSize = 1 << 16;
// Temporary files of WriteFileAtomically: "<name>.tmp-" and six characters.
constexpr char kTemporarySuffix[] = ".tmp-";
constexpr size_t kTemporaryUniqueLength = 6;
constexpr char kDamagedSuffix[] = ".bad";
constexpr int kMaxDamagedCopies = 100;

// Blocking file access would stall the UI or the network; callers run on a
// file thread.
bool AllowFileIO() {
  if (CefCurrentlyOn(TID_UI) || CefCurrentlyOn(TID_IO)) {
    CHECK(false) << "file IO is not allowed on the current thread";
    return false;
  }
  return true;
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// Owns the descriptor and closes it at the end of the scope. It must be given an open one, as it
// doesn't test for -1.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() { close(fd_); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

 private:
  const int fd_;
};

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t result =
        write(fd, data.data() + written, data.size() - written);
    // write() may take only part of the data, so the loop carries on from what was written; a call
    // interrupted by a signal is simply repeated.
    if (result < 0 && errno == EINTR)
      continue;
    if (result <= 0)
      return false;
    written += static_cast<size_t>(result);
  }
  return true;
}

// Makes a rename durable: the folder's entry reaches the disk too.
void SyncFolder(const std::string& folder) {
  // Reports no failure, because the rename or copy it follows has already happened.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

bool ReadFileToString(const std::string& path,
                      std::string* contents,
                      size_t max_size) {
  if (!AllowFileIO()) {
    return false;
  }
  if (contents) {
    contents->clear();
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return false;
  }

  auto buffer = std::make_unique<char[]>(kChunkSize);
  size_t total_read = 0;
  size_t len;
  bool read_status = true;
  while ((len = std::fread(buffer.get(), 1, kChunkSize, file.get())) != 0) {
    if (contents) {
      // total_read never exceeds max_size, so the subtraction can't wrap. With a limit of 100000,
      // a first chunk of 65536 leaves 34464. A longer second chunk is cut to that and the call
      // returns false, with the first 100000 bytes left in contents.
      contents->append(buffer.get(), std::min(len, max_size - total_read));
    }
    if (len > max_size - total_read) {
      read_status = false;
      break;
    }
    total_read += len;
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
  read_status = read_status && !std::ferror(file.get());
  return read_status;
}

std::string GetFileExtension(const std::string& path) {
  size_t sep = path.find_last_of(".");
  if (sep != std::string::npos) {
    return path.substr(sep + 1);
  }
  return std::string();
}

bool CreatePrivateDirectory(const std::string& path) {
  if (path.empty())
    return false;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode))
      return false;
    // Takes access from group and others but keeps the owner's bits: 0755 becomes 0700.
    if (info.st_mode & (S_IRWXG | S_IRWXO))
      chmod(path.c_str(), info.st_mode & S_IRWXU);
    return true;
  }
  const size_t slash = path.rfind('/');
  // Makes missing parents first. The recursion ends at a folder that exists, at the root or at a
  // name without a slash.
  if (slash != std::string::npos && slash != 0 &&
      !CreatePrivateDirectory(path.substr(0, slash))) {
    return false;
  }
  // EEXIST covers a directory that someone else made since the stat, and a trailing slash, where
  // the recursion has just made it.
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// On success the caller owns the returned descriptor. The size is set only then, while the result
// is set either way.
int OpenDataFile(const std::string& path, ReadResult* result, size_t* size) {
  // Non-blocking, so that a FIFO planted under a data file's name can't hold
  // the thread in open(); it is refused below.
  const int fd =
      open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *result = errno == ENOENT ? ReadResult::kMissing : ReadResult::kUnreadable;
    return -1;
  }
  struct stat info;
  // Checks the open descriptor, not the path, so the file examined is the one that gets read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    LOG(WARNING) << "Not reading " << path << ": not a regular file";
    close(fd);
    *result = ReadResult::kUnreadable;
    return -1;
  }
  *result = ReadResult::kOk;
  *size = static_cast<size_t>(info.st_size);
  return fd;
}

ReadResult ReadWholeFile(const std::string& path,
                         std::string* contents,
                         size_t max_bytes) {
  contents->clear();
  ReadResult opened;
  size_t size = 0;
  const int fd = OpenDataFile(path, &opened, &size);
  if (fd < 0)
    return opened;
  const ScopedFd file(fd);
  if (size > max_bytes) {
    LOG(WARNING) << "Not reading " << path << ": " << size
                 << " bytes, more than " << max_bytes;
    return ReadResult::kTooLarge;
  }
  contents->reserve(size);
  auto buffer = std::make_unique<char[]>(kChunkSize);
  // One byte past the limit tells a file that grew since fstat.
  while (contents->size() <= max_bytes) {
    // With a limit of 10 and 10 bytes read, this asks for 1 more. Reading nothing means the file
    // fits; a byte makes the size 11 and ends the loop as too large.
    const size_t wanted =
        std::min(kChunkSize, max_bytes + 1 - contents->size());
    const ssize_t count = read(fd, buffer.get(), wanted);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0) {
      contents->clear();
      return ReadResult::kUnreadable;
    }
    if (count == 0)
      return ReadResult::kOk;
    contents->append(buffer.get(), static_cast<size_t>(count));
  }
  LOG(WARNING) << "Not reading " << path << ": it grew past " << max_bytes
               << " bytes";
  contents->clear();
  return ReadResult::kTooLarge;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents) {
  AtomicFileWriter writer(path);
  return writer.Append(contents) && writer.Commit();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : path_(path),
      temp_path_(path + kTemporarySuffix +
                 std::string(kTemporaryUniqueLength, 'X')) {
  // mkostemp writes the unique characters over the X's in place, so temp_path_ then holds the real
  // name.
  fd_ = mkostemp(temp_path_.data(), O_CLOEXEC);
  // The rename carries this mode over, so the target ends up 0600 whatever it was before.
  if (fd_ >= 0 && fchmod(fd_, 0600) != 0)
    Discard();
}

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

bool AtomicFileWriter::Append(std::string_view data) {
  // After a failure fd_ is -1, so later Append and Commit calls fail too, and a caller may check
  // Commit alone.
  if (fd_ >= 0 && !WriteAll(fd_, data))
    Discard();
  return fd_ >= 0;
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0)
    return false;
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  const bool synced = fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed || rename(temp_path_.c_str(), path_.c_str()) != 0) {
    unlink(temp_path_.c_str());
    return false;
  }
  SyncFolder(FolderOf(path_));
  return true;
}

void AtomicFileWriter::Discard() {
  if (fd_ < 0)
    return;
  close(fd_);
  fd_ = -1;
  unlink(temp_path_.c_str());
}

// Matches by name and length: for "prefs" it removes "prefs.tmp-a1B2c3" but not "prefs.tmp-old".
// It can't tell a leftover from the file of a writer still at work, so it must not run during a
// write to the same path.
void RemoveStaleTemporaryFiles(const std::string& path) {
  const std::string folder = FolderOf(path);
  const size_t slash = path.rfind('/');
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) +
      kTemporarySuffix;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir)
    return;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() == prefix.size() + kTemporaryUniqueLength &&
        name.compare(0, prefix.size(), prefix) == 0) {
      unlink((folder + "/" + name).c_str());
    }
  }
}

namespace {

// The first "<path>.bad", "<path>.bad.1", ... that names nothing yet, or
// empty.
std::string FreeDamagedName(const std::string& path) {
  for (int copy = 0; copy < kMaxDamagedCopies; ++copy) {
    const std::string aside =
        path + kDamagedSuffix + (copy ? "." + std::to_string(copy) : "");
    struct stat info;
    // lstat doesn't follow links, so a dangling symbolic link counts as a taken name too.
    if (lstat(aside.c_str(), &info) == 0)
      continue;  // An earlier copy: kept.
    // Any other error leaves it unknown whether the name is free, so the search gives up.
    return errno == ENOENT ? aside : std::string();
  }
  return std::string();
}

}  // namespace

std::string MoveDamagedFileAside(const std::string& path) {
  const std::string aside = FreeDamagedName(path);
  if (aside.empty() || rename(path.c_str(), aside.c_str()) != 0)
    return std::string();
  SyncFolder(FolderOf(path));
  return aside;
}

bool CopyRegularFile(const std::string& path, const std::string& to) {
  const int from =
      open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0)
    return false;
  const ScopedFd from_closer(from);
  struct stat info;
  if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  // O_EXCL makes this fail if the name exists, so a copy never overwrites another file.
  const int fd = open(
      to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  auto buffer = std::make_unique<char[]>(kChunkSize);
  bool copied = true;
  while (copied) {
    const ssize_t count = read(from, buffer.get(), kChunkSize);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      copied = count == 0;
      break;
    }
    copied = WriteAll(
        fd, std::string_view(buffer.get(), static_cast<size_t>(count)));
  }
  copied = copied && fsync(fd) == 0;
  // close() stands first so that it runs even when the copy has already failed.
  copied = close(fd) == 0 && copied;
  if (!copied)
    unlink(to.c_str());
  return copied;
}

// Unlike MoveDamagedFileAside, this leaves the original where it was.
std::string CopyDamagedFileAside(const std::string& path) {
  const std::string aside = FreeDamagedName(path);
  if (aside.empty() || !CopyRegularFile(path, aside))
    return std::string();
  SyncFolder(FolderOf(path));
  return aside;
}

}  // namespace client::file_util
