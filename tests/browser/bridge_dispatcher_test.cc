// The page bridge's dispatcher on real pages: malformed requests, and who may
// send what (product pages, their sub-frames, web pages and their
// cross-origin sub-frames), with the engine reporting the sender.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_sender_rule.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "support/engine_loop.h"
#include "support/js_string.h"
#include "support/memory_page_server.h"
#include "support/page_client.h"

namespace {

using client::pennyloom_http::BridgeSender;
using client::pennyloom_http::IsActionAllowedForSender;
using client::pennyloom_http::WebActionRateLimiter;

// Drives the bridge end to end: a generated page sends its requests from script, reports each
// answer back as a labelled line, and the fixture turns those lines into a map the tests compare.
// The tests tell apart a request declined before its action runs, which the page sees as the
// router's cancel failure below, from one that was dispatched and then refused with the action's
// own message. The sender rule, the rate limiter and the navigation URL check are also called
// directly, without a page, for cases a table or a passed-in time covers better.
constexpr char kCanceled[] = "fail|-1|The query has been canceled";

// A request the page sends, under a label its answer is reported with.
struct PageRequest {
  // Must hold no '|', since the answer is split from the label at the first one.
  std::string label;
  std::string request;
};

// Sends every request at load and reports each answer as
// "report:<label>|ok|<text>" or "report:<label>|fail|<code>|<message>".
std::string SendingPage(const std::vector<PageRequest>& requests) {
  std::string calls;
  for (const PageRequest& request : requests) {
    // Both values go in as quoted script strings, so the quotes inside a JSON request reach
    // cefQuery unchanged.
    calls += "send(" + test_support::JsString(request.label) + ", " +
             test_support::JsString(request.request) + ");\n";
  }
  // The report query has no callbacks of its own, so a report never leads to another report.
  return "<script>\n"
         "function report(line) { cefQuery({request: 'report:' + line}); }\n"
         "function send(label, text) {\n"
         "  cefQuery({request: text,\n"
         "    onSuccess: function(r) { report(label + '|ok|' + r); },\n"
         "    onFailure: function(c, m) {\n"
         "      report(label + '|fail|' + c + '|' + m); }});\n"
         "}\n" +
         calls + "</script>";
}

// Each test gets a new client, so reports collected for one page don't count towards the next
// test's total.
class BridgeDispatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    bridge_test::RegisterTestPages();
    client_ = new bridge_test::BridgeClient();
  }
  // The page is closed first, so it can't send another element report after the clear. The blocker
  // is a process-wide instance, and what is left pending in it would outlast this test.
  void TearDown() override {
    client_->CloseAndWait();
    client::PennyloomContentBlocker::GetInstance()->ClearPendingReports();
  }

  // Loads |url| and waits for |count| reports; answers by label.
  std::map<std::string, std::string> LoadAndCollect(const std::string& url,
                                                    size_t count) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this method returns
    // the map.
    EXPECT_TRUE(client_->OpenAndWaitForLoadEnd(url));
    // Answers come back asynchronously and may arrive after the load's end. If some never arrive,
    // this check fails and their labels are missing from the map, so a lookup with [] gives an
    // empty string.
    EXPECT_TRUE(test_support::RunLoopUntil(
        [&] { return client_->reports().size() >= count; }));
    std::map<std::string, std::string> answers;
    for (const std::string& line : client_->reports()) {
      const size_t bar = line.find('|');
      // Only the first bar splits: "tab|fail|-1|No window available" becomes key "tab" with
      // "fail|-1|No window available". A line without a bar becomes both key and value, as npos +
      // 1 wraps to 0. A repeated label keeps its last answer.
      answers[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return answers;
  }

  CefRefPtr<bridge_test::BridgeClient> client_;
};

TEST_F(BridgeDispatcherTest, MalformedRequestsAreDeclined) {
  // Covers text that isn't JSON, JSON that isn't an object, objects without a string action, and
  // unknown names. The two respelled getProfilesAll requests pin that action names match by exact
  // case.
  const std::vector<PageRequest> requests = {
      {"array", "[1,2]"},
      {"null", "null"},
      {"words", "hello world"},
      {"empty-object", "{}"},
      {"no-action", "{\"value\":1}"},
      {"number-action", "{\"action\":5}"},
      {"capitalised", "{\"action\":\"GetProfilesAll\"}"},
      {"lower-case", "{\"action\":\"getprofilesall\"}"},
      {"unknown", "{\"action\":\"noSuchAction\"}"},
      {"trailing-comma", "{\"action\":\"getProfilesAll\",}"},
  };
  test_support::Pages()->Put("bridge-test/malformed.html",
                             SendingPage(requests));
  auto answers =
      LoadAndCollect("pennyloom://bridge-test/malformed.html", requests.size());

  for (const PageRequest& request : requests) {
    // The one request here that is dispatched: the bridge's parser tolerates a trailing comma, so
    // the profiles come back.
    if (request.label == "trailing-comma") {
      EXPECT_TRUE(answers[request.label].starts_with("ok|{\"profiles\":"))
          << answers[request.label];
    } else {
      EXPECT_EQ(kCanceled, answers[request.label]) << request.label;
    }
  }
}

// What each kind of frame may send: a product action and an action of the
// browser's injected scripts.
struct SenderCase {
  const char* name;
  // Written without a scheme, which the test adds from the path's prefix.
  const char* outer_path;  // The page loaded in the browser.
  const char* outer_body;  // Empty: the outer page itself sends.
  // Equal to |outer_path| when the main frame sends; otherwise the page that |outer_body| frames.
  const char* sender_path;
  // Covers both getProfilesAll and tabClose.
  bool product_action_dispatched;
  bool injected_action_dispatched;
};

// Takes WithParamInterface instead of TestWithParam, as the fixture already derives from
// testing::Test and a second Test base would clash.
class BridgeSenderTest : public BridgeDispatcherTest,
                         public testing::WithParamInterface<SenderCase> {};

TEST_P(BridgeSenderTest, OnlyAllowedSendersReachActions) {
  const SenderCase& c = GetParam();
  const std::vector<PageRequest> requests = {
      {"product", "{\"action\":\"getProfilesAll\"}"},
      {"tab", "{\"action\":\"tabClose\",\"browserId\":1}"},
      {"injected",
       "{\"action\":\"contentBlockerReportElement\",\"page_url\":"
       "\"https://shop.example/\",\"selector\":\"#ad\"}"},
  };
  test_support::Pages()->Put(c.sender_path, SendingPage(requests));
  // With an empty body the outer page is the sending page stored just above; storing the empty
  // body would overwrite it.
  if (*c.outer_body) {
    test_support::Pages()->Put(c.outer_path, c.outer_body);
  }
  const std::string scheme =
      std::string(c.outer_path).starts_with("bridge-test") ? "pennyloom://"
                                                           : "client://";
  auto answers = LoadAndCollect(scheme + c.outer_path, requests.size());

  EXPECT_EQ(c.product_action_dispatched,
            answers["product"].starts_with("ok|{\"profiles\":"))
      << answers["product"];
  // Dispatched from a web page, the element report is refused here: no
  // window shows the page as its active tab.
  EXPECT_EQ(c.injected_action_dispatched,
            answers["injected"] == "ok|{}" ||
                answers["injected"] == "fail|-1|Not the active tab")
      << answers["injected"];
  // Dispatched, the tab action finds no window here; declined, it never
  // looks.
  EXPECT_EQ(
      c.product_action_dispatched ? "fail|-1|No window available" : kCanceled,
      answers["tab"]);
  // The comparison above only shows that no profiles came back, which some other error would
  // satisfy too. This pins the refusal to a decline before dispatch.
  if (!c.product_action_dispatched) {
    EXPECT_EQ(kCanceled, answers["product"]);
  }
  // Likewise for the injected action: an answer such as the rate limit's must not pass as a
  // decline.
  if (!c.injected_action_dispatched) {
    EXPECT_EQ(kCanceled, answers["injected"]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames,
    BridgeSenderTest,
    testing::Values(
        SenderCase{"ProductPageMainFrame", "bridge-test/product.html", "",
                   "bridge-test/product.html", true, true},
        // A product page framed by another product page gets only what the
        // expedition overlay needs.
        SenderCase{"ProductSubFrame", "bridge-test/outer.html",
                   "<iframe src='pennyloom://bridge-test/inner.html'></iframe>",
                   "bridge-test/inner.html", false, false},
        SenderCase{"WebPageMainFrame", "web.bridge-test/page.html", "",
                   "web.bridge-test/page.html", false, true},
        SenderCase{"CrossOriginSubFrameOfWebPage", "web.bridge-test/outer.html",
                   "<iframe src='client://other.bridge-test/frame.html'>"
                   "</iframe>",
                   "other.bridge-test/frame.html", false, false},
        // A sub-frame of the web page's own origin is no main frame either.
        SenderCase{
            "SameOriginSubFrameOfWebPage", "web.bridge-test/outer2.html",
            "<iframe src='client://web.bridge-test/frame.html'></iframe>",
            "web.bridge-test/frame.html", false, false}),
    [](const testing::TestParamInfo<SenderCase>& info) {
      return info.param.name;
    });

TEST_F(BridgeDispatcherTest, WebPageActionsAreRateLimited) {
  std::vector<PageRequest> requests;
  // Three times the burst, sent at once, so the bucket runs dry even if some tokens are refilled
  // while the requests are on their way.
  for (int i = 0; i < 3 * WebActionRateLimiter::kBurst; ++i) {
    requests.push_back(
        {"r" + std::to_string(i),
         "{\"action\":\"contentBlockerReportElement\",\"selector\":\"#x\"}"});
  }
  test_support::Pages()->Put("web.bridge-test/flood.html",
                             SendingPage(requests));
  auto answers =
      LoadAndCollect("client://web.bridge-test/flood.html", requests.size());

  // Dispatched (and refused, as no window shows the page), until the limit.
  EXPECT_EQ("fail|-1|Not the active tab", answers["r0"]);
  // Looks for at least one refusal instead of a fixed number, as how many tokens come back during
  // the run depends on the machine's speed.
  EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const auto& a) {
    return a.second == "fail|-1|Too many requests";
  }));
}

// The rule itself, for the actions the real-page cases above cannot reach
// yet and for the message channel's set-up exception.
struct RuleCase {
  // Handed to the rule directly, so no browser has to work out the sender.
  BridgeSender sender;
  const char* request;
  bool allowed;
};

class BridgeSenderRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(BridgeSenderRuleTest, AllowsExactlyWhatTheSenderNeeds) {
  CefRefPtr<CefValue> value = CefParseJSON(GetParam().request, JSON_PARSER_RFC);
  // Stops here on a row that doesn't parse, before the null value is used.
  ASSERT_TRUE(value);
  CefRefPtr<CefDictionaryValue> request = value->GetDictionary();
  // The rule needs the whole request besides the action's name: for an embedded product frame,
  // messageFromWeb passes with the message id "setup-request" and fails with "navigate".
  EXPECT_EQ(GetParam().allowed,
            IsActionAllowedForSender(GetParam().sender,
                                     request->GetString("action"), request))
      << GetParam().request;
}

// The same action appears under several senders, so a row that passes for one is set against its
// refusal for another: openSidebar and settingsGet bound what an embedded product frame gets, and
// the set-up message that frame may send is refused to a web page's main frame.
INSTANTIATE_TEST_SUITE_P(
    Table,
    BridgeSenderRuleTest,
    testing::Values(
        RuleCase{BridgeSender::kProductPage, R"({"action":"tabClose"})", true},
        RuleCase{BridgeSender::kWebPageMainFrame, R"({"action":"tabClose"})",
                 false},
        RuleCase{BridgeSender::kWebPageSubFrame, R"({"action":"tabClose"})",
                 false},
        RuleCase{BridgeSender::kWebPageMainFrame,
                 R"({"action":"watchButtonClicked"})", true},
        RuleCase{BridgeSender::kWebPageMainFrame, R"({"action":"openSidebar"})",
                 true},
        RuleCase{BridgeSender::kWebPageMainFrame,
                 R"({"action":"showWatchedProductSettings"})", true},
        RuleCase{BridgeSender::kWebPageSubFrame,
                 R"({"action":"watchButtonClicked"})", false},
        RuleCase{BridgeSender::kWebPageSubFrame,
                 R"({"action":"contentBlockerReportElement"})", false},
        RuleCase{BridgeSender::kEmbeddedProductFrame,
                 R"({"action":"openSidebar"})", true},
        RuleCase{BridgeSender::kEmbeddedProductFrame,
                 R"({"action":"showWatchedProductSettings"})", true},
        RuleCase{
            BridgeSender::kEmbeddedProductFrame,
            R"({"action":"messageFromWeb","message":{"id":"setup-request"}})",
            true},
        RuleCase{BridgeSender::kEmbeddedProductFrame,
                 R"({"action":"messageFromWeb","message":{"id":"navigate"}})",
                 false},
        RuleCase{BridgeSender::kEmbeddedProductFrame,
                 R"({"action":"settingsGet"})", false},
        RuleCase{
            BridgeSender::kWebPageMainFrame,
            R"({"action":"messageFromWeb","message":{"id":"setup-request"}})",
            false}));

// The time is passed in, so the test needs no sleep and the refill is exact. For browser 1 the
// tokens go from kBurst to 0 at |start|, then to 1 an interval later, and back to 0.
TEST(WebActionRateLimiterTest, BurstThenOnePerRefillIntervalPerBrowser) {
  WebActionRateLimiter limiter;
  const auto start = WebActionRateLimiter::Clock::now();
  for (int i = 0; i < WebActionRateLimiter::kBurst; ++i) {
    EXPECT_TRUE(limiter.TryAcquire(1, start));
  }
  EXPECT_FALSE(limiter.TryAcquire(1, start));
  // Another browser has a bucket of its own.
  EXPECT_TRUE(limiter.TryAcquire(2, start));

  const auto later = start + WebActionRateLimiter::kRefillInterval;
  // The refused attempt at |start| must not have cost a token or put off the refill.
  EXPECT_TRUE(limiter.TryAcquire(1, later));
  // One interval gives back a single token, not a full burst.
  EXPECT_FALSE(limiter.TryAcquire(1, later));
}

}  // namespace

namespace {

struct NavigationCase {
  const char* url;
  bool allowed;
};

class BridgeNavigationURLTest : public testing::TestWithParam<NavigationCase> {
};

TEST_P(BridgeNavigationURLTest, OnlyWebProductAndBlankPages) {
  EXPECT_EQ(GetParam().allowed, client::IsAllowedNavigationURL(GetParam().url))
      << GetParam().url;
}

// The upper-case row shows that the scheme's case doesn't matter, and pennyloom-colossix that the
// scheme must match as a whole, not by its beginning. Of the about: pages the blank one passes
// while about:settings doesn't, a leading space doesn't get a javascript: URL through, and an
// empty URL is refused.
INSTANTIATE_TEST_SUITE_P(
    Table,
    BridgeNavigationURLTest,
    testing::Values(NavigationCase{"https://shop.example/p/1", true},
                    NavigationCase{"HTTP://shop.example/", true},
                    NavigationCase{"pennyloom://app/history", true},
                    NavigationCase{"about:blank", true},
                    NavigationCase{"about:settings", false},
                    NavigationCase{"javascript:alert(1)", false},
                    NavigationCase{" javascript:alert(1)", false},
                    NavigationCase{"data:text/html,<b>x</b>", false},
                    NavigationCase{"file:///etc/passwd", false},
                    NavigationCase{"pennyloom-colossix://app/", false},
                    NavigationCase{"", false}));

}  // namespace
