/*
 * Moves raw bytes between vectors, CEF binary values and the fixed-size message records.
 */
#include "shared/common/binary_value_utils.h"

#include <cstring>

#include "include/base/cef_logging.h"

namespace bv_utils {

TimePoint Now() {
  return std::chrono::steady_clock::now();
}

CefRefPtr<CefBinaryValue> CreateCefBinaryValue(
    const std::vector<uint8_t>& data) {
  return CefBinaryValue::Create(data.data(), data.size());
}

void CopyDataIntoMemory(const std::vector<uint8_t>& data, void* dst) {
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!data.empty()) {
    std::memcpy(dst, data.data(), data.size());
  }
}

RendererMessage GetRendererMsgFromBinary(
    const CefRefPtr<CefBinaryValue>& value) {
  CHECK(value->GetSize() >= sizeof(RendererMessage));
  std::vector<uint8_t> data(value->GetSize());
  value->GetData(data.data(), data.size(), 0);
  RendererMessage message;
  // Copying avoids reading a record through a byte pointer; bytes after the record are ignored.
  std::memcpy(&message, data.data(), sizeof(message));
  return message;
}

}  // namespace bv_utils
