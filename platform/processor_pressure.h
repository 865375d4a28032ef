// How busy the machine's processors are: what the desktop tells of the time
// its runnable tasks spent waiting for a processor. Work the user has not
// asked for waits while others' work keeps every processor busy.

#ifndef PENNYLOOM_PLATFORM_PROCESSOR_PRESSURE_H_
#define PENNYLOOM_PLATFORM_PROCESSOR_PRESSURE_H_

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

class ProcessorPressure {
 public:
  // The share (0 to 1) of the time since the last call, or since this
  // object was made, in which some runnable task waited for a processor.
  // Nothing when the desktop doesn't tell (no pressure information).
  std::optional<double> ShareWaitedSinceLastCall();

 private:
  struct Reading {
    int64_t waited_us = 0;
    std::chrono::steady_clock::time_point at;
  };
  static std::optional<Reading> Read();

  std::optional<Reading> last_ = Read();
};

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_PROCESSOR_PRESSURE_H_
