// Page fetches and remote API calls put to the bridge as a real window's
// sidebar (the web application) would put them, against a real local HTTP
// server: answers, redirects, time-outs, cancellation per expedition, and
// the refusals that keep a page from reaching the user's own network.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/bridge/fetch_rules.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/local_http_server.h"
#include "support/untrusted_tls_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

// Builds the exact text of an answer without a redirect address. The body is pasted in as it is,
// so callers pass it already escaped for JSON. The result is compared as a string, so the order of
// the members matters too.
std::string FetchAnswer(int status, const std::string& body) {
  return R"({"status":)" + std::to_string(status) +
         R"(,"timed_out":false,"body":")" + body + R"("})";
}

// The request JSON of a fetch of |url| with |extra| members.
std::string Fetch(const std::string& url, const std::string& extra = "") {
  // The address goes through the JSON writer, which quotes and escapes it. The extra members are
  // appended raw and must bring their own leading comma, as in ,"timeout":300.
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(url);
  return R"({"action":"httpFetch","url":)" +
         CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString() + extra + "}";
}

// One server serves all tests of the suite, while each test opens its own window. Start puts a
// request and returns at once, Wait waits for the answer, and Ask does both.
class BridgeFetchTest : public TabbedWindowTest {
 protected:
  static void SetUpTestSuite() {
    // The server comes first because the switch needs its port. The switch names one address and
    // one port, so the same address at the next port, or the same port under the name localhost,
    // is still refused.
    server_ = new test_support::LocalHttpServer();
    // Only the tests' own server may be reached on loopback.
    MainContext::Get()->GetCommandLine()->AppendSwitchWithValue(
        pennyloom_http::kFetchTestServerSwitch,
        "127.0.0.1:" + std::to_string(server_->port()));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // The tab strip counts as the product's page only once it shows its
    // own address: before that the bridge takes none of its queries.
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(nullptr, [this] {
      return TabStripFrame() &&
             TabStripFrame()->GetURL().ToString().starts_with(
                 "pennyloom://tabs/");
    }));
    // Start puts its requests as the sidebar's frame by default, so that page must be open before
    // a test body runs.
    ASSERT_TRUE(OpenSidebarPageOnce());
  }

  // Puts |request| as |frame| (the sidebar by default) and returns its
  // recorder without waiting.
  CefRefPtr<AnswerRecorder> Start(const std::string& request,
                                  CefRefPtr<CefFrame> frame = nullptr) {
    if (!frame) {
      frame = SidebarFrame();
    }
    CefRefPtr<AnswerRecorder> recorder = new AnswerRecorder();
    // A true result only means that the bridge took the query. The answer goes to the recorder,
    // either during this call or later, and the tests rely on the difference.
    EXPECT_TRUE(bridge_.OnQuery(frame->GetBrowser(), frame, 1, request, false,
                                recorder))
        << request;
    return recorder;
  }

  std::string Wait(CefRefPtr<AnswerRecorder> recorder) {
    EXPECT_TRUE(RunUntil([&] { return !recorder->answers.empty(); }));
    // If the wait ran out there is no first answer to read, so a placeholder is returned and the
    // comparison in the caller fails with a readable text.
    return recorder->answers.empty() ? "(none)" : recorder->answers.front();
  }

  std::string Ask(const std::string& request,
                  CefRefPtr<CefFrame> frame = nullptr) {
    return Wait(Start(request, frame));
  }

  static test_support::LocalHttpServer* server_;
};

test_support::LocalHttpServer* BridgeFetchTest::server_ = nullptr;

// The server's pages are set up first and then fetched one after another, each answer compared as
// a whole string with the JSON expected.
TEST_F(BridgeFetchTest, AnswersCarryStatusRedirectsAndTextBody) {
  server_->Put("/page", "<title>Lamp</title>");
  server_->PutResponse("/hop", "302 Found", "Location: /page\r\n", "moved");
  server_->PutResponse("/loop", "302 Found", "Location: /loop\r\n", "");
  // The byte e9 is an accented e in ISO-8859-1. The bridge must decode it by the declared charset
  // and answer with its two UTF-8 bytes, c3 a9.
  server_->Put("/latin1", "caf\xe9", "text/plain; charset=iso-8859-1");
  // Holds a tab, a quote, a backslash and a control character, each of which JSON must escape, and
  // a UTF-8 letter that passes through unchanged.
  server_->Put("/escapes", "a\tb\"c\\d\x01\xc3\xa9",
               "text/plain; charset=utf-8");
  server_->PutResponse("/cookie", "200 OK", "Set-Cookie: session=1\r\n", "c");
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {"/page", FetchAnswer(200, "<title>Lamp</title>")},
      {"/missing", FetchAnswer(404, "not found")},
      // Redirects are followed, each one checked.
      {"/hop", FetchAnswer(200, "<title>Lamp</title>")},
      // One that is never left is answered as it stands once the limit is
      // reached.
      {"/loop",
       R"({"status":302,"timed_out":false,"redirect_url":"/loop","body":""})"},
      // The page gets UTF-8 whatever the response's charset.
      {"/latin1", FetchAnswer(200, "caf\xc3\xa9")},
      {"/escapes", FetchAnswer(200, "a\\tb\\\"c\\\\d\\u0001\xc3\xa9")},
      {"/cookie", FetchAnswer(200, "c")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Ask(Fetch(server_->Url(c.path)))) << c.path;
  }
  // The in-process test origin is not a network destination.
  const std::string test_page = Ask(Fetch("https://tests/other_tests.html"));
  // Only the start is compared, because the body is a whole page. The size check after it shows
  // that a body did come along.
  EXPECT_TRUE(test_page.starts_with(R"({"status":200,"timed_out":false,)"))
      << test_page.substr(0, 200);
  EXPECT_GT(test_page.size(), 200u);
  // The cookie that was set is neither kept nor sent; the page's own
  // headers go out.
  EXPECT_EQ(FetchAnswer(200, "<title>Lamp</title>"),
            Ask(Fetch(server_->Url("/page"),
                      R"(,"headers":{"Accept-Language":"de","X-Id":"7"})")));
  // The newest request on the server is the one just answered. The server keeps header names in
  // lower case, so they are looked up that way.
  const auto& last = server_->requests().back();
  EXPECT_EQ(0u, last.headers.count("cookie"));
  EXPECT_EQ("de", last.headers.at("accept-language"));
  EXPECT_EQ("7", last.headers.at("x-id"));
}

// Each case must fail with its own message, which shows which rule refused it: the form or scheme
// of the address, the destination, or a header.
TEST_F(BridgeFetchTest, RefusesOtherSchemesNonPublicAddressesAndHeaders) {
  const std::string port = std::to_string(server_->port());
  // The next port differs from the allowed server in nothing else, so it shows that the exception
  // for tests covers one port and not all of loopback.
  const std::string other_port = std::to_string(server_->port() + 1);
  // The first address of each redirecting page is allowed and only its target is not, so a check
  // of the requested address alone would let these through.
  server_->PutResponse("/to-private", "302 Found",
                       "Location: http://10.1.2.3/admin\r\n", "");
  server_->PutResponse("/to-loopback", "307 Temporary Redirect",
                       "Location: http://127.0.0.1:" + other_port + "/\r\n",
                       "");
  server_->PutResponse("/to-file", "302 Found",
                       "Location: file:///etc/passwd\r\n", "");
  const std::string not_allowed = "failure:-1:URL not allowed";
  const std::string destination = "failure:-1:Destination not allowed";
  const std::string invalid_header = "failure:-1:Invalid header";
  // The destinations cover loopback, private, shared, link-local and multicast ranges in IPv4 and
  // IPv6, and loopback written as an IPv4-mapped IPv6 address. In the header cases the escapes
  // stand in raw strings, so it is the bridge's JSON parser that turns them into line breaks and a
  // null character.
  struct Case {
    std::string request;
    std::string expected;
  } cases[] = {
      {Fetch("file:///etc/passwd"), not_allowed},
      {Fetch("ftp://example.com/"), not_allowed},
      {Fetch("javascript:alert(1)"), not_allowed},
      {Fetch("data:text/html,x"), not_allowed},
      {Fetch("pennyloom://app/"), not_allowed},
      {Fetch("shop page"), not_allowed},
      {Fetch("http://127.0.0.1:" + other_port + "/"), destination},
      {Fetch("http://localhost:" + port + "/page"), destination},
      {Fetch("http://[::1]/"), destination},
      {Fetch("http://[::ffff:127.0.0.1]/"), destination},
      {Fetch("http://0.0.0.0:" + port + "/"), destination},
      {Fetch("http://10.0.0.1/"), destination},
      {Fetch("http://172.16.5.4/"), destination},
      {Fetch("http://192.168.1.1/"), destination},
      {Fetch("http://100.64.0.1/"), destination},
      {Fetch("http://169.254.169.254/latest/meta-data/"), destination},
      {Fetch("http://224.0.0.1/"), destination},
      {Fetch("http://[fd00::1]/"), destination},
      {Fetch("http://[fe80::1]/"), destination},
      {Fetch(server_->Url("/to-private")), destination},
      {Fetch(server_->Url("/to-loopback")), destination},
      {Fetch(server_->Url("/to-file")), not_allowed},
      {Fetch(server_->Url("/page"), R"(,"headers":{"Host":"example.com"})"),
       "failure:-1:Header not allowed: Host"},
      {Fetch(server_->Url("/page"), R"(,"headers":{"cookie":"a=1"})"),
       "failure:-1:Header not allowed: cookie"},
      {Fetch(server_->Url("/page"), R"(,"headers":{"Authorization":"x"})"),
       "failure:-1:Header not allowed: Authorization"},
      {Fetch(server_->Url("/page"),
             R"(,"headers":{"Proxy-Authorization":"x"})"),
       "failure:-1:Header not allowed: Proxy-Authorization"},
      {Fetch(server_->Url("/page"), R"(,"headers":{"Connection":"close"})"),
       "failure:-1:Header not allowed: Connection"},
      {Fetch(server_->Url("/page"),
             R"(,"headers":{"Transfer-Encoding":"chunked"})"),
       "failure:-1:Header not allowed: Transfer-Encoding"},
      {Fetch(server_->Url("/page"), R"(,"headers":{"Content-Length":"1"})"),
       "failure:-1:Header not allowed: Content-Length"},
      {Fetch(server_->Url("/page"), R"(,"headers":{"Bad Name":"x"})"),
       invalid_header},
      {Fetch(server_->Url("/page"), R"(,"headers":{"X-A":"a\r\nX-B: b"})"),
       invalid_header},
      {Fetch(server_->Url("/page"), R"(,"headers":{"X-A":"a\nb"})"),
       invalid_header},
      {Fetch(server_->Url("/page"), R"(,"headers":{"X-A":"a\u0000b"})"),
       invalid_header},
      {R"({"action":"httpFetch"})",
       "failure:-1:Missing required parameter: url"},
  };
  // The header cases name the allowed server. The count taken here therefore also shows that they
  // are refused before anything is sent, and not after.
  const size_t requests_before = server_->requests().size();
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Ask(c.request)) << c.request;
  }
  // Only the three redirecting pages were asked for.
  EXPECT_EQ(requests_before + 3, server_->requests().size());

  // Only the web application in a sidebar may fetch.
  EXPECT_EQ("failure:-1:Not allowed from this page",
            Ask(Fetch(server_->Url("/page")), TabStripFrame()));
}

// The limit is inclusive: a body of exactly 8388608 bytes is answered and one byte more is
// refused.
TEST_F(BridgeFetchTest, BodiesAboveEightMegabytesAreRefused) {
  const size_t limit = 8 * 1024 * 1024;
  server_->Put("/limit", std::string(limit, 'a'), "text/plain");
  server_->Put("/over", std::string(limit + 1, 'a'), "text/plain");
  const std::string at_limit = Ask(Fetch(server_->Url("/limit")));
  // Only sizes are compared, so a failure doesn't print megabytes. The letter a needs no escaping,
  // so the answer is the body plus the 42 characters around it.
  EXPECT_EQ(limit + FetchAnswer(200, "").size(), at_limit.size());
  EXPECT_EQ("failure:-1:Response too large", Ask(Fetch(server_->Url("/over"))));
}

// Tells three endings apart: a time-out answers with status 0 and timed_out true, a cancel with
// status -1 and timed_out false, and a fetch of another expedition is left to run.
TEST_F(BridgeFetchTest, TimesOutAndCancelsPerExpedition) {
  // The page is held back, so each fetch of it stays open until it times out or is cancelled.
  server_->Hold("/slow");
  const std::string slow = server_->Url("/slow");
  EXPECT_EQ(R"({"status":0,"timed_out":true,"body":""})",
            Ask(Fetch(slow, R"(,"timeout":300)")));

  // This fetch names no time-out and the next one gives a word instead of a number. Both get the
  // default of 8000 ms, long enough to be still open when the cancel comes.
  CefRefPtr<AnswerRecorder> first =
      Start(Fetch(slow, R"(,"expeditionId":"e1")"));
  CefRefPtr<AnswerRecorder> second =
      Start(Fetch(slow, R"(,"expeditionId":"e1","timeout":"soon")"));
  // This fetch and the untracked one end by themselves after 600 ms, so the test can wait for both
  // without a long delay.
  CefRefPtr<AnswerRecorder> other =
      Start(Fetch(slow, R"(,"expeditionId":"e2","timeout":600)"));
  CefRefPtr<AnswerRecorder> untracked = Start(Fetch(slow, R"(,"timeout":600)"));
  // Cancelling an expedition that has no fetches is still a success, and it must leave the open
  // ones alone.
  EXPECT_EQ(R"({"cancelled":true})",
            Ask(R"({"action":"cancelExpedition","expeditionId":"unknown"})"));
  EXPECT_TRUE(first->answers.empty());

  // Both fetches of the expedition are answered before the cancel is.
  CefRefPtr<AnswerRecorder> cancel =
      Start(R"({"action":"cancelExpedition","expeditionId":"e1"})");
  const std::string cancelled = R"({"status":-1,"timed_out":false,"body":""})";
  // The answers are read right after Start, with no wait, so they must have been given while the
  // cancel was being handled. Comparing whole lists also shows that each fetch was answered
  // exactly once.
  EXPECT_EQ(std::vector<std::string>{cancelled}, first->answers);
  EXPECT_EQ(std::vector<std::string>{cancelled}, second->answers);
  EXPECT_EQ(std::vector<std::string>{R"({"cancelled":true})"}, cancel->answers);

  // The others run on until their own time-out.
  const std::string timed_out = R"({"status":0,"timed_out":true,"body":""})";
  EXPECT_EQ(timed_out, Wait(other));
  EXPECT_EQ(timed_out, Wait(untracked));
  EXPECT_EQ("failure:-1:Missing required parameter: expeditionId",
            Ask(R"({"action":"cancelExpedition"})"));
}

TEST_F(BridgeFetchTest, RemoteCallsPostJSONToTheProductAPI) {
  // The base address gets a slash where it lacks one and the verb is appended, so /api and
  // products/lookup give /api/products/lookup.
  setenv(pennyloom_http::kProductApiUrlVariable, server_->Url("/api").c_str(),
         1);
  server_->Put("/api/products/lookup", R"({"price":19.99})",
               "application/json");
  server_->PutResponse("/api/busy", "503 Service Unavailable", "",
                       R"({"error":"busy"})", "application/json");

  // A successful remote call answers with the server's body as it is, without the status wrapper
  // that a page fetch gets.
  EXPECT_EQ(R"({"price":19.99})",
            Ask(R"({"action":"verbRemote","verb":"products/lookup",)"
                R"("params":{"url":"https://shop.example/p/1","n":2}})"));
  const auto& lookup = server_->requests().back();
  EXPECT_EQ("POST", lookup.method);
  EXPECT_EQ("/api/products/lookup", lookup.path);
  // Only the params travel, not the action or the verb. Their keys arrive in sorted order, n
  // before url, although the request named url first.
  EXPECT_EQ(R"({"n":2,"url":"https://shop.example/p/1"})", lookup.body);
  EXPECT_EQ("application/json", lookup.headers.at("content-type"));
  EXPECT_EQ("application/json", lookup.headers.at("accept"));

  EXPECT_EQ(R"({"price":19.99})",
            Ask(R"({"action":"verbRemote","verb":"products/lookup",)"
                R"("params":"not an object"})"));
  // Params that are not an object are replaced by an empty one, and the call is still made.
  EXPECT_EQ("{}", server_->requests().back().body);

  // An HTTP error becomes a failure with the status as its code and the server's body as its
  // message, so the page can still read the reason.
  EXPECT_EQ(R"(failure:503:{"error":"busy"})",
            Ask(R"({"action":"verbRemote","verb":"busy"})"));
  EXPECT_EQ("failure:404:not found",
            Ask(R"({"action":"verbRemote","verb":"gone"})"));

  // The verb becomes part of the address, so a verb that could leave the API's path, add a query
  // or name another server is refused. The unchanged count shows that this happens before a
  // request is made.
  const size_t requests_before = server_->requests().size();
  for (const char* verb : {"", "../admin", "a/../b", "..", "a b", "a?b=1",
                           "%2e%2e", "a.json", "http://evil.example/"}) {
    // The verb is pasted into the JSON without escaping, which works because none of these
    // contains a quote or a backslash.
    EXPECT_EQ(
        "failure:-1:Invalid verb",
        Ask(std::string(R"({"action":"verbRemote","verb":")") + verb + R"("})"))
        << verb;
  }
  EXPECT_EQ(requests_before, server_->requests().size());
  EXPECT_EQ("failure:-1:Missing required parameter: verb",
            Ask(R"({"action":"verbRemote"})"));
  // The environment belongs to the whole process, so a value left here would reach the tests that
  // run later.
  unsetenv(pennyloom_http::kProductApiUrlVariable);
}

// No address is built in: until one is named, a remote call fails at once
// with the reason, and no request is made; once a local stand-in is named,
// calls reach it.
TEST_F(BridgeFetchTest, RemoteCallsGoNowhereUntilAServerIsNamed) {
  // A value from the environment the tests were started in would count as a named server, so it is
  // removed first.
  unsetenv(pennyloom_http::kProductApiUrlVariable);
  // The command line can name a server as well. Without this check, a switch given to the test run
  // would make the refusals below fail for no visible reason.
  ASSERT_FALSE(MainContext::Get()->GetCommandLine()->HasSwitch(
      pennyloom_http::kProductApiUrlSwitch));
  // The page exists from the start, so the refused calls fail because of the rule and not because
  // there is nothing to answer them.
  server_->Put("/api/lookup", R"({"found":true})", "application/json");
  const std::string refused =
      std::string("failure:-1:") + pennyloom_http::kNoProductApi;
  const size_t requests_before = server_->requests().size();
  // Not named, or named as no API server may be (plain http off loopback).
  for (const char* configured : {"", "http://api.example/", "ftp://x/"}) {
    // The empty entry stands for the variable not being set at all, so it is skipped; the other
    // two are set to an address that must not be used.
    if (*configured) {
      setenv(pennyloom_http::kProductApiUrlVariable, configured, 1);
    }
    // The answer comes before any network round trip could.
    CefRefPtr<AnswerRecorder> call =
        Start(R"({"action":"verbRemote","verb":"lookup",)"
              R"("params":{"account":"eve@example.com"}})");
    // Stops the test if there is no answer yet, since the next line reads the first one.
    ASSERT_FALSE(call->answers.empty()) << configured;
    EXPECT_EQ(refused, call->answers.front()) << configured;
  }
  EXPECT_EQ(requests_before, server_->requests().size());

  // The address is set in the running process and the very next call uses it, so it has to be read
  // again for each call and not kept from the first.
  setenv(pennyloom_http::kProductApiUrlVariable, server_->Url("/api").c_str(),
         1);
  EXPECT_EQ(R"({"found":true})",
            Ask(R"({"action":"verbRemote","verb":"lookup"})"));
  EXPECT_EQ("/api/lookup", server_->requests().back().path);
  unsetenv(pennyloom_http::kProductApiUrlVariable);
}

// The server's certificate is not trusted, so the connection must fail before HTTP begins. The
// page then gets code 0 and an empty message, as there is neither a status nor a body to report.
TEST_F(BridgeFetchTest, RemoteCallsNeverIgnoreCertificateErrors) {
  test_support::UntrustedTlsServer tls;
  // The skip comes before the variable is set, so leaving early leaves nothing behind in the
  // environment.
  if (tls.port() <= 0) {
    GTEST_SKIP() << "the openssl command is not available";
  }
  const std::string api =
      "https://127.0.0.1:" + std::to_string(tls.port()) + "/api/";
  setenv(pennyloom_http::kProductApiUrlVariable, api.c_str(), 1);
  // Had the error been ignored, the server's status page would be the
  // answer.
  EXPECT_EQ("failure:0:", Ask(R"({"action":"verbRemote","verb":"lookup"})"));
  unsetenv(pennyloom_http::kProductApiUrlVariable);
}

// These rules are plain functions of the environment and the request, so the test needs neither
// the fixture's window nor its server.
TEST(FetchRulesTest, ProductApiAddressAndTimeouts) {
  struct ApiCase {
    const char* configured;
    const char* expected;
  } api_cases[] = {
      // None named: none at all.
      {"", ""},
      {"https://api.example/v2", "https://api.example/v2/"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"http://api.example/", ""},
      {"ftp://api.example/", ""},
  };
  for (const ApiCase& c : api_cases) {
    // Here the first case really sets the variable to an empty text, which must count the same as
    // not set. Of the others, https is taken for any host and http only on loopback, and a slash
    // is added just where it is missing.
    setenv(pennyloom_http::kProductApiUrlVariable, c.configured, 1);
    EXPECT_EQ(c.expected, pennyloom_http::GetProductApiBaseUrl())
        << c.configured;
  }
  unsetenv(pennyloom_http::kProductApiUrlVariable);

  // Only a positive whole number is used as given. A missing value, zero, a negative number, a
  // fraction and a number written as text all fall back to 8000 ms, so a bad value never fails the
  // request.
  struct TimeoutCase {
    const char* request;
    int expected;
  } timeout_cases[] = {
      {"{}", 8000},
      {R"({"timeout":250})", 250},
      {R"({"timeout":0})", 8000},
      {R"({"timeout":-5})", 8000},
      {R"({"timeout":"250"})", 8000},
      {R"({"timeout":2.5})", 8000},
  };
  for (const TimeoutCase& c : timeout_cases) {
    EXPECT_EQ(c.expected, pennyloom_http::FetchTimeoutMs(
                              pennyloom_http::ParseJSON(c.request)))
        << c.request;
  }
}

}  // namespace
}  // namespace client::window_test
