#ifndef PENNYLOOM_BROWSER_TEST_PAGES_SCHEME_TEST_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_SCHEME_TEST_H_

namespace client::scheme_test {

// Registers the handler factory of the "client" test scheme for the domain
// "tests", on the global level.
void RegisterSchemeHandlers();

}  // namespace client::scheme_test

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_SCHEME_TEST_H_
