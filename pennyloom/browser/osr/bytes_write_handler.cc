/*
 * Gathers written bytes in one malloc'ed block that is enlarged with realloc when a write would
 * reach its end. Write, Seek and Tell share one position, offset_, under one lock. Write and Seek
 * keep that position between 0 and datasize_, the allocated size, so a copy made there stays
 * inside the block.
 */
#include "pennyloom/browser/osr/bytes_write_handler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "include/base/cef_logging.h"

namespace client {

BytesWriteHandler::BytesWriteHandler(size_t grow)
    : grow_(grow), datasize_(static_cast<int64_t>(grow)) {
  CHECK_GT(grow, 0U);
  data_ = malloc(grow);
  CHECK(data_ != nullptr);
}

BytesWriteHandler::~BytesWriteHandler() {
  free(data_);
}

size_t BytesWriteHandler::Write(const void* ptr, size_t size, size_t n) {
  std::lock_guard<std::mutex> guard(lock_);
  // Dividing first catches a product that would wrap around in size * n; the test of n keeps the
  // division from seeing zero.
  if (n != 0 && size > std::numeric_limits<size_t>::max() / n) {
    LOG(ERROR) << "Refused a write larger than memory";
    return 0;
  }
  const size_t request = size * n;
  // A write that exactly fills the block grows it too: with a step of 10 and an empty block,
  // writing 10 bytes raises datasize_ to 20 before the copy.
  if (offset_ + static_cast<int64_t>(request) >= datasize_ &&
      Grow(request) == 0) {
    return 0;
  }
  memcpy(static_cast<char*>(data_) + offset_, ptr, request);
  offset_ += static_cast<int64_t>(request);
  return n;
}

int BytesWriteHandler::Seek(int64_t offset, int whence) {
  std::lock_guard<std::mutex> guard(lock_);
  int64_t target = -1;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = offset_ + offset;
      break;
    case SEEK_END:
      target = datasize_ - (offset < 0 ? -offset : offset);
      break;
    default:
      return -1;
  }
  if (target < 0 || target > datasize_) {
    return -1;
  }
  offset_ = target;
  return 0;
}

int64_t BytesWriteHandler::Tell() {
  std::lock_guard<std::mutex> guard(lock_);
  return offset_;
}

int BytesWriteHandler::Flush() {
  return 0;
}

size_t BytesWriteHandler::Grow(size_t size) {
  const size_t step = size > grow_ ? size : grow_;
  // realloc may move the block, so a pointer taken earlier from GetData is stale after this.
  void* grown = realloc(data_, static_cast<size_t>(datasize_) + step);
  CHECK(grown != nullptr);
  data_ = grown;
  datasize_ += static_cast<int64_t>(step);
  return static_cast<size_t>(datasize_);
}

}  // namespace client
