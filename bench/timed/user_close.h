// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Closing a program's window as a user does, for the timed benchmarks.
#ifndef PENNYLOOM_BENCH_TIMED_USER_CLOSE_H_
#define PENNYLOOM_BENCH_TIMED_USER_CLOSE_H_

#include <sys/types.h>

#include <chrono>

namespace bench {

// Asks the shown top-level window of the process |pid| to close, as the
// window manager does when the user clicks the window's close button (the
// window's WM_DELETE_WINDOW protocol), on the display named by DISPLAY.
// Returns the epoch time (ms) at which the request was sent, or 0 when no
// such window turned up within |timeout|.
double CloseWindowAsUser(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace bench

#endif  // PENNYLOOM_BENCH_TIMED_USER_CLOSE_H_
