// The product's registrations with the engine, in one place: the scheme
// handler factories registered once at start-up, and what every client
// handler's message router and resource manager are filled with.

#ifndef PENNYLOOM_BROWSER_APP_PRODUCT_STARTUP_H_
#define PENNYLOOM_BROWSER_APP_PRODUCT_STARTUP_H_

#include "include/wrapper/cef_resource_manager.h"
#include "pennyloom/browser/test_pages/test_runner.h"

namespace client::product_startup {

// Registers the process-wide scheme handler factories: the test scheme's,
// then the "pennyloom" scheme's. Once, right after the engine has started.
void RegisterSchemeHandlers();

// Fills one message router's handler set: the prompt handler and the test
// pages' handlers, then the page bridge's handler last. UI thread.
void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers);

// Fills a client handler's new resource manager (the test origin's
// providers; the work is done on the IO thread).
void SetupResourceManager(scoped_refptr<CefResourceManager> resource_manager,
                          test_runner::StringResourceMap* string_resource_map);

}  // namespace client::product_startup

#endif  // PENNYLOOM_BROWSER_APP_PRODUCT_STARTUP_H_
