// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Requests of every kind of worker: a tracker request is refused by the
// blocker and counted once, while an ordinary host is reached. Requests no
// page makes (service and shared workers) are judged by the blocker
// registered on the request context, against the worker's origin; a page's
// own requests (its dedicated workers', its worklets') stay with its client.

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
// secure contexts, which service workers and worklets need.
constexpr char kRules[] = R"({
  "categories": {
    "ads": {"blocked_domains": ["adnxs.localhost"]}
  }
})";

// In the page and in every worker: attempt(kind, url) settles once the
// request went out (or was refused); probe(kind, who) asks the tracker
// first and then the control host, so the control's arrival at the server
// means the tracker's attempt is over.
constexpr char kProbe[] = R"(
function attempt(kind, url) {
  return new Promise(function(done) {
    try {
      if (kind == 'fetch') {
        fetch(url, {mode: 'no-cors', cache: 'no-store'}).then(done, done);
      } else if (kind == 'xhr') {
        var xhr = new XMLHttpRequest();
        xhr.onloadend = done;
        xhr.open('GET', url);
        xhr.send();
      } else if (kind == 'socket') {
        var socket = new WebSocket(url.replace(/^http/, 'ws'));
        socket.onopen = socket.onerror = socket.onclose = function() {
          socket.close();
          done();
        };
      } else if (kind == 'events') {
        var events = new EventSource(url);
        events.onmessage = events.onerror = function() {
          events.close();
          done();
        };
      } else if (kind == 'import') {
        try { importScripts(url); } catch (e) {}
        done();
      } else if (kind == 'beacon') {
        navigator.sendBeacon(url, 'b');
        done();
      } else if (kind == 'audio') {
        new AudioContext().audioWorklet.addModule(url).then(done, done);
      } else if (kind == 'paint') {
        CSS.paintWorklet.addModule(url).then(done, done);
      } else {
        done();
      }
    } catch (e) {
      done();
    }
  });
}
function probe(kind, who) {
  return attempt(kind, TRACKER + '/' + who + '-tracker').then(function() {
    return attempt(kind, CONTROL + '/' + who + '-control');
  }).then(function() { return 'done'; });
}
)";

// A dedicated or shared worker: probes as asked by the first message, and
// a nested worker when the message asks for one.
constexpr char kWorker[] = R"(
function run(message, reply) {
  if (message.nested) {
    var inner = new Worker('/worker.js');
    inner.onmessage = function(e) { reply(e.data); };
    inner.postMessage({kind: message.kind, who: message.who});
    return;
  }
  probe(message.kind, message.who).then(reply);
}
onmessage = function(e) {
  run(e.data, function(r) { postMessage(r); });
};
onconnect = function(e) {
  var port = e.ports[0];
  port.onmessage = function(m) {
    run(m.data, function(r) { port.postMessage(r); });
  };
};
)";

// A service worker: probes when asked by a message, takes the page over at
// once, and fetches what a page it controls asks for itself (as a shop's
// worker that keeps pages for offline use does).
constexpr char kServiceWorker[] = R"(
self.addEventListener('install', function() { self.skipWaiting(); });
self.addEventListener('activate', function(e) {
  e.waitUntil(self.clients.claim());
});
self.addEventListener('message', function(e) {
  e.waitUntil(probe(e.data.kind, e.data.who).then(function(r) {
    e.source.postMessage(r);
  }));
});
self.addEventListener('fetch', function(e) {
  if (e.request.url.indexOf('-control') < 0 &&
      e.request.url.indexOf('-tracker') < 0) {
    return;
  }
  e.respondWith(fetch(e.request).catch(function() {
    return new Response('', {status: 599});
  }));
});
)";

// Takes the tracker and the control script in while the service worker
// installs.
constexpr char kImports[] = R"(
try { importScripts(TRACKER + '/service_import-tracker'); } catch (e) {}
try { importScripts(CONTROL + '/service_import-control'); } catch (e) {}
)";

std::string Report(const std::string& promise) {
  return "(" + promise + R"().then(function() {
  window.cefQuery({request: JSON.stringify({action: 'result', answer: 'done'})});
}, function(e) {
  window.cefQuery({request: JSON.stringify(
      {action: 'result', error: String(e)})});
});)";
}

constexpr char kRegister[] = R"(
function controlledBy(script) {
  return navigator.serviceWorker.register(script).then(function() {
    return navigator.serviceWorker.ready;
  }).then(function(reg) {
    if (navigator.serviceWorker.controller)
      return reg;
    return new Promise(function(resolve) {
      navigator.serviceWorker.oncontrollerchange = function() {
        resolve(reg);
      };
    });
  });
}
function askService(message) {
  return controlledBy('/sw.js').then(function(reg) {
    return new Promise(function(resolve) {
      navigator.serviceWorker.onmessage = function(e) { resolve(e.data); };
      reg.active.postMessage(message);
    });
  });
}
function askDedicated(message) {
  return new Promise(function(resolve) {
    var worker = new Worker('/worker.js');
    worker.onmessage = function(e) { resolve(e.data); };
    worker.postMessage(message);
  });
}
function askShared(message) {
  return new Promise(function(resolve) {
    var worker = new SharedWorker('/worker.js');
    worker.port.onmessage = function(e) { resolve(e.data); };
    worker.port.postMessage(message);
  });
}
)";

struct WorkerCase {
  const char* who;    // Names the case and its tracker and control paths.
  const char* start;  // A promise that settles once both were attempted.
  bool page_request;  // The page's client judges it, not the context's.
};

const WorkerCase kCases[] = {
    {"page", "probe('fetch', 'page')", true},
    {"dedicated", "askDedicated({kind: 'fetch', who: 'dedicated'})", true},
    {"dedicated_xhr", "askDedicated({kind: 'xhr', who: 'dedicated_xhr'})",
     true},
    {"dedicated_socket",
     "askDedicated({kind: 'socket', who: 'dedicated_socket'})", true},
    {"dedicated_events",
     "askDedicated({kind: 'events', who: 'dedicated_events'})", true},
    {"dedicated_import",
     "askDedicated({kind: 'import', who: 'dedicated_import'})", true},
    {"nested", "askDedicated({nested: true, kind: 'fetch', who: 'nested'})",
     true},
    {"shared", "askShared({kind: 'fetch', who: 'shared'})", false},
    {"shared_events", "askShared({kind: 'events', who: 'shared_events'})",
     false},
    {"shared_import", "askShared({kind: 'import', who: 'shared_import'})",
     false},
    {"service", "askService({kind: 'fetch', who: 'service'})", false},
    // The page's own fetch, which its service worker makes on its behalf.
    {"service_fetch_event",
     "controlledBy('/sw.js').then(function() {"
     "  return probe('fetch', 'service_fetch_event'); })",
     false},
    {"service_import", "controlledBy('/sw-import.js')", false},
    {"beacon", "probe('beacon', 'beacon')", true},
    {"audio_worklet", "probe('audio', 'audio_worklet')", true},
    {"paint_worklet", "probe('paint', 'paint_worklet')", true},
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
                              "';" + kProbe;
    page_url_ = "http://localhost" + port + "/";
    server_.Put("/", "<!doctype html><body><script>" + hosts + kRegister +
                         "</script></body>");
    server_.Put("/worker.js", hosts + kWorker, "text/javascript");
    server_.Put("/sw.js", hosts + kServiceWorker, "text/javascript");
    server_.Put("/sw-import.js", hosts + kImports + kServiceWorker,
                "text/javascript");
    const std::string who = GetParam().who;
    const std::string kAllowAll = "Access-Control-Allow-Origin: *\r\n";
    server_.Put("/" + who + "-tracker", "", "text/javascript", kAllowAll);
    server_.Put("/" + who + "-control", "", "text/javascript", kAllowAll);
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

TEST_P(ContentBlockerWorkerTest, TrackerRefusedOnceOrdinaryHostReached) {
  const WorkerCase& c = GetParam();
  const std::string who = c.who;
  ASSERT_TRUE(client_->OpenAndWaitForLoadEnd(page_url_, context_));
  CefRefPtr<CefDictionaryValue> answer = client_->Probe(Report(c.start));
  EXPECT_EQ("", answer->GetString("error").ToString());
  EXPECT_EQ("done", answer->GetString("answer").ToString());
  // The control request may still be on its way when the page hears back
  // (a beacon does not wait for its answer).
  EXPECT_TRUE(test_support::RunLoopUntil(
      [&] { return WasServed("/" + who + "-control"); }));
  EXPECT_FALSE(WasServed("/" + who + "-tracker"));
  EXPECT_EQ(
      R"({"blocked_by_category":{"ads":1},"blocked_by_domain":[{"count":1,"domain":"adnxs.localhost"}],"total_blocked":1})",
      blocker_->GetStatsJSON());
  EXPECT_EQ(c.page_request ? 1u : 0u, client_->refused().size());
}

INSTANTIATE_TEST_SUITE_P(Workers,
                         ContentBlockerWorkerTest,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WorkerCase>& info) {
                           return std::string(info.param.who);
                         });

}  // namespace
}  // namespace client
