// Helpers of the client tests: waiting on the engine's loop and opening
// browsers on real pages.

#ifndef PENNYLOOM_TESTS_CLIENT_CLIENT_TEST_UTIL_H_
#define PENNYLOOM_TESTS_CLIENT_CLIENT_TEST_UTIL_H_

#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "support/engine_loop.h"
#include "support/file_util.h"

namespace client_test {

void SetScratchFolder(const std::string& folder);
// The test binary's working folder (a temporary one), with a trailing "/".
std::string ScratchFolder();

using test_support::RunLoopUntil;

// Creates a browser for |client| on |url| (Chrome style) and waits until its
// main frame finished loading something.
CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<CefClient> client,
                                  const std::string& url);
void CloseBrowser(CefRefPtr<CefBrowser> browser);

// Loads |url| and waits until the main frame shows it and stopped loading.
bool LoadAndWait(CefRefPtr<CefBrowser> browser, const std::string& url);
bool WaitForUrl(CefRefPtr<CefBrowser> browser, const std::string& url);

// The main frame's text (innerText of the body).
std::string PageText(CefRefPtr<CefBrowser> browser);

using test_support::ReadFile;

}  // namespace client_test

#endif  // PENNYLOOM_TESTS_CLIENT_CLIENT_TEST_UTIL_H_
