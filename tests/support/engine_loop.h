// Waiting on the engine's own loop in tests that run inside the engine.
#ifndef PENNYLOOM_TESTS_SUPPORT_ENGINE_LOOP_H_
#define PENNYLOOM_TESTS_SUPPORT_ENGINE_LOOP_H_

#include <functional>

namespace test_support {

inline constexpr int kDefaultWaitMs = 20000;

// Runs the engine's message loop until |done| holds (true) or |timeout_ms|
// passes (false). Call on the UI thread.
bool RunLoopUntil(const std::function<bool()>& done,
                  int timeout_ms = kDefaultWaitMs);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_ENGINE_LOOP_H_
