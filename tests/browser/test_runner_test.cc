// The handler registry: test URLs, and the prompt handler's answers on a
// real browser, with scale factors applied only where they are sound.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_browser.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "pennyloom/browser/window/root_window_manager.h"

namespace {

namespace test_runner = client::test_runner;

// One row of the IsTestURL table: whether url counts as the test page at path. A query or a
// sub-path after path still matches, while a longer name such as /bindings doesn't.
struct TestUrlCase {
  const char* url;
  const char* path;
  bool expected;
};

class IsTestUrlTest : public testing::TestWithParam<TestUrlCase> {};

TEST_P(IsTestUrlTest, OnlyTheProductsTestOrigins) {
  // TestUrlCase has no printer, so gtest would show a failing row as raw bytes. The streamed URL
  // and path identify it.
  EXPECT_EQ(GetParam().expected,
            test_runner::IsTestURL(GetParam().url, GetParam().path))
      << GetParam().url << " " << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Urls,
    IsTestUrlTest,
    testing::Values(
        TestUrlCase{"https://tests/binding", "/binding", true},
        TestUrlCase{"https://tests/binding.html?x=1", "/binding", true},
        TestUrlCase{"https://tests/binding/sub", "/binding", true},
        // Exactly the in-process origin: not the test scheme, not a port.
        TestUrlCase{"client://tests/binding", "/binding", false},
        TestUrlCase{"https://tests:8443/binding", "/binding", false},
        // Paths match on a segment boundary only.
        TestUrlCase{"https://tests/bindings", "/binding", false},
        // Other schemes and hosts are not where the product serves them.
        TestUrlCase{"http://tests/binding", "/binding", false},
        TestUrlCase{"https://tests.example.com/binding", "/binding", false},
        TestUrlCase{"https://testsuite/binding", "/binding", false},
        TestUrlCase{"http://localhost:8080/binding.html", "/binding", false},
        TestUrlCase{"https://evil.test/tests/binding", "/binding", false},
        TestUrlCase{"not a url", "/binding", false}));

// Three bytes of 0x3E regroup into the six-bit values 15, 35, 56 and 62, which base64 writes as P,
// j, 4 and +. The input thus ends in the one character that needs escaping.
TEST(TestRunnerTest, TestUrlsAndDataUris) {
  EXPECT_EQ("https://tests/", test_runner::GetTestURL(""));
  EXPECT_EQ("https://tests/request", test_runner::GetTestURL("request"));
  EXPECT_EQ("ERR_NAME_NOT_RESOLVED",
            test_runner::GetErrorString(ERR_NAME_NOT_RESOLVED));
  // A code without a name comes back as its decimal number.
  EXPECT_EQ("-999",
            test_runner::GetErrorString(static_cast<cef_errorcode_t>(-999)));
  // ">>>" encodes to "Pj4+": the "+" is escaped.
  EXPECT_EQ("data:text/plain;base64,Pj4%2B",
            test_runner::GetDataURI(">>>", "text/plain"));
}

// Records the answer of a query.
class RecordingCallback : public CefMessageRouterBrowserSide::Callback {
 public:
  // Both Success overloads append to the same list, so the tests count answers whichever form a
  // handler uses.
  void Success(const CefString& response) override {
    successes.push_back(response.ToString());
  }
  // The explicit size keeps zero bytes in the data, which a plain C string would cut off.
  void Success(const void* data, size_t size) override {
    successes.emplace_back(static_cast<const char*>(data), size);
  }
  void Failure(int error_code, const CefString& error_message) override {
    failures.push_back(error_code);
  }
  std::vector<std::string> successes;
  std::vector<int> failures;

 private:
  // The object deletes itself when its last reference goes, so tests hold it in a CefRefPtr and
  // hand Query() only a raw pointer.
  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

// A browser of the test's own that does not keep the application alive.
class UntrackedClient : public client::DefaultClientHandler {
 public:
  UntrackedClient() { set_track_as_other_browser(false); }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    DefaultClientHandler::OnBeforeClose(browser);
    // Set after the base class has done its own work, so the wait in TearDown() can't end before
    // that.
    closed = true;
  }
  // The key is the address of kTypeKey, not its value, which makes it distinct from the key of
  // every other class.
  const void* GetTypeKey() const override { return &kTypeKey; }
  bool closed = false;

 private:
  static constexpr int kTypeKey = 0;
  IMPLEMENT_REFCOUNTING(UntrackedClient);
};

class PromptHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Fills handlers_ with raw pointers that the fixture owns. gtest calls TearDown() even when
    // the assertion below fails, so they are deleted in that case too, and browser_ may be null
    // there.
    test_runner::CreateMessageHandlers(handlers_);
    client_ = new UntrackedClient();
    CefWindowInfo window_info;
    CefBrowserSettings settings;
    browser_ = CefBrowserHost::CreateBrowserSync(
        window_info, client_, "about:blank", settings, nullptr, nullptr);
    ASSERT_TRUE(browser_);
  }

  void TearDown() override {
    for (auto* handler : handlers_) {
      delete handler;
    }
    if (browser_) {
      // Closing finishes later, through the message loop. The wait keeps the test from ending
      // before OnBeforeClose has arrived.
      browser_->GetHost()->CloseBrowser(true);
      EXPECT_TRUE(browser_test::RunUntil([this] { return client_->closed; }));
    }
    client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(true);
    browser_test::RunPendingUITasks();
  }

  // Offers |request| to the handlers as the router does; true when one took
  // it.
  bool Query(const std::string& request, RecordingCallback* callback) {
    // The first handler to return true ends the search, so a query gets at most one taker. The
    // query id is fixed at 1 and the query is not persistent.
    for (auto* handler : handlers_) {
      if (handler->OnQuery(browser_, browser_->GetMainFrame(), 1, request,
                           false, callback)) {
        return true;
      }
    }
    return false;
  }

  // A root window of the test's own hosting the browser.
  scoped_refptr<browser_test::FakeRootWindow> HostBrowser() {
    // A test must have its FakeRootWindowFactory in place before it calls this, because the
    // static_cast below is unchecked and relies on the manager creating fakes.
    auto window =
        client::MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
            std::make_unique<client::RootWindowConfig>());
    auto* fake = static_cast<browser_test::FakeRootWindow*>(window.get());
    // This link ties browser_ to a window. The last test leaves it out, and the scale factor then
    // reaches no window.
    fake->browser = browser_;
    return fake;
  }

  test_runner::MessageHandlerSet handlers_;
  CefRefPtr<UntrackedClient> client_;
  CefRefPtr<CefBrowser> browser_;
};

// The colon decides: "Prompt.FPS" is refused, while "Prompt.FPS:abc" is taken although its value
// is no number. Five queries give three empty successes, since refused ones get no answer.
TEST_F(PromptHandlerTest, OnlyPromptAnswersAreTaken) {
  CefRefPtr<RecordingCallback> callback = new RecordingCallback();
  EXPECT_FALSE(Query("Prompt.FPS", callback.get()));
  EXPECT_FALSE(Query("{\"action\":\"other\"}", callback.get()));
  EXPECT_TRUE(Query("Prompt.FPS:30", callback.get()));
  EXPECT_TRUE(Query("Prompt.FPS:abc", callback.get()));
  EXPECT_TRUE(Query("Prompt.Unknown:1", callback.get()));
  EXPECT_EQ(std::vector<std::string>({"", "", ""}), callback->successes);
  EXPECT_TRUE(callback->failures.empty());
}

TEST_F(PromptHandlerTest, ScaleFactorsOnlyInASaneRangeOnNativeWindows) {
  browser_test::FakeRootWindowFactory factory(/*views_hosted=*/false);
  auto window = HostBrowser();
  CefRefPtr<RecordingCallback> callback = new RecordingCallback();
  // Of these 13 values only 2, 0.5 and 4 reach the window, in that order. The limits 0.5 and 4 are
  // themselves allowed, 0.25 and 4.5 fall outside, 1e400 overflows a double, and "2x" fails for
  // its trailing letter. Every value is still answered with success.
  for (const char* value : {"2", "0.25", "4.5", "nan", "inf", "-inf", "1e400",
                            "abc", "2x", "", "null", "0.5", "4"}) {
    EXPECT_TRUE(Query(std::string("Prompt.DSF:") + value, callback.get()))
        << value;
  }
  // Pending UI tasks run first, so a factor applied from a posted task is counted.
  browser_test::RunPendingUITasks();
  EXPECT_EQ(std::vector<float>({2.0f, 0.5f, 4.0f}), window->scale_factors);
  EXPECT_EQ(13U, callback->successes.size());
}

TEST_F(PromptHandlerTest, ScaleFactorIsIgnoredOnViewsWindows) {
  browser_test::FakeRootWindowFactory factory(/*views_hosted=*/true);
  auto window = HostBrowser();
  CefRefPtr<RecordingCallback> callback = new RecordingCallback();
  EXPECT_TRUE(Query("Prompt.DSF:2", callback.get()));
  browser_test::RunPendingUITasks();
  // The query is taken and answered as on a native window; only its effect is missing.
  EXPECT_TRUE(window->scale_factors.empty());
  EXPECT_EQ(1U, callback->successes.size());
}

TEST_F(PromptHandlerTest, ScaleFactorForABrowserNoWindowHostsChangesNothing) {
  browser_test::FakeRootWindowFactory factory(/*views_hosted=*/false);
  // The window exists, but its browser is never set, so nothing links it to the browser that sends
  // the query.
  auto window =
      client::MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
          std::make_unique<client::RootWindowConfig>());
  CefRefPtr<RecordingCallback> callback = new RecordingCallback();
  EXPECT_TRUE(Query("Prompt.DSF:2", callback.get()));
  browser_test::RunPendingUITasks();
  EXPECT_TRUE(static_cast<browser_test::FakeRootWindow*>(window.get())
                  ->scale_factors.empty());
}

}  // namespace
