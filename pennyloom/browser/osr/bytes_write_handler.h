#ifndef PENNYLOOM_BROWSER_OSR_BYTES_WRITE_HANDLER_H_
#define PENNYLOOM_BROWSER_OSR_BYTES_WRITE_HANDLER_H_

#include <cstdint>
#include <mutex>

#include "include/cef_stream.h"

namespace client {

// Collects what is written to it in one growing memory buffer; any thread.
class BytesWriteHandler : public CefWriteHandler {
 public:
  explicit BytesWriteHandler(size_t grow);
  ~BytesWriteHandler() override;
  BytesWriteHandler(const BytesWriteHandler&) = delete;
  BytesWriteHandler& operator=(const BytesWriteHandler&) = delete;

  size_t Write(const void* ptr, size_t size, size_t n) override;
  int Seek(int64_t offset, int whence) override;
  int64_t Tell() override;
  int Flush() override;
  bool MayBlock() override { return false; }

  // Read once writing has finished.
  void* GetData() { return data_; }
  int64_t GetDataSize() { return offset_; }

 private:
  // Grows the buffer by the growth step or |size|, whichever is larger;
  // the new size, or 0 when memory ran out. With the lock held.
  size_t Grow(size_t size);

  const size_t grow_;
  void* data_;
  int64_t datasize_;
  int64_t offset_ = 0;
  std::mutex lock_;

  IMPLEMENT_REFCOUNTING(BytesWriteHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_BYTES_WRITE_HANDLER_H_
