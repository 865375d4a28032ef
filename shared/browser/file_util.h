#ifndef PENNYLOOM_SHARED_BROWSER_FILE_UTIL_H_
#define PENNYLOOM_SHARED_BROWSER_FILE_UTIL_H_

#include <limits>
#include <string>
#include <string_view>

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

// Small private data files (settings, lists, databases) that must survive a
// crash or damage. These may run on any thread: the services read and write
// their few kilobytes where they live.

// Creates the folder |path| and its missing parents, each new one 0700, and
// takes group and other access away from |path| itself.
bool CreatePrivateDirectory(const std::string& path);

// Data files are small: a file far larger than its kind ever is (or that
// stands for a device reporting no size) is not read.
inline constexpr size_t kDefaultMaxDataFileBytes = 16 * 1024 * 1024;

// kUnreadable: the file can't be opened or read, or is no regular file (a
// folder, a FIFO, a device: those are never read, so they can't hold the
// caller); kTooLarge: it holds more than the limit (|contents| then empty).
enum class ReadResult { kOk, kMissing, kUnreadable, kTooLarge };

// The one way every data file is read: only a regular file, the limit checked
// on the file that was opened (a link's target included) and never read past,
// even when the file grows meanwhile.
ReadResult ReadWholeFile(const std::string& path,
                         std::string* contents,
                         size_t max_bytes = kDefaultMaxDataFileBytes);

// Opens the data file at |path| for reading as ReadWholeFile does (never
// waiting on a FIFO, refusing what is no regular file), for a reader that
// reads it piece by piece: the open descriptor (the caller closes it) and
// its size, or -1 and kMissing or kUnreadable.
int OpenDataFile(const std::string& path, ReadResult* result, size_t* size);

// Writes |contents| to a temporary file (0600) in |path|'s folder, flushes it
// to disk and renames it over |path|, so a crash leaves the old file or the
// new one, never a part. Nothing is left behind on failure.
bool WriteFileAtomically(const std::string& path, const std::string& contents);

// WriteFileAtomically in pieces, for a file too large to be made in memory
// first: |path| keeps its old contents until Commit, and a writer that is
// not committed leaves nothing behind.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once any piece could not be written.
  bool Append(std::string_view data);
  // Flushes the file to disk and renames it over |path|; false (and nothing
  // left behind) when any step failed.
  bool Commit();

 private:
  void Discard();

  const std::string path_;
  std::string temp_path_;
  int fd_ = -1;
};

// Removes temporary files that WriteFileAtomically left for |path| when the
// process died mid-write. Call before the first write.
void RemoveStaleTemporaryFiles(const std::string& path);

// Moves a file that can't be read to the first free name of "<path>.bad",
// "<path>.bad.1", "<path>.bad.2", ... so earlier ones are kept. Returns the
// new name, or empty when it could not be moved.
std::string MoveDamagedFileAside(const std::string& path);

// Copies the regular file at |path| (never through a link, never a FIFO or a
// folder) to |to|, a new file (0600) flushed to disk. False, and nothing
// left at |to|, when it can't be.
bool CopyRegularFile(const std::string& path, const std::string& to);

// Copies the file at |path| to the name MoveDamagedFileAside would give it,
// leaving |path| as it is. Returns the copy's name, or empty.
std::string CopyDamagedFileAside(const std::string& path);

}  // namespace client::file_util

#endif  // PENNYLOOM_SHARED_BROWSER_FILE_UTIL_H_
