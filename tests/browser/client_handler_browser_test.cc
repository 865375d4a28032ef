// Client handlers on real browsers: queries of a page reach the registry's
// handlers through the handler's router, and tracked browsers keep the
// application alive while untracked ones do not.

#include <string>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_browser.h"
#include "include/cef_display_handler.h"
#include "include/cef_string_visitor.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "pennyloom/browser/window/root_window_manager.h"

namespace {

// A page that asks the prompt handler and shows the answer in its title.
const char kQueryPage[] =
    "data:text/html,<html><head><title>start</title><script>"
    "window.cefQuery({request: 'Prompt.FPS:30',"
    " onSuccess: function(r) { document.title = 'answered:' + r; },"
    " onFailure: function(c, m) { document.title = 'failed:' + c; }});"
    "</script></head><body></body></html>";

// Exposes page state to the tests through the title: scripts write document.title, and the tests
// poll last_title while running UI tasks. One client may serve several browsers, so both fields
// are shared by all of them.
class TitleClient : public client::DefaultClientHandler,
                    public CefDisplayHandler {
 public:
  explicit TitleClient(bool tracked) { set_track_as_other_browser(tracked); }

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override {
    last_title = title.ToString();
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    // The base class does its closing work first, so a test that sees the count rise knows that
    // work has been done.
    DefaultClientHandler::OnBeforeClose(browser);
    ++closed;
  }
  // The address of the static is the key, not its value; having its own one keeps this class from
  // being taken for its base in an exact-class look-up.
  const void* GetTypeKey() const override { return &kTypeKey; }

  std::string last_title;
  int closed = 0;

 private:
  static constexpr int kTypeKey = 0;
  IMPLEMENT_REFCOUNTING(TitleClient);
};

class ClientHandlerBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    // Runs what earlier tests left posted, so that a late quit of theirs falls into the baseline
    // and not into this test's count.
    browser_test::RunPendingUITasks();
    quits_at_start_ = browser_test::GetTestMessageLoop()->quit_requests;
  }

  CefRefPtr<CefBrowser> Open(CefRefPtr<TitleClient> client,
                             const std::string& url) {
    CefWindowInfo window_info;
    CefBrowserSettings settings;
    return CefBrowserHost::CreateBrowserSync(window_info, client, url, settings,
                                             nullptr, nullptr);
  }

  int Quits() {
    // A quit may still be waiting as a posted task, so the queue is run before the counter is
    // compared with the baseline.
    browser_test::RunPendingUITasks();
    return browser_test::GetTestMessageLoop()->quit_requests - quits_at_start_;
  }

  int quits_at_start_ = 0;
};

TEST_F(ClientHandlerBrowserTest, PageQueriesReachTheRegistryHandlers) {
  CefRefPtr<TitleClient> client = new TitleClient(/*tracked=*/false);
  CefRefPtr<CefBrowser> first = Open(client, kQueryPage);
  ASSERT_TRUE(first);
  // The title is "start" until the script's query is answered, so the wait is for the prefix. On a
  // failed query the title holds "failed:" and the code, which the assertion prints.
  ASSERT_TRUE(browser_test::RunUntil([&] {
    return client->last_title.rfind("answered:", 0) == 0;
  })) << client->last_title;

  // A second browser on the same handler shares its router, which keeps
  // working after the first closes.
  CefRefPtr<CefBrowser> second = Open(client, "about:blank");
  ASSERT_TRUE(second);
  first->GetHost()->CloseBrowser(true);
  // Waits until the first browser has really gone; otherwise the next query might run while both
  // are still open.
  ASSERT_TRUE(browser_test::RunUntil([&] { return client->closed == 1; }));
  // Without this the old "answered:" title would satisfy the next wait before the second page had
  // asked anything.
  client->last_title.clear();
  second->GetMainFrame()->LoadURL(kQueryPage);
  ASSERT_TRUE(browser_test::RunUntil([&] {
    return client->last_title.rfind("answered:", 0) == 0;
  })) << client->last_title;

  second->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(browser_test::RunUntil([&] { return client->closed == 2; }));
  // Untracked browsers never end the application.
  EXPECT_EQ(0, Quits());
}

TEST_F(ClientHandlerBrowserTest, LastTrackedBrowserEndsTheApplication) {
  CefRefPtr<TitleClient> client = new TitleClient(/*tracked=*/true);
  CefRefPtr<CefBrowser> browser = Open(client, "about:blank");
  ASSERT_TRUE(browser);
  // An open tracked browser causes no quit, so the one counted below comes from its closing.
  EXPECT_EQ(0, Quits());
  browser->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(browser_test::RunUntil([&] { return client->closed == 1; }));
  EXPECT_EQ(1, Quits());
}

// Receives the text of a frame, which GetText delivers later through Visit. The done flag is
// needed because an empty text is a valid result too.
class TextCatcher : public CefStringVisitor {
 public:
  void Visit(const CefString& string) override {
    text = string.ToString();
    done = true;
  }
  std::string text;
  bool done = false;
  IMPLEMENT_REFCOUNTING(TextCatcher);
};

// Tests > Get Source and Get Text show the page's non-ASCII text as it is.
TEST_F(ClientHandlerBrowserTest, SourceAndTextPagesKeepNonAsciiText) {
  const int kGetSource = 32700;
  const int kGetText = 32701;
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
  // "\xAC39" would be read as a single escape.
  const std::string kPrice =
      "\xE2\x82\xAC"
      "39.90";  // the euro sign
  for (const int command : {kGetSource, kGetText}) {
    SCOPED_TRACE(command);
    CefRefPtr<TitleClient> client = new TitleClient(/*tracked=*/false);
    // %E2%82%AC in the address is the same three UTF-8 bytes as in kPrice. A new client for each
    // command starts with closed at 0 and an empty title.
    CefRefPtr<CefBrowser> browser = Open(
        client,
        "data:text/html;charset=utf-8,<title>Price</title><p>%E2%82%AC39.90");
    ASSERT_TRUE(browser);
    // The command works on the page as loaded, so the title has to arrive first.
    ASSERT_TRUE(
        browser_test::RunUntil([&] { return client->last_title == "Price"; }));
    client::test_runner::RunTest(browser, command);
    // The result replaces the page in the same browser. Checking IsLoading alone could succeed on
    // the old page before the navigation starts, hence the test of the address as well.
    ASSERT_TRUE(browser_test::RunUntil([&] {
      const std::string url = browser->GetMainFrame()->GetURL();
      return url.find("get_") != std::string::npos && !browser->IsLoading();
    }));
    CefRefPtr<TextCatcher> catcher = new TextCatcher();
    browser->GetMainFrame()->GetText(catcher);
    ASSERT_TRUE(browser_test::RunUntil([&] { return catcher->done; }));
    // Looks for the price within the text, since the result page may show more around it, such as
    // the markup in the source case.
    EXPECT_NE(std::string::npos, catcher->text.find(kPrice)) << catcher->text;
    browser->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(browser_test::RunUntil([&] { return client->closed == 1; }));
  }
}

}  // namespace
