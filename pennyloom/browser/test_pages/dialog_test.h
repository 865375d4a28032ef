#ifndef PENNYLOOM_BROWSER_TEST_PAGES_DIALOG_TEST_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_DIALOG_TEST_H_

#include "pennyloom/browser/test_pages/test_runner.h"

namespace client::dialog_test {

// Adds one new handler of the test page to |handlers|.
void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers);

}  // namespace client::dialog_test

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_DIALOG_TEST_H_
