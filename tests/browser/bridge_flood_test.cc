// A web page that floods the page bridge, with one 50 MB request or with
// 100,000 small ones, is refused without holding up the browser: another
// page's heartbeat keeps reaching the browser all the while, about as
// regularly as it does on the same machine without a flood. And the bridge
// itself refuses an oversized request before reading it.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "pennyloom/browser/bridge/bridge_sender_rule.h"
#include "support/engine_loop.h"
#include "support/local_http_server.h"
#include "support/memory_page_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far above a heartbeat's 20 ms on a quiet machine, far below the seconds a
// flood held the browser for when it was read on the browser's thread.
constexpr auto kLongestQuietSpell = std::chrono::milliseconds(1500);
// How long the heartbeat is watched without a flood, before and after it:
// long enough to meet the pauses a busy machine gives every process.
constexpr auto kCalmSpan = std::chrono::seconds(4);
// On a busy machine the heartbeat pauses without any flood; a flood may
// stretch the longest pause seen then by this much, no more.
constexpr int kFloodSlowdown = 4;

int Milliseconds(Clock::duration duration) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// Notes when each "beat" query and each "report:..." query arrives.
class ArrivalRecorder : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    if (text == "beat") {
      beats.push_back(Clock::now());
    } else if (text.starts_with("report:")) {
      reports.push_back({text.substr(7), Clock::now()});
    } else {
      return false;
    }
    callback->Success("");
    return true;
  }

  struct Report {
    std::string text;
    Clock::time_point when;
  };
  std::vector<Clock::time_point> beats;
  std::vector<Report> reports;
};

// The longest time between beats (or the spell's ends) in [from, to].
Clock::duration LongestQuietSpell(const std::vector<Clock::time_point>& beats,
                                  Clock::time_point from,
                                  Clock::time_point to) {
  Clock::duration longest{};
  Clock::time_point last = from;
  for (Clock::time_point beat : beats) {
    if (beat < from || beat > to) {
      continue;
    }
    longest = std::max(longest, beat - last);
    last = beat;
  }
  return std::max(longest, to - last);
}

struct FloodCase {
  const char* name;
  // Sends the flood; reports "done|<what the page was told>" at the end.
  const char* script;
  const char* expected_done;
};

class BridgeFloodTest : public testing::TestWithParam<FloodCase> {
 protected:
  void SetUp() override {
    bridge_test::RegisterTestPages();
    heartbeat_ = new bridge_test::BridgeClient();
    flooder_ = new bridge_test::BridgeClient();
    heartbeat_->router()->AddHandler(&heartbeat_arrivals_, true);
    flooder_->router()->AddHandler(&flooder_arrivals_, true);
  }
  void TearDown() override {
    heartbeat_->router()->RemoveHandler(&heartbeat_arrivals_);
    flooder_->router()->RemoveHandler(&flooder_arrivals_);
    heartbeat_->CloseAndWait();
    flooder_->CloseAndWait();
  }

  // The longest pause of the heartbeat over |kCalmSpan| from now, with no
  // flood: what this machine gives the heartbeat at the moment.
  Clock::duration CalmQuietSpell() {
    const Clock::time_point from = Clock::now();
    test_support::RunLoopUntil([&] { return Clock::now() - from >= kCalmSpan; },
                               2 * Milliseconds(kCalmSpan));
    return LongestQuietSpell(heartbeat_arrivals_.beats, from, Clock::now());
  }

  // The report that starts with |prefix|, once it arrived.
  std::optional<ArrivalRecorder::Report> WaitForReport(
      const std::string& prefix) {
    std::optional<ArrivalRecorder::Report> found;
    test_support::RunLoopUntil(
        [&] {
          for (const auto& report : flooder_arrivals_.reports) {
            if (report.text.starts_with(prefix)) {
              found = report;
            }
          }
          return found.has_value();
        },
        120000);
    return found;
  }

  CefRefPtr<bridge_test::BridgeClient> heartbeat_;
  CefRefPtr<bridge_test::BridgeClient> flooder_;
  ArrivalRecorder heartbeat_arrivals_;
  ArrivalRecorder flooder_arrivals_;
};

TEST_P(BridgeFloodTest, HeartbeatOfAnotherPageKeepsTickingWhileRefused) {
  // The heartbeat page is of another site than the flooder, as a tab of
  // another shop would be.
  test_support::Pages()->Put(
      "other.bridge-test/heartbeat.html",
      "<script>setInterval(function() { cefQuery({request: 'beat'}); }, 20);"
      "</script>");
  ASSERT_TRUE(heartbeat_->OpenAndWaitForLoadEnd(
      "client://other.bridge-test/heartbeat.html"));
  ASSERT_TRUE(test_support::RunLoopUntil(
      [&] { return heartbeat_arrivals_.beats.size() >= 5; }));
  const Clock::duration calm_before = CalmQuietSpell();

  test_support::LocalHttpServer server;
  server.Put("/flood.html",
             std::string("<script>"
                         "function report(text) {"
                         "  cefQuery({request: 'report:' + text}); }"
                         "report('start');"
                         "setTimeout(function() {") +
                 GetParam().script + "}, 0);</script>");
  // From the flooder's opening to its last answer.
  const Clock::time_point opened_at = Clock::now();
  // Not its load's end: the flood starts as the document does, and the
  // load's end waits behind it as any of the page's messages would.
  ASSERT_TRUE(flooder_->Open(server.Url("/flood.html")));

  const std::optional<ArrivalRecorder::Report> start = WaitForReport("start");
  ASSERT_TRUE(start);
  const std::optional<ArrivalRecorder::Report> done = WaitForReport("done|");
  ASSERT_TRUE(done);
  EXPECT_EQ(std::string("done|") + GetParam().expected_done, done->text);
  const Clock::time_point done_at = done->when;
  // The heartbeat goes on after the flood, too.
  const size_t beats_at_done = heartbeat_arrivals_.beats.size();
  ASSERT_TRUE(test_support::RunLoopUntil(
      [&] { return heartbeat_arrivals_.beats.size() >= beats_at_done + 3; }));

  const Clock::duration calm_after = CalmQuietSpell();

  // A browser held by the flood stops the heartbeat for seconds; a busy
  // machine pauses it too, flood or not, and the bound grows with the
  // pauses it showed without one.
  const Clock::duration calm = std::max(calm_before, calm_after);
  const Clock::duration bound =
      std::max<Clock::duration>(kLongestQuietSpell, kFloodSlowdown * calm);
  const Clock::duration quiet =
      LongestQuietSpell(heartbeat_arrivals_.beats, opened_at, done_at);
  RecordProperty("longest_quiet_spell_ms", Milliseconds(quiet));
  RecordProperty("longest_calm_quiet_spell_ms", Milliseconds(calm));
  EXPECT_LT(quiet, bound) << "the heartbeat stopped for " << Milliseconds(quiet)
                          << " ms; without a flood, for at most "
                          << Milliseconds(calm_before) << " ms before and "
                          << Milliseconds(calm_after) << " ms after";
}

INSTANTIATE_TEST_SUITE_P(
    Floods,
    BridgeFloodTest,
    testing::Values(
        // One request of 50 MB of an action web pages may send.
        FloodCase{"FiftyMegabyteRequest",
                  "var big = '{\"action\":\"openSidebar\",\"pad\":\"' +"
                  "    'x'.repeat(50 * 1024 * 1024) + '\"}';"
                  "cefQuery({request: big, onFailure: function(c, m) {"
                  "  report('done|' + c + '|' + m); }});",
                  "-1|Request too large"},
        // 100,000 small ones at once: the few that wait for an answer meet
        // the bridge's rate limit, the rest are refused in the page.
        FloodCase{"HundredThousandRequests",
                  "var answered = 0, surplus = 0, total = 100000;"
                  "function count(c, m) {"
                  "  if (m === 'Too many pending queries') surplus++;"
                  "  if (++answered === total)"
                  "    report('done|' + (surplus > total * 0.99)); }"
                  "for (var i = 0; i < total; i++)"
                  "  cefQuery({request: '{\"action\":\"openSidebar\"}',"
                  "            onSuccess: count, onFailure: count});",
                  "true"}),
    [](const testing::TestParamInfo<FloodCase>& info) {
      return info.param.name;
    });

// The bridge's own check, for senders that reach it with a long request:
// refused with a clear failure, unread; what can't be its request is left to
// the other handlers.
TEST(BridgeRequestSizeTest, LongRequestsAreRefusedUnread) {
  struct SizeCase {
    const char* name;
    size_t pad;
    bool json_object;
    bool taken;
    const char* answer;
  };
  const SizeCase cases[] = {
      {"within the product page's limit", 2 * 1024 * 1024, true, true,
       "{\"value\":7}"},
      {"over the product page's limit",
       client::pennyloom_http::kProductPageRequestSizeLimit, true, true,
       "Request too large"},
      {"long but not an object",
       client::pennyloom_http::kProductPageRequestSizeLimit, false, false, ""},
  };
  bridge_test::BridgeAsker asker;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string request =
        c.json_object ? "{\"action\":\"echo\",\"value\":7,\"pad\":\"" +
                            std::string(c.pad, 'x') + "\"}"
                      : std::string(c.pad, ' ') + "x";
    const bridge_test::Answer answer = asker.Ask(request);
    EXPECT_EQ(c.taken, answer.taken);
    EXPECT_EQ(c.answer, answer.text);
  }
}

}  // namespace
