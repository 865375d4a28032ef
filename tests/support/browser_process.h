// Starting the real browser executable for end-to-end tests.
#ifndef PENNYLOOM_TESTS_SUPPORT_BROWSER_PROCESS_H_
#define PENNYLOOM_TESTS_SUPPORT_BROWSER_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// Starts the browser executable |binary| (the tests pass
// PENNYLOOM_BINARY_PATH) with |args| on |display|, with |home| as HOME and
// working folder; its output (stdout and stderr) goes to |log|. Returns the
// child's pid (-1 if fork failed).
pid_t LaunchBrowser(const std::filesystem::path& binary,
                    const std::string& display,
                    const std::filesystem::path& home,
                    const std::vector<std::string>& args,
                    const std::filesystem::path& log);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_BROWSER_PROCESS_H_
