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

// Runs the UI thread's pending Qt events, waiting up to |wait_ms| for the
// first when none is pending, and deletes what they let go. Tests that
// drive the loop themselves use this instead of processEvents(): Qt keeps
// objects released at the top level for an outer loop the tests never run.
void RunQtEventsOnce(int wait_ms);

// Runs Qt events until |done| holds (true) or |timeout_ms| passes (false).
bool RunQtEventsUntil(const std::function<bool()>& done, int timeout_ms);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_ENGINE_LOOP_H_
