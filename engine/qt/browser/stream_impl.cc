// Stream readers and writers over files, memory and application handlers.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "include/cef_stream.h"

namespace cefqt {
namespace {

// A FILE owned by one file stream and closed with it. Every call holds the
// lock, so a stream may be used from more than one thread.
class LockedFile {
 public:
  // |file| must not be null, since the destructor closes it unconditionally; the factories check
  // fopen's result first.
  explicit LockedFile(FILE* file) : file_(file) {}
  ~LockedFile() { std::fclose(file_); }
  // A copy would close the same FILE a second time.
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Runs |operation| on the file under the lock and returns its result.
  template <typename Operation>
  auto Locked(Operation operation) {
    std::lock_guard<std::mutex> guard(lock_);
    // The result is computed before the guard releases the lock. |operation| must not call back
    // into this object: the mutex isn't recursive.
    return operation(file_);
  }

  int Seek(int64_t offset, int whence) {
    return Locked([&](FILE* file) { return fseeko(file, offset, whence); });
  }
  int64_t Tell() {
    return Locked([](FILE* file) { return int64_t{ftello(file)}; });
  }

 private:
  std::mutex lock_;
  FILE* const file_;
};

class FileReader : public CefStreamReader {
 public:
  explicit FileReader(FILE* file) : file_(file) {}
  size_t Read(void* ptr, size_t size, size_t n) override {
    // Returns whole items read, so a short count means the end of the file or an error.
    return file_.Locked(
        [&](FILE* file) { return std::fread(ptr, size, n, file); });
  }
  int Seek(int64_t offset, int whence) override {
    return file_.Seek(offset, whence);
  }
  int64_t Tell() override { return file_.Tell(); }
  int Eof() override {
    // Set only once a read has tried to go past the end: after reading exactly the last byte this
    // is still 0. A successful Seek clears it.
    return file_.Locked([](FILE* file) { return std::feof(file); });
  }
  bool MayBlock() override { return true; }

 private:
  LockedFile file_;
  IMPLEMENT_REFCOUNTING(FileReader);
};

// Reads from its own copy of the bytes, so the caller's buffer is needed only during construction.
// The lock guards offset_, which stays between 0 and data_.size(); the subtraction in Read relies
// on that.
class DataReader : public CefStreamReader {
 public:
  DataReader(const void* data, size_t size)
      : data_(static_cast<const char*>(data),
              static_cast<const char*>(data) + size) {}
  size_t Read(void* ptr, size_t size, size_t n) override {
    std::lock_guard<std::mutex> guard(lock_);
    // Also keeps the division below from dividing by zero.
    if (size == 0)
      return 0;
    // Only whole items are copied. With 10 bytes, offset 4, size 4 and n 3, (10 - 4) / 4 gives 1
    // item and the offset moves to 8; the next such read returns 0 though 2 bytes remain. Dividing
    // instead of multiplying size by n avoids overflow.
    size_t items = std::min(n, (data_.size() - offset_) / size);
    std::memcpy(ptr, data_.data() + offset_, items * size);
    offset_ += items * size;
    return items;
  }
  int Seek(int64_t offset, int whence) override {
    std::lock_guard<std::mutex> guard(lock_);
    // The real bases are never negative, so -1 can stand for an unknown |whence|.
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(offset_)
                   : whence == SEEK_END ? static_cast<int64_t>(data_.size())
                                        : -1;
    if (base < 0)
      return -1;
    int64_t target = base + offset;
    // The end itself is a valid position: with 10 bytes, SEEK_END with 0 gives 10 and with -3
    // gives 7, while 1 is refused. A refused seek leaves offset_ as it was.
    if (target < 0 || target > static_cast<int64_t>(data_.size()))
      return -1;
    offset_ = static_cast<size_t>(target);
    return 0;
  }
  int64_t Tell() override {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int64_t>(offset_);
  }
  int Eof() override {
    std::lock_guard<std::mutex> guard(lock_);
    // Unlike FileReader, reports the end as soon as the offset reaches it, without a further read.
    return offset_ >= data_.size() ? 1 : 0;
  }
  bool MayBlock() override { return false; }

 private:
  std::mutex lock_;
  std::vector<char> data_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(DataReader);
};

// Passes each call straight to the application's handler and takes no lock, so calls from several
// threads reach the handler unserialised. The reference held here keeps the handler alive as long
// as the stream.
class HandlerReader : public CefStreamReader {
 public:
  explicit HandlerReader(CefRefPtr<CefReadHandler> handler)
      : handler_(handler) {}
  size_t Read(void* ptr, size_t size, size_t n) override {
    return handler_->Read(ptr, size, n);
  }
  int Seek(int64_t offset, int whence) override {
    return handler_->Seek(offset, whence);
  }
  int64_t Tell() override { return handler_->Tell(); }
  int Eof() override { return handler_->Eof(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  CefRefPtr<CefReadHandler> handler_;
  IMPLEMENT_REFCOUNTING(HandlerReader);
};

class FileWriter : public CefStreamWriter {
 public:
  explicit FileWriter(FILE* file) : file_(file) {}
  size_t Write(const void* ptr, size_t size, size_t n) override {
    // Counts items accepted into the C library's buffer; they may reach the file only at Flush or
    // when the stream is destroyed and closes it.
    return file_.Locked(
        [&](FILE* file) { return std::fwrite(ptr, size, n, file); });
  }
  int Seek(int64_t offset, int whence) override {
    return file_.Seek(offset, whence);
  }
  int64_t Tell() override { return file_.Tell(); }
  int Flush() override {
    return file_.Locked([](FILE* file) { return std::fflush(file); });
  }
  bool MayBlock() override { return true; }

 private:
  LockedFile file_;
  IMPLEMENT_REFCOUNTING(FileWriter);
};

class HandlerWriter : public CefStreamWriter {
 public:
  explicit HandlerWriter(CefRefPtr<CefWriteHandler> handler)
      : handler_(handler) {}
  size_t Write(const void* ptr, size_t size, size_t n) override {
    return handler_->Write(ptr, size, n);
  }
  int Seek(int64_t offset, int whence) override {
    return handler_->Seek(offset, whence);
  }
  int64_t Tell() override { return handler_->Tell(); }
  int Flush() override { return handler_->Flush(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  CefRefPtr<CefWriteHandler> handler_;
  IMPLEMENT_REFCOUNTING(HandlerWriter);
};

}  // namespace
}  // namespace cefqt

CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(
    const CefString& fileName) {
  FILE* file = std::fopen(fileName.ToString().c_str(), "rb");
  if (!file)
    return nullptr;
  // From here the reader owns the FILE and closes it when its last reference goes.
  return new cefqt::FileReader(file);
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data,
                                                          size_t size) {
  // Null data with size 0 is accepted and makes an empty reader, whose Eof returns 1 at once.
  if (!data && size)
    return nullptr;
  return new cefqt::DataReader(data, size);
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(
    CefRefPtr<CefReadHandler> handler) {
  // HandlerReader calls its handler without checking it, so null must stop here.
  if (!handler)
    return nullptr;
  return new cefqt::HandlerReader(handler);
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForFile(
    const CefString& fileName) {
  // Mode "wb" creates the file or empties an existing one at once, before anything is written.
  FILE* file = std::fopen(fileName.ToString().c_str(), "wb");
  if (!file)
    return nullptr;
  return new cefqt::FileWriter(file);
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(
    CefRefPtr<CefWriteHandler> handler) {
  if (!handler)
    return nullptr;
  return new cefqt::HandlerWriter(handler);
}
