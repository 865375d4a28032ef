/*
 * Exercises the bridge Handler in two ways: behind the router of a live browser, or called
 * directly with the browser and main frame of an open page. On the first path, a query the bridge
 * does not take goes on to the recorder, which keeps the text after "report:". On the second, a
 * callback copies the reply into an Answer. Pages come from one store shared by three registered
 * origins, so registration has to precede the opening of a page.
 */
#include "bridge_test_util.h"

#include <gtest/gtest.h>

#include "include/cef_scheme.h"
#include "support/memory_page_server.h"

namespace bridge_test {

namespace {

class RecordingCallback : public CefMessageRouterBrowserSide::Callback {
 public:
  explicit RecordingCallback(Answer* answer) : answer_(answer) {}
  void Success(const CefString& response) override {
    answer_->success = true;
    answer_->text = response.ToString();
  }
  void Success(const void* data, size_t size) override {
    answer_->success = true;
    answer_->text.assign(static_cast<const char*>(data), size);
  }
  // Leaves success at its default of false, so a failure differs from a refusal only by
  // Answer::taken.
  void Failure(int error_code, const CefString& error_message) override {
    answer_->code = error_code;
    answer_->text = error_message.ToString();
  }

 private:
  Answer* answer_;
  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

class AskerClient : public test_support::PageClient {
  IMPLEMENT_REFCOUNTING(AskerClient);
};

}  // namespace

void RegisterTestPages() {
  CefRegisterSchemeHandlerFactory("pennyloom", "bridge-test",
                                  test_support::Pages().get());
  CefRegisterSchemeHandlerFactory("client", "web.bridge-test",
                                  test_support::Pages().get());
  CefRegisterSchemeHandlerFactory("client", "other.bridge-test",
                                  test_support::Pages().get());
}

class BridgeClient::Recorder : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    if (!text.starts_with("report:")) {
      // Returning false lets the router offer the query to its other handlers.
      return false;
    }
    // 7 is the length of "report:", so "report:done" is kept as "done".
    reports.push_back(text.substr(7));
    callback->Success("");
    return true;
  }
  std::vector<std::string> reports;
};

BridgeClient::BridgeClient()
    : bridge_(std::make_unique<client::pennyloom_http::Handler>()),
      recorder_(std::make_unique<Recorder>()) {
  // With false as second argument a handler joins the end of the list, so the bridge is asked
  // before the recorder.
  router()->AddHandler(bridge_.get(), false);
  router()->AddHandler(recorder_.get(), false);
}

BridgeClient::~BridgeClient() {
  // The router holds plain pointers, so both handlers leave it before the unique_ptr members
  // destroy them.
  router()->RemoveHandler(bridge_.get());
  router()->RemoveHandler(recorder_.get());
}

const std::vector<std::string>& BridgeClient::reports() const {
  return recorder_->reports;
}

BridgeAsker::BridgeAsker()
    : page_(new AskerClient()),
      bridge_(std::make_unique<client::pennyloom_http::Handler>()) {
  RegisterTestPages();
  test_support::Pages()->Put("bridge-test/blank.html", "<p>bridge</p>");
  EXPECT_TRUE(
      page_->OpenAndWaitForLoadEnd("pennyloom://bridge-test/blank.html"));
}

BridgeAsker::~BridgeAsker() {
  page_->CloseAndWait();
}

Answer BridgeAsker::Ask(const std::string& request) {
  Answer answer;
  // The callback points at this local, so a request put here has to be answered before OnQuery
  // returns.
  answer.taken =
      bridge_->OnQuery(page_->browser(), page_->browser()->GetMainFrame(), 1,
                       request, false, new RecordingCallback(&answer));
  return answer;
}

}  // namespace bridge_test
