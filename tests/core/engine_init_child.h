// A child run of the core tests binary that starts the engine with a
// recording application, for the start-up tests (engine_init_test.cc).
//
//   core_tests --engine-init-child=<cache folder> [switches...]
//
// prints one "key=value" line per observation, then either waits in the main
// loop for a second launch (printing "ready" first) or, when the engine
// refuses to start, exits with CefGetExitCode().

#ifndef PENNYLOOM_TESTS_CORE_ENGINE_INIT_CHILD_H_
#define PENNYLOOM_TESTS_CORE_ENGINE_INIT_CHILD_H_

namespace engine_test {

inline constexpr char kInitChildSwitch[] = "--engine-init-child=";

// Runs the child; returns the process exit code.
int RunInitChild(int argc, char** argv, const char* cache_root);

}  // namespace engine_test

#endif  // PENNYLOOM_TESTS_CORE_ENGINE_INIT_CHILD_H_
