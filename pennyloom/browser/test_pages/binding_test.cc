/*
 * Answers a query of the /binding page with its text reversed, so "abc" comes back as "cba". A
 * query from another page, or one that MessageArgument does not match to the message name, is
 * declined with false and left for other handlers.
 */
#include "pennyloom/browser/test_pages/binding_test.h"

#include <algorithm>
#include <optional>
#include <string>

#include "include/wrapper/cef_helpers.h"

namespace client::binding_test {

namespace {

const char kTestUrlPath[] = "/binding";
const char kTestMessageName[] = "BindingTest";

// Answers "BindingTest" + separator + text with the text reversed.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    std::optional<std::string> text =
        test_runner::MessageArgument(request, kTestMessageName);
    if (!text) {
      return false;
    }
    // Reverses in place in the local copy; the request itself is const and stays as it was.
    std::reverse(text->begin(), text->end());
    callback->Success(*text);
    return true;
  }
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::binding_test
