#ifndef PENNYLOOM_COMMON_SCHEME_TEST_COMMON_H_
#define PENNYLOOM_COMMON_SCHEME_TEST_COMMON_H_

#include "include/cef_scheme.h"

namespace client::scheme_test {

// Declares the custom schemes: "client" (the test scheme), "pennyloom" (the
// product's own pages) and "pennyloom-colossix" (kept for compatibility).
void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar);

}  // namespace client::scheme_test

#endif  // PENNYLOOM_COMMON_SCHEME_TEST_COMMON_H_
