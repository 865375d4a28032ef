// The built-in test pages' handlers on their real pages: good requests,
// malformed ones, and the sender test (only the page itself, on exactly the
// in-process test origin, is answered).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_task_manager.h"
#include "shared/browser/resource_util.h"
#include "support/local_http_server.h"
#include "test_page_client.h"

namespace {

using browser_test::TestPageClient;

// What Query returns when no handler takes the request and the engine cancels it. A handler that
// refuses a request itself answers with its own code, such as "fail:1:Missing command".
const char kNotHandled[] = "fail:-1:The query has been canceled";

// request_js is script source, so a text needs its own quotes inside the C++ string. The pointer
// is only borrowed and must stay valid until ExpectAnswers returns.
struct QueryCase {
  const char* request_js;
  std::string expected;
};

// SetUp makes a client without a browser, so each test has to call Open before it loads or queries
// anything. TearDown closes only client_; a test that makes further clients closes them itself.
class TestPagesTest : public testing::Test {
 protected:
  void SetUp() override { client_ = new TestPageClient(); }
  void TearDown() override { client_->Close(); }

  void ExpectAnswers(const std::string& page,
                     const std::vector<QueryCase>& cases) {
    // Loads the page even when it is already open, which takes Load through about:blank first. The
    // cases then run in order on that one page, so a later case may depend on an earlier one.
    ASSERT_TRUE(client_->Load(page)) << page;
    for (const QueryCase& c : cases) {
      EXPECT_EQ(c.expected, client_->Query(c.request_js))
          << page << " " << c.request_js;
    }
  }

  CefRefPtr<TestPageClient> client_;
};

TEST_F(TestPagesTest, BindingAndBinaryTransferAnswerOnTheirPages) {
  ASSERT_TRUE(client_->Open("https://tests/binding"));
  // The text after the colon comes back reversed, and an absent text or colon counts as empty. The
  // name must match in case and from the first character, which the last two cases show.
  ExpectAnswers("https://tests/binding",
                {
                    {"'BindingTest:xyz'", "ok:zyx"},
                    {"'BindingTest:'", "ok:"},
                    {"'BindingTest'", "ok:"},
                    {"'bindingtest:xyz'", kNotHandled},
                    {"' BindingTest:xyz'", kNotHandled},
                });
  // The answer tells which handler replied: the binding handler would turn "BindingTest:abc" into
  // "cba", while this page's handler returns the whole request unchanged.
  ExpectAnswers("https://tests/binary_transfer",
                {
                    {"'some text'", "ok:some text"},
                    // The binding handler's sender test fails here.
                    {"'BindingTest:abc'", "ok:BindingTest:abc"},
                });
  // Another page of the origin gets neither.
  ExpectAnswers("https://tests/other_tests",
                {{"'BindingTest:xyz'", kNotHandled}});
}

TEST_F(TestPagesTest, BinaryTransferPageEchoesRealBytes) {
  // The page fills in its result later, so the script below looks every 20 ms until there is text.
  // It cuts off everything from " in " on, because that part would differ between runs.
  ASSERT_TRUE(client_->Open("https://tests/binary_transfer"));
  // The page's own button: random bytes out, the same bytes back.
  EXPECT_EQ("Echoed 100000 bytes",
            client_->RunAndWaitForTitle(
                "document.getElementById('size').value = '100000';"
                "runBinary();"
                "(function poll() { var t = document.getElementById("
                "'result').textContent; if (t) document.title = 'r|' +"
                " t.replace(/ in .*/, ''); else setTimeout(poll, 20); })();",
                "r|"));
  // A buffer holding every byte value, as a buffer; the binding handler
  // takes no binary request, not even on its own page.
  const std::string kEveryByte =
      "var all = new Uint8Array(256).map(function(v, i) { return i; });"
      "sendQuery(all.buffer).then(function(r) { document.title = 'b|' +"
      " (r instanceof ArrayBuffer) + ',' + new Uint8Array(r).every("
      "function(v, i) { return v === i; }); }, function(e) {"
      " document.title = 'b|' + e.code + ':' + e.message; });";
  // The first "true" says that the answer is an ArrayBuffer and not a text, the second that the
  // values 0 to 255 came back, each in its place.
  EXPECT_EQ("true,true", client_->RunAndWaitForTitle(kEveryByte, "b|"));
  // Besides changing the page, Load clears the stored title. Without that, "b|true,true" from the
  // run before would satisfy the second wait for "b|" at once.
  ASSERT_TRUE(client_->Load("https://tests/binding"));
  EXPECT_EQ("-1:The query has been canceled",
            client_->RunAndWaitForTitle(kEveryByte, "b|"));
}

TEST_F(TestPagesTest, HangPageReadsAndSetsItsClientsAction) {
  ASSERT_TRUE(client_->Open("https://tests/hang"));
  // The order matters: each getcommand reads what the set command before it stored, and the first
  // must come before any of them to see "default". Commands are matched by case, so SETWAIT is
  // reported as unknown.
  ExpectAnswers(
      "https://tests/hang",
      {
          {"'HangTest:getcommand'", "ok:default"},
          {"'HangTest:setwait'", "ok:"},
          {"'HangTest:getcommand'", "ok:wait"},
          {"'HangTest:setterminate'", "ok:"},
          {"'HangTest:getcommand'", "ok:terminate"},
          {"'HangTest:SETWAIT'", "fail:1:Unrecognized command: SETWAIT"},
          {"'HangTest'", "fail:1:Missing command"},
          {"'Other:getcommand'", kNotHandled},
      });
  // A second client handler keeps its own action.
  CefRefPtr<TestPageClient> other = new TestPageClient();
  ASSERT_TRUE(other->Open("https://tests/hang"));
  // The first client was last set to "terminate", so "default" here shows that the action is not
  // shared between clients.
  EXPECT_EQ("ok:default", other->Query("'HangTest:getcommand'"));
  other->Close();
}

TEST_F(TestPagesTest, UrlRequestPageFetchesThroughTheBrowser) {
  test_support::LocalHttpServer server;
  server.Put("/page", "served body");
  ASSERT_TRUE(client_->Open("https://tests/urlrequest"));
  // The string built for the first case is a temporary, but it lives until the whole ExpectAnswers
  // call ends, so its c_str() stays valid while the cases run. Names under .invalid are reserved
  // and never resolve, which makes the -105 answer repeatable.
  ExpectAnswers("https://tests/urlrequest",
                {
                    {("'URLRequestTest:" + server.Url("/page") + "'").c_str(),
                     "ok:served body"},
                    {"'URLRequestTest:http://no-such-host.invalid/'",
                     "fail:-105:ERR_NAME_NOT_RESOLVED"},
                    {"'URLRequestTest'", "ok:"},
                    {"'urlrequesttest:x'", kNotHandled},
                });
}

TEST_F(TestPagesTest, UrlRequestToTheTestOriginAndDisplacement) {
  test_support::LocalHttpServer server;
  server.Put("/page", "second");
  // The first request must still be waiting when the second arrives. If it had finished, it would
  // be answered with a body and there would be nothing to abort.
  server.Hold("/never");
  ASSERT_TRUE(client_->Open("https://tests/urlrequest"));
  const std::string page =
      client_->Query("'URLRequestTest:https://tests/binding'");
  EXPECT_NE(std::string::npos, page.find("Binding Test")) << page;
  // A second request displaces the first, which is answered aborted.
  const std::string result = client_->RunAndWaitForTitle(
      "var first = sendQuery('URLRequestTest:" + server.Url("/never") +
          "').then("
          "function(r) { return 'ok'; }, function(e) { return e.code + ':' +"
          " e.message; });"
          "var second = sendQuery('URLRequestTest:" +
          server.Url("/page") +
          "');"
          "Promise.all([first, second]).then(function(r) {"
          " document.title = 'both|' + r.join(','); });",
      "both|");
  // Both queries are sent by one script because Query would wait for the first answer before
  // sending the second. The first one's failure is turned into a plain value, since a rejection
  // would make Promise.all drop both results; the join follows the array's order, not the order of
  // arrival.
  EXPECT_EQ("-3:ERR_ABORTED,second", result);
}

TEST_F(TestPagesTest, TaskManagerListsRealProcessesAndMarksThisBrowser) {
  ASSERT_TRUE(client_->Open("https://tests/task_manager"));
  const std::string tasks = client_->Query("'get_tasks'");
  // Fatal, because the searches below make sense only in a list. They look for exact text, so they
  // also rely on the answer having no spaces around its colons.
  ASSERT_EQ(0u, tasks.rfind("ok:[", 0)) << tasks;
  EXPECT_NE(std::string::npos, tasks.find("\"type\":\"Browser\""));
  EXPECT_NE(std::string::npos, tasks.find("\"type\":\"Renderer\""));
  EXPECT_NE(std::string::npos, tasks.find("\"is_this_browser\":true"));
  // The trailing space makes this neither the known command nor a number, so it is refused as a
  // task id.
  EXPECT_EQ("fail:1:Invalid task id", client_->Query("'get_tasks '"));
  // The browser process and processes outside this browser are not ended.
  EXPECT_EQ("ok:", client_->Query("String(" + std::to_string(getpid()) + ")"));
  // "ok:" says only that the request was answered, not that a process was ended. The two KillTask
  // calls below therefore ask the task manager directly and expect a refusal for the same two ids.
  EXPECT_EQ("ok:", client_->Query("'1'"));
  EXPECT_FALSE(CefTaskManager::GetTaskManager()->KillTask(getpid()));
  EXPECT_FALSE(CefTaskManager::GetTaskManager()->KillTask(1));
}

TEST_F(TestPagesTest, TaskKillEndsOnlyThatRenderer) {
  ASSERT_TRUE(client_->Open("https://tests/task_manager"));
  CefRefPtr<TestPageClient> victim = new TestPageClient();
  ASSERT_TRUE(victim->Open("https://tests/binding"));
  CefRefPtr<CefTaskManager> manager = CefTaskManager::GetTaskManager();
  const int64_t own =
      manager->GetTaskIdForBrowserId(client_->browser()->GetIdentifier());
  const int64_t other =
      manager->GetTaskIdForBrowserId(victim->browser()->GetIdentifier());
  // kill() takes zero and negative numbers as groups of processes, so a positive id is required
  // before it is used below.
  ASSERT_GT(other, 0);
  // The engine may run both pages in one renderer. Ending it would then take the asking page down
  // too, so the rest is done only when the ids differ.
  if (other != own) {
    EXPECT_EQ("ok:", client_->Query("'" + std::to_string(other) + "'"));
    // Signal 0 is not delivered; kill() only reports whether the process can be found, and it
    // returns non-zero once the renderer has gone.
    EXPECT_TRUE(browser_test::RunUntil([&] { return kill(other, 0) != 0; }));
    // The page that asked still answers.
    EXPECT_EQ(0u, client_->Query("'get_tasks'").rfind("ok:[", 0));
  }
  victim->Close();
}

TEST_F(TestPagesTest, PagesOfOtherOriginsAreNotAnswered) {
  test_support::LocalHttpServer server;
  // The paths equal those of the real pages, so only the origin tells them apart. Load adds
  // sendQuery to these bare pages, which means that the requests really are sent.
  server.Put("/binding", "<html><body>look-alike</body></html>");
  server.Put("/hang", "<html><body>look-alike</body></html>");
  ASSERT_TRUE(client_->Open(server.Url("/binding")));
  EXPECT_EQ(kNotHandled, client_->Query("'BindingTest:xyz'"));
  // Built by hand from the port so that the host name is exactly "localhost", whatever form Url
  // uses.
  const std::string localhost =
      "http://localhost:" + std::to_string(server.port()) + "/hang";
  ASSERT_TRUE(client_->Load(localhost));
  EXPECT_EQ(kNotHandled, client_->Query("'HangTest:getcommand'"));
}

}  // namespace

namespace {

TEST_F(TestPagesTest, WindowPageAnswersEveryRequestOfItsPage) {
  // A browser that is no root window's own (like a tab) changes nothing but
  // is still answered.
  ASSERT_TRUE(client_->Open("https://tests/window"));
  // A position with three numbers, one with none and an unknown text all get the same empty
  // answer, so "ok:" does not show that a command was understood.
  ExpectAnswers("https://tests/window",
                {
                    {"'WindowTest.Position:0,0,300,200'", "ok:"},
                    {"'WindowTest.Position:0,0,300'", "ok:"},
                    {"'WindowTest.Position'", "ok:"},
                    {"'WindowTest.Minimize'", "ok:"},
                    {"'WindowTest.Restore'", "ok:"},
                    {"'WindowTest.TitlebarHeight:48'", "ok:"},
                    {"'WindowTest.TitlebarHeight'", "ok:"},
                    {"'anything else'", "ok:"},
                });
  // The same request goes unanswered on another page of the same origin: the handler looks at the
  // page, not only at the origin.
  ExpectAnswers("https://tests/binding",
                {{"'WindowTest.Minimize'", kNotHandled}});
}

// The "client" scheme's page, composed for each request, shown in a browser
// with its image from the same scheme; the dump of the request is text.
TEST_F(TestPagesTest, ClientSchemePageShowsItsImageAndTheRequestAsText) {
  const std::string page = "client://tests/handler.html";
  ASSERT_TRUE(client_->Open(page));
  EXPECT_EQ("yes", client_->RunAndWaitForTitle(
                       "document.title = 'text|' + (document.body.textContent"
                       ".indexOf('served by the ClientSchemeHandler class')"
                       " > 0 ? 'yes' : 'no');",
                       "text|"));
  // An image that has already loaded is reported at once, otherwise its load event does it. The
  // error event reports as well, so a broken image fails the comparison quickly and does not use
  // up the whole wait.
  EXPECT_EQ(
      "96x96",
      client_->RunAndWaitForTitle(
          "var img = document.images[0];"
          "function report() { document.title = 'image|' +"
          " img.naturalWidth + 'x' + img.naturalHeight; }"
          "img.complete ? report() : (img.onload = img.onerror = report);",
          "image|"));
  const std::string dump = client_->RunAndWaitForTitle(
      "document.title = 'dump|' + document.querySelector('pre').textContent;",
      "dump|");
  EXPECT_NE(std::string::npos, dump.find("URL: " + page)) << dump;
  EXPECT_NE(std::string::npos, dump.find("Method: GET")) << dump;
  EXPECT_EQ("2", client_->RunAndWaitForTitle(
                     "document.title = 'fields|' + "
                     "document.querySelectorAll('form input[type=text]')"
                     ".length;",
                     "fields|"));

  // Markup a sender puts into the request is shown as text, never taken as
  // elements.
  EXPECT_EQ("0 true",
            client_->RunAndWaitForTitle(
                "var x = new XMLHttpRequest();"
                "x.open('GET', 'handler.html');"
                "x.setRequestHeader('X-Note', '<b id=\"n\">&</b>');"
                "x.onload = function() {"
                " var d = new DOMParser().parseFromString(x.responseText,"
                " 'text/html'); var pre = d.querySelector('pre');"
                " document.title = 'markup|' + pre.querySelectorAll('b').length"
                " + ' ' + (pre.textContent.indexOf('<b id=\"n\">&</b>') >= 0);"
                "}; x.send();",
                "markup|"));
}

// The scheme's answers as a page's requests get them: the page for any URL
// with "handler.html" in it, the logo with its type and exact length, and a
// failure for anything else.
TEST_F(TestPagesTest, ClientSchemeAnswersByTheTextInTheUrl) {
  // The requests below come from a page of the same scheme and host as the URLs they ask for.
  ASSERT_TRUE(client_->Open("client://tests/handler.html"));
  std::string logo;
  {
    std::string resource_dir;
    ASSERT_TRUE(client::GetResourceDir(resource_dir));
    // The expected length is taken from the resource itself, so a new logo needs no change here:
    // 5000 bytes would give "200 image/png 5000".
    ASSERT_TRUE(client::LoadBinaryResource("logo.png", logo));
  }
  const struct {
    const char* url;
    std::string expected;
  } cases[] = {
      {"client://tests/handler.html?a=1", "200 text/html page"},
      {"client://tests/some/deeper/handler.html", "200 text/html page"},
      {"client://tests/logo.png",
       "200 image/png " + std::to_string(logo.size())},
      {"client://tests/images/logo.png?x",
       "200 image/png " + std::to_string(logo.size())},
      {"client://tests/other.txt", "error"},
  };
  int run = 0;
  for (const auto& c : cases) {
    // RunAndWaitForTitle does not clear the old title, so each case needs a prefix of its own,
    // "xhr1|" and then "xhr2|". With a shared one, the second case would read the first answer.
    const std::string tag = "xhr" + std::to_string(++run) + "|";
    // Only the part of the content type before ";" is compared, which leaves out a charset. HTML
    // is reported as "page" without its length, since the page is composed from the request and
    // its size varies.
    const std::string script =
        std::string("var x = new XMLHttpRequest(); x.open('GET', '") + c.url +
        "'); x.responseType = 'arraybuffer';"
        "x.onload = function() { var t = x.getResponseHeader("
        "'content-type').split(';')[0]; document.title = '" +
        tag +
        "' + x.status + ' ' + t + ' ' +"
        "(t == 'text/html' ? 'page' : x.response.byteLength); };"
        "x.onerror = function() { document.title = '" +
        tag + "error'; }; x.send();";
    EXPECT_EQ(c.expected, client_->RunAndWaitForTitle(script, tag)) << c.url;
  }
}

// Through the URL request page, the browser fetches the same page.
TEST_F(TestPagesTest, UrlRequestPageFetchesTheClientSchemePage) {
  ASSERT_TRUE(client_->Open("https://tests/urlrequest"));
  const std::string answer =
      client_->Query("'URLRequestTest:client://tests/handler.html'");
  // A result of 0 means that the answer starts with this text, so the page arrived from its first
  // byte. The next check finds the requested URL in the page's own dump.
  EXPECT_EQ(0u, answer.find("ok:<html><head><title>Client Scheme Handler"))
      << answer;
  EXPECT_NE(std::string::npos, answer.find("URL: client://tests/handler.html"))
      << answer;
  // A URL that names neither the page nor the logo fails as a request, and this way the error code
  // can be read.
  EXPECT_EQ("fail:-3:ERR_ABORTED",
            client_->Query("'URLRequestTest:client://tests/nothing.txt'"));
}

}  // namespace
