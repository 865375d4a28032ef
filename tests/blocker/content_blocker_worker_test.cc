// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Requests no page makes: a service worker's and a shared worker's requests
// to a tracker are refused by the blocker registered on the request context,
// judged against the worker's origin, while an ordinary host is reached; a
// page's own requests stay with its client and are judged once.

#include <string>

#include "content_blocker_page_util.h"
#include "content_blocker_test_util.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/blocker/content_blocker_context_handler.h"
#include "support/engine_loop.h"
#include "support/thread_http_server.h"

namespace client {
namespace {

using blocker_test::BlockerTest;
using blocker_test::BlockingClient;

// Names under "localhost" reach the loopback server and, like it, are
// secure contexts, which service workers need.
constexpr char kRules[] = R"({
  "categories": {
    "ads": {"blocked_domains": ["adnxs.localhost"]}
  }
})";

// Each worker (and the page) answers {tracker, control}: "reached" or
// "refused".
constexpr char kCheck[] = R"(
function check(url) {
  return fetch(url, {mode: 'no-cors', cache: 'no-store'})
      .then(function() { return 'reached'; },
            function() { return 'refused'; });
}
function checkBoth(who) {
  return Promise.all([check(TRACKER + '/' + who + '-tracker'),
                      check(CONTROL + '/' + who + '-control')])
      .then(function(r) { return {tracker: r[0], control: r[1]}; });
}
)";

constexpr char kServiceWorker[] = R"(
self.addEventListener('message', function(e) {
  e.waitUntil(checkBoth('service').then(function(r) {
    e.source.postMessage(r);
  }));
});
)";

constexpr char kSharedWorker[] = R"(
onconnect = function(e) {
  var port = e.ports[0];
  port.onmessage = function() {
    checkBoth('shared').then(function(r) { port.postMessage(r); });
  };
};
)";

std::string Report(const std::string& promise) {
  return "(" + promise + R"().then(function(r) {
  window.cefQuery({request: JSON.stringify(
      {action: 'result', tracker: r.tracker, control: r.control})});
}, function(e) {
  window.cefQuery({request: JSON.stringify(
      {action: 'result', error: String(e)})});
});)";
}

struct WorkerCase {
  const char* who;
  const char* start;  // A promise of the worker's (or page's) answer.
};

const WorkerCase kCases[] = {
    {"service", R"(navigator.serviceWorker.register('/sw.js')
    .then(function() { return navigator.serviceWorker.ready; })
    .then(function(reg) {
      return new Promise(function(resolve) {
        navigator.serviceWorker.onmessage = function(e) { resolve(e.data); };
        reg.active.postMessage('go');
      });
    }))"},
    {"shared", R"(new Promise(function(resolve) {
      var worker = new SharedWorker('/shared.js');
      worker.port.onmessage = function(e) { resolve(e.data); };
      worker.port.postMessage('go');
    }))"},
    {"page", "checkBoth('page')"},
};

class ContentBlockerWorkerTest
    : public BlockerTest,
      public testing::WithParamInterface<WorkerCase> {
 protected:
  void SetUp() override {
    BlockerTest::SetUp();
    ASSERT_TRUE(server_.listening());
    blocker_ = CreateBlocker(kRules);
    ASSERT_TRUE(blocker_->IsInitialized());
    const std::string port = server_.Url("").substr(server_.Url("").rfind(':'));
    const std::string hosts = "var TRACKER = 'http://adnxs.localhost" + port +
                              "'; var CONTROL = 'http://cdn.localhost" + port +
                              "';" + kCheck;
    page_url_ = "http://localhost" + port + "/page.html";
    server_.Put("/page.html",
                "<!doctype html><body><script>" + hosts + "</script></body>");
    server_.Put("/sw.js", hosts + kServiceWorker, "text/javascript");
    server_.Put("/shared.js", hosts + kSharedWorker, "text/javascript");
    for (const char* who : {"service", "shared", "page"}) {
      server_.Put(std::string("/") + who + "-tracker", "t", "text/plain");
      server_.Put(std::string("/") + who + "-control", "c", "text/plain");
    }
    // A context of its own (in memory), with the blocker registered on it.
    context_ = CefRequestContext::CreateContext(
        CefRequestContextSettings(),
        new ContentBlockerContextHandler(blocker_.get()));
    client_ = new BlockingClient(blocker_.get());
  }

  void TearDown() override {
    client_->CloseAndWait();
    client_ = nullptr;
    context_ = nullptr;
    blocker_.reset();
    BlockerTest::TearDown();
  }

  bool WasServed(const std::string& path) {
    for (const std::string& served : server_.requested()) {
      if (served == path)
        return true;
    }
    return false;
  }

  test_support::ThreadHttpServer server_;
  BlockerPtr blocker_;
  CefRefPtr<CefRequestContext> context_;
  CefRefPtr<BlockingClient> client_;
  std::string page_url_;
};

TEST_P(ContentBlockerWorkerTest, TrackerRefusedOrdinaryHostReached) {
  const WorkerCase& c = GetParam();
  ASSERT_TRUE(client_->OpenAndWaitForLoadEnd(page_url_, context_));
  CefRefPtr<CefDictionaryValue> answer = client_->Probe(Report(c.start));
  EXPECT_EQ("", answer->GetString("error").ToString());
  EXPECT_EQ("refused", answer->GetString("tracker").ToString());
  EXPECT_EQ("reached", answer->GetString("control").ToString());
  EXPECT_FALSE(WasServed(std::string("/") + c.who + "-tracker"));
  EXPECT_TRUE(WasServed(std::string("/") + c.who + "-control"));
  // Judged once, by the page's client or else by the context's handler.
  EXPECT_EQ(
      R"({"blocked_by_category":{"ads":1},"blocked_by_domain":[{"count":1,"domain":"adnxs.localhost"}],"total_blocked":1})",
      blocker_->GetStatsJSON());
  const bool page_request = std::string(c.who) == "page";
  EXPECT_EQ(page_request ? 1u : 0u, client_->refused().size());
}

INSTANTIATE_TEST_SUITE_P(Workers,
                         ContentBlockerWorkerTest,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WorkerCase>& info) {
                           return std::string(info.param.who);
                         });

}  // namespace
}  // namespace client
