#ifndef PENNYLOOM_BROWSER_TEST_PAGES_SERVER_TEST_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_SERVER_TEST_H_

#include <string>

#include "pennyloom/browser/test_pages/test_runner.h"

namespace client::server_test {

// Adds one new handler of the test page to |handlers|.
void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers);

// The path of a file under the resource folder for the server's request
// path: dot segments resolved, never above the folder; empty when the path
// would leave it or names nothing.
std::string ResourcePathForRequest(const std::string& url_path);

}  // namespace client::server_test

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_SERVER_TEST_H_
