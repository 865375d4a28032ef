/*
 * Sends each query from the /binary_transfer page straight back as its answer, in the form it came
 * in: strings through one OnQuery overload, binary buffers through the other. Queries from other
 * addresses are declined with false, which leaves them to the router's other handlers.
 */
#include "pennyloom/browser/test_pages/binary_transfer_test.h"

#include "include/wrapper/cef_helpers.h"

namespace client::binary_transfer_test {

namespace {

const char kTestUrlPath[] = "/binary_transfer";

// Echoes every request of its page.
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
    callback->Success(request);
    return true;
  }

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               CefRefPtr<const CefBinaryBuffer> request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    // Pointer and size are passed together, so zero bytes inside the data are echoed too and do
    // not end it early.
    callback->Success(request->GetData(), request->GetSize());
    return true;
  }
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::binary_transfer_test
