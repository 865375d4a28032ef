#ifndef PENNYLOOM_BROWSER_TEST_PAGES_RESPONSE_FILTER_TEST_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_RESPONSE_FILTER_TEST_H_

#include "include/cef_browser.h"
#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/cef_response_filter.h"

namespace client::response_filter_test {

// The filter for a response: find-and-replace for the response filter test
// page, pass-through for URLs that begin with the "filter-url" switch's
// value, else none. IO thread.
CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefResponse> response);

}  // namespace client::response_filter_test

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_RESPONSE_FILTER_TEST_H_
