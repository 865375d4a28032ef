/*
 * Serves data held in memory in pieces, with the caller keeping the offset between calls.
 */
#include "shared/browser/resource_util.h"

#include <algorithm>
#include <cstring>

namespace client {

bool ReadNextBytes(const std::string& data,
                   size_t& offset,
                   void* data_out,
                   int bytes_to_read,
                   int& bytes_read) {
  bytes_read = 0;
  if (offset >= data.size() || bytes_to_read <= 0) {
    return false;
  }
  // The checks above make both values positive, so neither the cast nor the subtraction can wrap.
  const size_t count =
      std::min(static_cast<size_t>(bytes_to_read), data.size() - offset);
  std::memcpy(data_out, data.data() + offset, count);
  offset += count;
  bytes_read = static_cast<int>(count);
  return true;
}

}  // namespace client
