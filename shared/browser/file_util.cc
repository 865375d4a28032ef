#include "shared/browser/file_util.h"

#include <cstdio>
#include <memory>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"

namespace client::file_util {

namespace {

constexpr size_t kChunkSize = 1 << 16;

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
      contents->append(buffer.get(), std::min(len, max_size - total_read));
    }
    if (len > max_size - total_read) {
      read_status = false;
      break;
    }
    total_read += len;
  }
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

}  // namespace client::file_util
