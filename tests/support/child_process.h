// Waiting for and ending child processes the tests started.
#ifndef PENNYLOOM_TESTS_SUPPORT_CHILD_PROCESS_H_
#define PENNYLOOM_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace test_support {

// Waits for the child |pid| to end; true, with its exit code (128 + signal
// when a signal ended it) in |exit_code|, when it did within |timeout|.
bool WaitForExit(pid_t pid, std::chrono::seconds timeout, int* exit_code);

// Kills the child |pid| (if any: pid > 0) and reaps it.
void KillAndReap(pid_t pid);

// The processes below |pid| now: its children, theirs, and so on.
std::vector<pid_t> DescendantsOf(pid_t pid);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_CHILD_PROCESS_H_
