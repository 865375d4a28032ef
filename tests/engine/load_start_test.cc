// A load start for every new document of the main frame, also one that
// begins while the last one still loads, and none for a document that
// changes its own address: the client tells the two apart by it.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>

#include "browser/browser_impl.h"
#include "browser/page_scripts_check.h"
#include "engine_test_util.h"
#include "include/wrapper/cef_helpers.h"
#include "support/local_http_server.h"
#include "support/thread_http_server.h"

namespace engine_test {
namespace {

// Records the main frame's load starts and address changes, in order.
class LoadStartClient : public TestClient {
 public:
  void OnLoadStart(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   TransitionType transition_type) override {
    CEF_REQUIRE_UI_THREAD();
    if (frame->IsMain()) {
      seen_.push_back("start " + Path(frame->GetURL()));
    }
  }
  void OnAddressChange(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override {
    CEF_REQUIRE_UI_THREAD();
    if (frame->IsMain()) {
      seen_.push_back("address " + Path(url));
    }
  }

  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        cef_log_severity_t level,
                        const CefString& message,
                        const CefString& source,
                        int line) override {
    CEF_REQUIRE_UI_THREAD();
    const std::string text = message.ToString();
    if (text.starts_with("Throttling navigation")) {
      seen_.push_back("refused " + text);
    }
    return false;
  }

  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool is_loading,
                            bool can_go_back,
                            bool can_go_forward) override {
    CEF_REQUIRE_UI_THREAD();
    told_loading_ = is_loading;
    told_back_ = can_go_back;
  }

  // What came since the last call.
  std::vector<std::string> Take() { return std::exchange(seen_, {}); }
  bool Saw(const std::string& event) const {
    return std::find(seen_.begin(), seen_.end(), event) != seen_.end();
  }

  void set_origin(const std::string& origin) { origin_ = origin; }
  // What the last loading state said.
  bool told_loading() const { return told_loading_; }
  bool told_back() const { return told_back_; }

 private:
  std::string Path(const CefString& url) const {
    const std::string text = url.ToString();
    return text.starts_with(origin_) ? text.substr(origin_.size()) : text;
  }

  std::string origin_;
  std::vector<std::string> seen_;
  bool told_loading_ = false;
  bool told_back_ = false;
  IMPLEMENT_REFCOUNTING(LoadStartClient);
};

class LoadStartTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.PutUnfinished("/slow", "<title>slow</title><p>still loading");
    server_.PutUnfinished("/slow-then-next",
                          "<title>slow</title><script>setTimeout(function() {"
                          "location.href = '/next'; }, 100);</script>");
    server_.Put("/next", "<title>next</title>");
    server_.Put("/page", "<title>page</title>");
    client_->set_origin(server_.Url(""));
  }
  void TearDown() override {
    if (client_->browser() && !client_->closed()) {
      client_->CloseAndWait();
    }
  }

  // Opens |path| and waits until its address is reported.
  void Open(const std::string& path) {
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(
        CefWindowInfo(), client_.get(), server_.Url(path), CefBrowserSettings(),
        nullptr, nullptr));
    ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address " + path); }));
  }

  test_support::LocalHttpServer server_;
  CefRefPtr<LoadStartClient> client_ = new LoadStartClient();
};

// Another address of the same site opened while the page still loads, by
// the user or by the page's own script, is a new document.
TEST_F(LoadStartTest, ANewDocumentWhileThePageLoadsStartsALoad) {
  Open("/slow");
  client_->browser()->GetMainFrame()->LoadURL(server_.Url("/next"));
  ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /next"); }));
  EXPECT_EQ((std::vector<std::string>{"start /slow", "address /slow",
                                      "start /next", "address /next"}),
            client_->Take());
  client_->CloseAndWait();

  // The page goes on by itself while the rest of it never comes.
  client_ = new LoadStartClient();
  client_->set_origin(server_.Url(""));
  Open("/slow-then-next");
  ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /next"); }));
  EXPECT_EQ((std::vector<std::string>{"start /slow-then-next",
                                      "address /slow-then-next", "start /next",
                                      "address /next"}),
            client_->Take());
}

// A load asked while the browser's first one has not yet started, or while
// that one's document is still being looked at, is the one that stays: in
// CEF the later load wins. A tab closed at once is given the start page
// this way, and a tab the user types into before its first page shows.
TEST_F(LoadStartTest, TheLaterLoadWinsFromTheBrowsersFirstMoment) {
  struct Moment {
    const char* name;
    std::string first;  // the browser's first address
    std::function<bool()> reached;
  };
  // A blank document comes without the page's scripts at first, and is
  // loaded again to get them.
  const std::string blank = "about:blank#first";
  const Moment moments[] = {
      {"as the browser is made", server_.Url("/page"), [] { return true; }},
      {"as the first load starts", server_.Url("/page"),
       [&] { return client_->Saw("start /page"); }},
      {"as the first page's address shows", server_.Url("/page"),
       [&] { return client_->Saw("address /page"); }},
      {"as a blank first page is made", blank, [] { return true; }},
      {"as a blank first page starts", blank,
       [&] { return client_->Saw("start " + blank); }},
      {"as a blank first page shows", blank,
       [&] { return client_->Saw("address " + blank); }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    client_ = new LoadStartClient();
    client_->set_origin(server_.Url(""));
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(
        CefWindowInfo(), client_.get(), moment.first, CefBrowserSettings(),
        nullptr, nullptr));
    ASSERT_TRUE(RunLoopUntil([&] { return client_->browser().get(); }));
    ASSERT_TRUE(RunLoopUntil(moment.reached));
    client_->browser()->GetMainFrame()->LoadURL(server_.Url("/next"));
    ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /next"); }));
    // Nothing brings the first page back afterwards.
    RunLoopUntil([] { return false; }, 1500);
    EXPECT_EQ(server_.Url("/next"),
              client_->browser()->GetMainFrame()->GetURL().ToString());
    EXPECT_EQ("next", client_->last_title());
    client_->CloseAndWait();
  }
}

// Records the main frame's load starts, ends and errors by path, in order.
class LoadOrderClient : public TestClient {
 public:
  explicit LoadOrderClient(std::string origin) : origin_(std::move(origin)) {}

  void OnLoadStart(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   TransitionType transition_type) override {
    CEF_REQUIRE_UI_THREAD();
    if (frame->IsMain()) {
      seen_.push_back("start " + Path(frame->GetURL()));
    }
  }
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int http_status_code) override {
    TestClient::OnLoadEnd(browser, frame, http_status_code);
    if (frame->IsMain()) {
      seen_.push_back("end " + Path(frame->GetURL()));
    }
  }
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode error_code,
                   const CefString& error_text,
                   const CefString& failed_url) override {
    TestClient::OnLoadError(browser, frame, error_code, error_text, failed_url);
    if (frame->IsMain()) {
      seen_.push_back("error " + Path(failed_url));
    }
  }

  const std::vector<std::string>& seen() const { return seen_; }
  bool Saw(const std::string& event) const {
    return std::find(seen_.begin(), seen_.end(), event) != seen_.end();
  }

 private:
  std::string Path(const CefString& url) const {
    const std::string text = url.ToString();
    return text.starts_with(origin_) ? text.substr(origin_.size()) : text;
  }

  const std::string origin_;
  std::vector<std::string> seen_;
  IMPLEMENT_REFCOUNTING(LoadOrderClient);
};

// A load asked while the browser's first one has started and not ended
// waits for that end: the first page comes, then the later one. The server
// holds the first page's answer until the later load was asked, so that a
// later load given to the web engine then would cancel the first.
TEST(FirstLoadHoldTest, ALoadAskedDuringTheFirstWaitsForIt) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/first", "<title>first</title>");
  server.Put("/next", "<title>next</title>");
  server.Hold("/first");
  CefRefPtr<LoadOrderClient> client = new LoadOrderClient(server.Url(""));
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(
      CefWindowInfo(), client.get(), server.Url("/first"), CefBrowserSettings(),
      nullptr, nullptr));
  ASSERT_TRUE(RunLoopUntil(
      [&] { return client->browser() && server.Count("GET", "/first") == 1; }));

  client->browser()->GetMainFrame()->LoadURL(server.Url("/next"));
  server.Release("/first");

  ASSERT_TRUE(RunLoopUntil([&] { return client->Saw("end /next"); }))
      << ::testing::PrintToString(client->seen());
  // The first page's document came: the later load did not cancel it. (Its
  // end comes first too, unless it takes longer than the hold's bound.)
  EXPECT_EQ("start /first", client->seen().front())
      << ::testing::PrintToString(client->seen());
  EXPECT_EQ("end /next", client->seen().back());
  EXPECT_EQ("next", client->last_title());
  client->CloseAndWait();
}

// A document that came without the page's scripts is loaded again, but
// not over a navigation the browser gave the page after its load started:
// that navigation stays. The page's scripts are taken from it for its next
// document only, and the browser gives the next address as that document's
// load succeeds, while its scripts are being looked for; the document's
// handler of leaving makes the navigation wait for the renderer, which
// answers the look first.
TEST(PageScriptsRepairTest, TheRepairReloadLeavesALaterNavigationBe) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/start", "<title>start</title>");
  server.Put("/bare",
             "<title>bare</title><script>"
             "addEventListener('beforeunload', function() {});</script>");
  server.Put("/next", "<title>next</title>");
  CefRefPtr<LoadOrderClient> client = new LoadOrderClient(server.Url(""));
  CefRefPtr<CefBrowser> browser = OpenBrowser(client, server.Url("/start"));
  ASSERT_TRUE(browser);
  QWebEnginePage* page =
      static_cast<cefqt::BrowserImpl*>(browser.get())->page();
  for (const QWebEngineScript& script :
       page->scripts().find(QStringLiteral("cefqt-page-scripts-mark"))) {
    page->scripts().remove(script);
  }
  bool next_given = false;
  QObject::connect(
      page, &QWebEnginePage::loadingChanged, page,
      [&](const QWebEngineLoadingInfo& info) {
        if (next_given ||
            info.status() != QWebEngineLoadingInfo::LoadSucceededStatus ||
            !info.url().path().endsWith(QLatin1String("/bare"))) {
          return;
        }
        next_given = true;
        cefqt::InstallPageScriptsMark(page);
        browser->GetMainFrame()->LoadURL(server.Url("/next"));
      });

  browser->GetMainFrame()->LoadURL(server.Url("/bare"));

  // The document's load ends once its scripts were looked for, reloaded
  // or not.
  ASSERT_TRUE(RunLoopUntil([&] { return client->Saw("end /bare"); }))
      << ::testing::PrintToString(client->seen());
  ASSERT_EQ(1, server.Count("GET", "/bare"))
      << "the document was loaded again over the browser's navigation";
  ASSERT_TRUE(RunLoopUntil([&] { return client->Saw("end /next"); }))
      << ::testing::PrintToString(client->seen());
  QObject::disconnect(page, &QWebEnginePage::loadingChanged, page, nullptr);
  EXPECT_EQ(server.Url("/next"), browser->GetMainFrame()->GetURL().ToString());
  EXPECT_EQ("next", client->last_title());
  client->CloseAndWait();
}

// Once the next page's document has come, going back is possible while it
// still loads (the back button, Alt+Left), and it goes back.
TEST_F(LoadStartTest, BackIsPossibleWhileTheNextPageLoads) {
  Open("/page");
  ASSERT_TRUE(RunLoopUntil([&] { return client_->last_title() == "page"; }));
  EXPECT_FALSE(client_->told_back());
  client_->browser()->GetMainFrame()->LoadURL(server_.Url("/slow"));
  ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /slow"); }));
  ASSERT_TRUE(RunLoopUntil([&] { return client_->told_back(); }));
  EXPECT_TRUE(client_->told_loading());
  EXPECT_TRUE(client_->browser()->IsLoading());
  EXPECT_TRUE(client_->browser()->CanGoBack());
  client_->Take();
  client_->browser()->GoBack();
  ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /page"); }));
}

// history.pushState, replaceState and fragments change the address only;
// a reload is a new document at the same address.
TEST_F(LoadStartTest, SameDocumentNavigationsChangeTheAddressOnly) {
  Open("/page");
  ASSERT_TRUE(RunLoopUntil([&] { return client_->last_title() == "page"; }));
  client_->Take();
  client_->RunScript(
      "history.pushState({}, '', '/page?a');"
      "history.replaceState({}, '', '/page?b');"
      "location.hash = 'c';");
  ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /page?b#c"); }));
  EXPECT_EQ((std::vector<std::string>{"address /page?a", "address /page?b",
                                      "address /page?b#c"}),
            client_->Take());
  client_->browser()->GetMainFrame()->LoadURL(server_.Url("/page?b#d"));
  ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /page?b#d"); }));
  client_->browser()->GoBack();
  ASSERT_TRUE(RunLoopUntil([&] { return client_->Saw("address /page?b#c"); }));
  EXPECT_EQ(
      (std::vector<std::string>{"address /page?b#d", "address /page?b#c"}),
      client_->Take());

  const int loads = client_->main_frame_load_ends();
  client_->browser()->Reload();
  ASSERT_TRUE(
      RunLoopUntil([&] { return client_->main_frame_load_ends() > loads; }));
  EXPECT_EQ(std::vector<std::string>{"start /page?b#c"}, client_->Take());
}

// A page can't keep the browser busy with its own address: a document's
// first 200 history changes in ten seconds go through, the 201st is refused
// and the page's console says why.
TEST_F(LoadStartTest, TheTwoHundredAndFirstHistoryChangeIsRefused) {
  Open("/page");
  ASSERT_TRUE(RunLoopUntil([&] { return client_->last_title() == "page"; }));
  client_->Take();
  client_->RunScript(
      "for (var i = 1; i <= 201; i++) {"
      "  history.pushState({}, '', '/page?step=' + i);"
      "}"
      "document.title = 'at ' + location.search;");
  ASSERT_TRUE(
      RunLoopUntil([&] { return client_->last_title() == "at ?step=200"; }));
  // The address changes and the console message come apart, in either
  // order.
  std::vector<std::string> addresses, refusals;
  ASSERT_TRUE(RunLoopUntil([&] {
    for (std::string& event : client_->Take()) {
      (event.starts_with("refused ") ? refusals : addresses)
          .push_back(std::move(event));
    }
    return addresses.size() >= 200 && !refusals.empty();
  })) << addresses.size()
      << " addresses, " << refusals.size() << " refusals";
  std::vector<std::string> expected;
  for (int step = 1; step <= 200; ++step) {
    expected.push_back("address /page?step=" + std::to_string(step));
  }
  EXPECT_EQ(expected, addresses);
  ASSERT_EQ(1u, refusals.size());
  EXPECT_NE(std::string::npos,
            refusals[0].find("prevent the browser from hanging"))
      << refusals[0];
}

}  // namespace
}  // namespace engine_test
