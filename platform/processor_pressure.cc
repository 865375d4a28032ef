/*
 * Turns the kernel's running total of time spent waiting for a processor into a share of elapsed
 * time, by comparing each reading with the one the previous call stored.
 */
#include "platform/processor_pressure.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

// The kernel's record: "some avg10=... avg60=... avg300=... total=<us>".
constexpr char kPressureFile[] = "/proc/pressure/cpu";

}  // namespace

// static
std::optional<ProcessorPressure::Reading> ProcessorPressure::Read() {
  std::ifstream file(kPressureFile);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.starts_with("some "))
      continue;
    const size_t total = line.find("total=");
    if (total == std::string::npos)
      return std::nullopt;
    Reading reading;
    std::istringstream(line.substr(total + 6)) >> reading.waited_us;
    reading.at = std::chrono::steady_clock::now();
    return reading;
  }
  return std::nullopt;
}

std::optional<double> ProcessorPressure::ShareWaitedSinceLastCall() {
  const std::optional<Reading> now = Read();
  const std::optional<Reading> last = last_;
  // Stored even when the reading failed, so after a failure a share needs two good readings.
  last_ = now;
  if (!now || !last)
    return std::nullopt;
  const double elapsed_us =
      std::chrono::duration<double, std::micro>(now->at - last->at).count();
  if (elapsed_us <= 0)
    return std::nullopt;
  // 250000 us waited in 1000000 us gives 0.25; the clamp absorbs small mismatches between the two
  // clocks.
  return std::clamp((now->waited_us - last->waited_us) / elapsed_us, 0.0, 1.0);
}

}  // namespace platform
