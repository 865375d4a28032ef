// The main of a test binary whose tests run inside one engine.
#ifndef PENNYLOOM_TESTS_SUPPORT_ENGINE_MAIN_H_
#define PENNYLOOM_TESTS_SUPPORT_ENGINE_MAIN_H_

#include <functional>

#include "include/cef_app.h"

namespace test_support {

// Starts the engine with |app|, without GPU and with its cache in a scratch
// folder removed at the end, runs |after_start| (when given) and then every
// test. The tests' exit code, or 2 when the engine did not start.
int RunAllTestsInEngine(int argc,
                        char** argv,
                        CefRefPtr<CefApp> app,
                        const std::function<void()>& after_start = nullptr);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_ENGINE_MAIN_H_
