// The child process half of the preference test.
#ifndef PENNYLOOM_TESTS_ENGINE_PREFERENCE_CHILD_H_
#define PENNYLOOM_TESTS_ENGINE_PREFERENCE_CHILD_H_

#include <string>

namespace engine_test {

inline constexpr char kTestPreference[] = "enginetest.sample";
// Registered for every request context.
inline constexpr char kContextPreference[] = "enginetest.context";

// "set": stores `value` in the global preference; "get": prints it to stdout.
// Returns the process exit code.
int RunPreferenceChild(const std::string& mode, const std::string& value);

}  // namespace engine_test

#endif  // PENNYLOOM_TESTS_ENGINE_PREFERENCE_CHILD_H_
