#ifndef PENNYLOOM_BROWSER_TEST_PAGES_MEDIA_ROUTER_TEST_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_MEDIA_ROUTER_TEST_H_

#include "pennyloom/browser/test_pages/test_runner.h"

namespace client::media_router_test {

// Adds one new handler of the test page to |handlers|.
void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers);

}  // namespace client::media_router_test

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_MEDIA_ROUTER_TEST_H_
