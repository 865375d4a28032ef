// What a taskbar or a window list asks of the window manager for a window,
// as the user's choice there does.
#ifndef PENNYLOOM_TESTS_SUPPORT_WINDOW_MANAGER_REQUESTS_H_
#define PENNYLOOM_TESTS_SUPPORT_WINDOW_MANAGER_REQUESTS_H_

#include <string>

namespace test_support {

// Asks the window manager of |display| to close the window |window_id| (as
// xdotool prints it), as the close of a taskbar's window list does: the
// manager tells the window's program that the user closes it. True when the
// request went out.
bool AskWindowManagerToClose(const std::string& display,
                             const std::string& window_id);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_WINDOW_MANAGER_REQUESTS_H_
