#include "support/engine_loop.h"

#include <chrono>
#include <thread>

#include "include/cef_app.h"

namespace test_support {

bool RunLoopUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    CefDoMessageLoopWork();
    // Yields between polls of the loop; the condition is checked each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test_support
