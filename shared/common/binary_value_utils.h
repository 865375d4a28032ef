// Records and helpers of the binary process-message test.

#ifndef PENNYLOOM_SHARED_COMMON_BINARY_VALUE_UTILS_H_
#define PENNYLOOM_SHARED_COMMON_BINARY_VALUE_UTILS_H_

#include <chrono>
#include <cstdint>
#include <vector>

#include "include/cef_values.h"

namespace bv_utils {

inline constexpr char kTestSendProcessMessage[] = "testSendProcessMessage";
inline constexpr char kTestSendSMRProcessMessage[] =
    "testSendSMRProcessMessage";

// Steady-clock time points and nanosecond durations, 64 bits each.
using TimePoint = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

struct RendererMessage {
  int test_count;
  TimePoint start_time;
};

struct BrowserMessage {
  int test_count;
  Duration duration;
  TimePoint start_time;
};

static_assert(sizeof(RendererMessage) == 16);
static_assert(sizeof(BrowserMessage) == 24);

TimePoint Now();

CefRefPtr<CefBinaryValue> CreateCefBinaryValue(
    const std::vector<uint8_t>& data);

// Copies all of |data| to |dst|, which must have room for it.
void CopyDataIntoMemory(const std::vector<uint8_t>& data, void* dst);

// The record at the start of |value|, which must hold at least its size.
RendererMessage GetRendererMsgFromBinary(
    const CefRefPtr<CefBinaryValue>& value);

}  // namespace bv_utils

#endif  // PENNYLOOM_SHARED_COMMON_BINARY_VALUE_UTILS_H_
