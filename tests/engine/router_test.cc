// The message router over real pages: queries from the main frame and from a
// sub-frame of another origin, the order in which handlers are asked,
// unhandled and persistent queries, a client that reads or changes a query
// before the router hears it, cancellation by navigation, a page that lies
// about its sender, sub-frame identity across documents, a host page that
// reads or answers its sub-frame's queries, binary queries and answers, and
// the limits that keep a page from flooding the browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "support/local_http_server.h"

namespace engine_test {
namespace {

// Drives the message router from real pages and checks both ends of each query. A test adds
// handlers to the client's router, puts pages on the server and opens one; the page's script calls
// cefQuery and writes what it gets back into its title, which the test waits for. The handlers
// meanwhile record what reached the browser, so a test can compare the page's view with the
// browser's. Handlers have to be added before the page opens, since its scripts ask while it
// loads.
struct SeenQuery {
  std::string request;
  std::string frame_url;
  CefRefPtr<CefFrame> frame;
  bool is_main = false;
  bool persistent = false;
};

// Takes requests that start with its prefix; records what it saw.
class RecordingHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  // With `answer` false the handler takes matching queries but leaves them waiting, which the
  // tests of cancellation, limits and late answers need.
  explicit RecordingHandler(std::string prefix, bool answer = true)
      : prefix_(std::move(prefix)), answer_(answer) {}

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    // This is a test for a leading prefix: rfind at position 0 returns 0 for "ping" in "ping" and
    // npos for "ping" in "nobody". An empty prefix matches every request, so a handler made with
    // "" records anything that gets through.
    if (text.rfind(prefix_, 0) != 0)
      return false;
    // The address is copied now because the frame may be gone when a test looks at it. The frame
    // reference is kept as well, so that a test can later ask whether the frame is still valid.
    seen.push_back(
        {text, frame->GetURL().ToString(), frame, frame->IsMain(), persistent});
    if (!answer_) {
      // Returning true without an answer claims the query and leaves it pending. `held` keeps the
      // callbacks in order of arrival, `kept` just the latest.
      kept = callback;
      held.push_back(callback);
      return true;
    }
    if (persistent) {
      // The three answers are given before OnQuery returns, and the callback is kept so that a
      // test can send a fourth from outside the call.
      for (int i = 0; i < 3; ++i)
        callback->Success("tick");
      kept = callback;
    } else {
      callback->Success("re:" + text);
    }
    return true;
  }

  void OnQueryCanceled(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       int64_t query_id) override {
    ++canceled;
  }

  std::vector<SeenQuery> seen;
  CefRefPtr<Callback> kept;
  std::vector<CefRefPtr<Callback>> held;
  int canceled = 0;

 private:
  const std::string prefix_;
  const bool answer_;
};

// Takes only binary requests and answers, from the IO thread, with the bytes
// reversed.
class ReversingHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               CefRefPtr<const CefBinaryBuffer> request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const auto* data = static_cast<const uint8_t*>(request->GetData());
    // The bytes are copied into a vector because the answer is made in a later task on another
    // thread. An empty request gives an empty vector and so an answer of size zero.
    std::vector<uint8_t> reversed(data, data + request->GetSize());
    std::reverse(reversed.begin(), reversed.end());
    // Counted here and not in the posted task, so the counter is not touched from the IO thread.
    from_sub_frame += frame->IsMain() ? 0 : 1;
    CefPostTask(TID_IO, base::BindOnce(
                            [](CefRefPtr<Callback> callback,
                               std::vector<uint8_t> bytes) {
                              callback->Success(bytes.data(), bytes.size());
                            },
                            callback, std::move(reversed)));
    return true;
  }

  int from_sub_frame = 0;
};

// Takes requests that start with one of its prefixes and, when asked,
// notes its name and may remove another handler from the router.
class OrderedHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  OrderedHandler(std::string name,
                 std::vector<std::string> prefixes,
                 std::vector<std::string>* asked)
      : name_(std::move(name)), prefixes_(std::move(prefixes)), asked_(asked) {}

  // Arms a removal that takes place inside OnQuery when the request equals `request` exactly.
  // `other` is only removed from the router; it is not deleted here.
  void RemoveWhenAsked(CefRefPtr<CefMessageRouterBrowserSide> router,
                       const std::string& request,
                       Handler* other) {
    router_ = router;
    remove_request_ = request;
    remove_ = other;
  }

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    // The name is noted before the handler decides, so the shared list also shows handlers that
    // were asked and declined.
    asked_->push_back(name_ + ":" + text);
    // The removal runs while the router is still going through its handlers for this query, which
    // is the case under test: the rest of the round must neither skip a handler nor ask the
    // removed one.
    if (remove_ && text == remove_request_)
      router_->RemoveHandler(remove_);
    for (const std::string& prefix : prefixes_) {
      if (text.rfind(prefix, 0) == 0) {
        callback->Success(name_);
        return true;
      }
    }
    return false;
  }

 private:
  const std::string name_;
  const std::vector<std::string> prefixes_;
  std::vector<std::string>* asked_;
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  std::string remove_request_;
  Handler* remove_ = nullptr;
};

// Reads, and rewrites, the request of every query before the router hears
// it, as a client may.
class RewritingClient : public TestClient {
 public:
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    // Argument 2 holds the request text. It is changed in the message itself before the message
    // goes to the base class, so "ping" travels on as "rewritten ping".
    if (message->GetName().ToString() == "cefQueryMsg") {
      CefRefPtr<CefListValue> args = message->GetArgumentList();
      args->SetString(2, "rewritten " + args->GetString(2).ToString());
    }
    return TestClient::OnProcessMessageReceived(browser, frame, source_process,
                                                message);
  }
};

// Gives each test its own client and owns the handlers added through AddHandler. Opening a browser
// is left to the test, so that handlers and pages are in place first.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override { client_ = new TestClient(); }
  void TearDown() override {
    // The order matters: the router lets go of the handlers, then the browser closes, and only
    // then are the handlers deleted, so the router is not left with a pointer to a freed handler.
    // A handler that a test has already removed is passed to RemoveHandler once more here.
    for (auto* handler : handlers_)
      client_->router()->RemoveHandler(handler);
    client_->CloseAndWait();
    for (auto* handler : handlers_)
      delete handler;
  }
  // Takes ownership of `handler`, which has to come from new and must not be deleted by the test.
  // The pointer is returned in its own type so that the test can read the handler's records. With
  // `first` true it is asked before those already added.
  template <typename T>
  T* AddHandler(T* handler, bool first = false) {
    handlers_.push_back(handler);
    client_->router()->AddHandler(handler, first);
    return handler;
  }
  // Only the latest title is compared, so a page has to leave the awaited title standing; one that
  // is replaced quickly can be missed.
  bool WaitForTitle(const std::string& title) {
    return RunLoopUntil([&]() { return client_->last_title() == title; });
  }

  CefRefPtr<TestClient> client_;
  std::vector<CefMessageRouterBrowserSide::Handler*> handlers_;
};

TEST_F(RouterTest, MainFrameQueryIsAnsweredWithThePageUrl) {
  RecordingHandler* handler = AddHandler(new RecordingHandler("ping"));
  Pages()->Put("router/main.html",
               "<script>window.cefQuery({request: 'ping', onSuccess: "
               "function(r) { document.title = 'ok:' + r; }});</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/main.html"));
  // The handler turns "ping" into "re:ping", and the page puts "ok:" in front, so this title
  // proves the whole way there and back.
  ASSERT_TRUE(WaitForTitle("ok:re:ping"));
  ASSERT_EQ(1u, handler->seen.size());
  EXPECT_TRUE(handler->seen[0].is_main);
  EXPECT_EQ("enginetest://router/main.html", handler->seen[0].frame_url);
}

TEST_F(RouterTest, SubFrameQueryCarriesTheEngineOriginNotThePageClaim) {
  RecordingHandler* handler = AddHandler(new RecordingHandler("sub"));
  // The sub-frame claims to be another page; the engine knows better.
  Pages()->Put("child/frame.html",
               "<script>window.cefQuery({request: "
               "'sub {\"url\":\"https://bank.example/\"}', onSuccess: "
               "function(r) { parent.postMessage('sub-ok', '*'); }});"
               "</script>");
  // The sub-frame cannot set the title of the page, so it posts its result to the parent, whose
  // script puts it into the title the client hears.
  Pages()->Put("router/parent.html",
               "<script>addEventListener('message', function(e) {"
               "  if (e.data === 'sub-ok') document.title = 'sub-ok'; });"
               "</script><iframe src='enginetestalt://child/frame.html'>"
               "</iframe>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/parent.html"));
  ASSERT_TRUE(WaitForTitle("sub-ok"));
  ASSERT_EQ(1u, handler->seen.size());
  EXPECT_FALSE(handler->seen[0].is_main);
  // For a sub-frame the address is its origin with a slash, without "frame.html", whereas the main
  // frame's query above carried the full page address. The bank address inside the request text
  // has no influence on it.
  EXPECT_EQ("enginetestalt://child/", handler->seen[0].frame_url);
}

TEST_F(RouterTest, ForgedMessageEventsNeverReachHandlers) {
  RecordingHandler* handler = AddHandler(new RecordingHandler(""));
  // A page script builds a message event that pretends to come from a
  // bank's frame; only the real query afterwards may arrive.
  Pages()->Put(
      "router/forge.html",
      "<script>"
      "var fake = {__cefqt_query__: {type: 'query', context: 'x', id: 1,"
      "            request: 'forged', persistent: false}};"
      "window.dispatchEvent(new MessageEvent('message', {data: fake,"
      "    origin: 'https://bank.example', source: window}));"
      "window.cefQuery({request: 'real', onSuccess: function() {"
      "    document.title = 'done'; }});"
      "</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/forge.html"));
  ASSERT_TRUE(WaitForTitle("done"));
  // The forgery was dispatched before the real query was sent, and the handler takes any text, so
  // a forgery that got through would be a second entry here.
  ASSERT_EQ(1u, handler->seen.size());
  EXPECT_EQ("real", handler->seen[0].request);
}

TEST_F(RouterTest, UnhandledQueryFailsAsCanceled) {
  AddHandler(new RecordingHandler("ping"));
  Pages()->Put("router/unhandled.html",
               "<script>window.cefQuery({request: 'nobody', onFailure: "
               "function(code, msg) { document.title = code + ':' + msg; }});"
               "</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/unhandled.html"));
  // The only handler declines "nobody", so no one takes the query and the page's onFailure gets
  // code -1 with this text.
  EXPECT_TRUE(WaitForTitle("-1:The query has been canceled"));
}

TEST_F(RouterTest, HandlersAreAskedInTheirOrderUntilOneTakesTheQuery) {
  std::vector<std::string> asked;
  OrderedHandler* second =
      AddHandler(new OrderedHandler("second", {"q", "r"}, &asked));
  AddHandler(new OrderedHandler("third", {"q", "r"}, &asked));
  // Added last, but in front of the others; it takes nothing, and removes
  // the second handler when asked "r", which the third then takes.
  OrderedHandler* first =
      AddHandler(new OrderedHandler("first", {}, &asked), /*first=*/true);
  first->RemoveWhenAsked(client_->router(), "r", second);
  Pages()->Put("router/order.html",
               "<script>var got = [];"
               "function ask(request, next) {"
               "  window.cefQuery({request: request, onSuccess: function(r) {"
               "    got.push(r); next(); }, onFailure: function(c, m) {"
               "    got.push(c + ' ' + m); next(); }}); }"
               "ask('q', function() { ask('r', function() {"
               "  ask('s', function() { document.title = got.join(','); });"
               "}); });</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/order.html"));
  // The page asks one query after the other, each from the previous one's callback, so the order
  // is fixed. "q" is taken by the second handler, "r" by the third because the second has just
  // been removed, and "s" matches no prefix and fails.
  ASSERT_TRUE(WaitForTitle("second,third,-1 The query has been canceled"));
  // The first handler appears for each request although it takes none. The second appears for "q"
  // only: it was removed before its turn came for "r".
  EXPECT_EQ((std::vector<std::string>{"first:q", "second:q", "first:r",
                                      "third:r", "first:s", "third:s"}),
            asked);
}

TEST_F(RouterTest, PersistentQueryIsAnsweredSeveralTimesUntilCanceled) {
  RecordingHandler* handler = AddHandler(new RecordingHandler("watch"));
  Pages()->Put("router/persistent.html",
               "<script>var n = 0; var id = window.cefQuery({request: "
               "'watch', persistent: true, onSuccess: function() {"
               "  n++; if (n === 3) { document.title = 'count:' + n;"
               "  window.cefQueryCancel(id); } }});</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/persistent.html"));
  ASSERT_TRUE(WaitForTitle("count:3"));
  // The page sets its title before it calls cefQueryCancel, so the title can arrive first and the
  // cancellation needs a wait of its own.
  ASSERT_TRUE(RunLoopUntil([&]() { return handler->canceled == 1; }));
  ASSERT_EQ(1u, handler->seen.size());
  EXPECT_TRUE(handler->seen[0].persistent);
  // The callback of a canceled query is dead: answering it does nothing.
  handler->kept->Success("late");
  // Null for both browser and handler counts the queries of every browser and every handler.
  EXPECT_EQ(0, client_->router()->GetPendingCount(nullptr, nullptr));
}

TEST_F(RouterTest, AnswersGivenAtOnceAndLaterArriveInOrder) {
  RecordingHandler* handler = AddHandler(new RecordingHandler("watch"));
  Pages()->Put("router/order.html",
               "<script>var got = []; window.cefQuery({request: 'watch', "
               "persistent: true, onSuccess: function(r) { got.push(r);"
               "  document.title = got.join(','); }});</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/order.html"));
  ASSERT_TRUE(WaitForTitle("tick,tick,tick"));
  // The first three answers were given inside OnQuery and this one comes after it has returned.
  // The page joins all answers in order of arrival, so a lost, doubled or overtaking answer would
  // change the title.
  handler->kept->Success("later");
  EXPECT_TRUE(WaitForTitle("tick,tick,tick,later"));
}

TEST_F(RouterTest, MainFramePageScriptsNeitherSeeNorForgeItsTraffic) {
  AddHandler(new RecordingHandler("ping"));
  // Page listeners see none of the bridge's events (only the page's own
  // forgery); an answer the page makes up is ignored.
  Pages()->Put(
      "router/snoop.html",
      "<script>var seen = 0;"
      "['__cefqt_query_event__', '__cefqt_response_event__',"
      " '__cefqt_link_event__', '__cefqt_relay_ready_event__'].forEach("
      "  function(type) { [window, document].forEach(function(target) {"
      "    target.addEventListener(type, function(e) {"
      "      if (!e.forgedHere) seen++; }, true); }); });"
      "window.cefQuery({request: 'ping', onSuccess: function(r) {"
      "  document.title = r + ' seen ' + seen; }});"
      "var forged = new CustomEvent('__cefqt_response_event__', {detail:"
      "  JSON.stringify({id: 1, success: true, response: 'forged',"
      "                  done: true})});"
      "forged.forgedHere = true;"
      "dispatchEvent(forged);"
      "</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/snoop.html"));
  // The page counts until its real answer arrives, so the zero covers both the query and the
  // answer. Had the made-up answer been accepted, the title would begin with "forged".
  EXPECT_TRUE(WaitForTitle("re:ping seen 0"));
}

// The top frame's half of the bridge talks to the engine's relay through a
// node it handed over before the page's scripts ran. The page has no way to
// the web channel, and a node of its own offered as that link, or events it
// fires, carry no query to the browser.
TEST_F(RouterTest, MainFramePageCanNeitherReachTheChannelNorTakeOverTheLink) {
  // The empty prefix takes any request, so each of the page's attempts would show up in `seen` if
  // it reached the browser.
  RecordingHandler* handler = AddHandler(new RecordingHandler(""));
  Pages()->Put(
      "router/takeover.html",
      "<script>var found = typeof qt === 'undefined' ? 'no-channel' : 'qt';"
      "var fake = document.createComment('ctx token');"
      "document.documentElement.appendChild(fake);"
      "fake.dispatchEvent(new Event('__cefqt_link_event__',"
      "                             {bubbles: true}));"
      "fake.data = 'q1 00 forged-through-own-node';"
      "fake.dispatchEvent(new Event('__cefqt_query_event__'));"
      "dispatchEvent(new Event('__cefqt_relay_ready_event__'));"
      "fake.data = 'q2 00 forged-after-ready';"
      "fake.dispatchEvent(new Event('__cefqt_query_event__'));"
      "dispatchEvent(new Event('__cefqt_query_event__'));"
      "window.cefQuery({request: 'real', onSuccess: function(r) {"
      "  document.title = found + ' ' + r; }});"
      "</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/takeover.html"));
  // "no-channel" means that the name qt is undefined in the page's own scripts. The genuine query
  // is sent after all the attempts and still gets its answer, so they have not broken the link
  // either.
  ASSERT_TRUE(WaitForTitle("no-channel re:real"));
  ASSERT_EQ(1u, handler->seen.size());
  EXPECT_EQ("real", handler->seen[0].request);
  EXPECT_TRUE(handler->seen[0].is_main);
}

TEST_F(RouterTest, PendingQueryIsCanceledWhenThePageNavigates) {
  RecordingHandler* handler =
      AddHandler(new RecordingHandler("hold", /*answer=*/false));
  Pages()->Put("router/hold.html",
               "<script>window.cefQuery({request: 'hold', onSuccess: "
               "function() {}});</script>");
  Pages()->Put("router/next.html", "<title>next</title>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/hold.html"));
  ASSERT_TRUE(RunLoopUntil([&]() { return handler->seen.size() == 1; }));
  // The query has to be pending before the navigation starts; otherwise the zero at the end would
  // prove nothing.
  EXPECT_EQ(1, client_->router()->GetPendingCount(client_->browser(), handler));
  client_->browser()->GetMainFrame()->LoadURL("enginetest://router/next.html");
  ASSERT_TRUE(RunLoopUntil([&]() { return handler->canceled == 1; }));
  EXPECT_EQ(0, client_->router()->GetPendingCount(client_->browser(), handler));
}

// Sub-frames come and go on a page as it changes; a query a removed frame
// left waiting is canceled with it, so that neither the router nor the
// handler keeps anything of the frames that are gone.
TEST_F(RouterTest, QueriesOfRemovedSubFramesAreCanceled) {
  RecordingHandler* handler =
      AddHandler(new RecordingHandler("hold", /*answer=*/false));
  Pages()->Put("child/hold.html",
               "<script>window.cefQuery({request: 'hold' + location.search,"
               "  onSuccess: function() {}});"
               "window.cefQuery({request: 'hold-persistent', persistent: true,"
               "  onSuccess: function() {}});</script>");
  Pages()->Put("router/churn.html",
               "<script>function add(n) {"
               "  var f = document.createElement('iframe');"
               "  f.src = 'enginetestalt://child/hold.html?' + n;"
               "  document.body.appendChild(f); }"
               "function removeAll() {"
               "  document.querySelectorAll('iframe').forEach("
               "      function(f) { f.remove(); }); }"
               "</script><body></body>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/churn.html"));
  constexpr int kRounds = 5;
  constexpr int kFramesPerRound = 4;
  for (int round = 1; round <= kRounds; ++round) {
    // Each frame gets its own number in its address, such as 200 to 203 in round 2, so no two
    // frames load the same address.
    client_->browser()->GetMainFrame()->ExecuteJavaScript(
        "for (var i = 0; i < " + std::to_string(kFramesPerRound) +
            "; i++) add(" + std::to_string(round) + " * 100 + i);",
        "", 0);
    // Each frame sends one ordinary and one persistent query, and `seen` is never cleared: the
    // total is 8 after round 1, 16 after round 2 and 40 after round 5.
    const size_t asked = 2u * kFramesPerRound * round;
    ASSERT_TRUE(RunLoopUntil([&]() { return handler->seen.size() == asked; }))
        << "round " << round << ": " << handler->seen.size() << " queries";
    // Only this round's 8 queries may be waiting, whereas `seen` counts all rounds. A higher
    // number would mean that an earlier round left something behind.
    EXPECT_EQ(2 * kFramesPerRound,
              client_->router()->GetPendingCount(client_->browser(), handler));
    client_->browser()->GetMainFrame()->ExecuteJavaScript("removeAll();", "",
                                                          0);
    // The count over all browsers and handlers is awaited, because the browser hears of the
    // removed frames some time after the script ran.
    ASSERT_TRUE(RunLoopUntil([&]() {
      return client_->router()->GetPendingCount(nullptr, nullptr) == 0;
    })) << "round "
        << round;
    // The handler was told of each cancellation exactly once, so its running count equals the
    // number of queries seen so far. The one frame left is the main frame.
    EXPECT_EQ(static_cast<int>(asked), handler->canceled);
    EXPECT_EQ(1u, client_->browser()->GetFrameCount());
  }
}

// A page whose sub-frame from `frame_url` asks `request` once loaded.
std::string FramingPage(const std::string& frame_url) {
  // The page copies each text message it receives into its title and ignores messages of other
  // types. The address goes into a single-quoted attribute as it is, so it must not contain a
  // single quote.
  return "<script>addEventListener('message', function(e) {"
         "  if (typeof e.data === 'string') document.title = e.data; });"
         "</script><iframe src='" +
         frame_url + "'></iframe>";
}

// The frame reports to its parent because only the top page's title is heard: the request "doc-a"
// is answered "re:doc-a" and shows as "got:re:doc-a". The request is placed in a script string
// without escaping, so it must not contain quotes or backslashes.
std::string AskingFrame(const std::string& request) {
  return "<script>window.cefQuery({request: '" + request +
         "', onSuccess: function(r) { parent.postMessage('got:' + r, '*'); "
         "}});</script>";
}

TEST_F(RouterTest, SubFrameIdentityBelongsToItsDocument) {
  RecordingHandler* handler = AddHandler(new RecordingHandler("doc"));
  Pages()->Put("child/a.html", AskingFrame("doc-a"));
  Pages()->Put("other/b.html", AskingFrame("doc-b"));
  Pages()->Put("router/a.html", FramingPage("enginetestalt://child/a.html"));
  Pages()->Put("router/b.html", FramingPage("enginetest://other/b.html"));
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/a.html"));
  ASSERT_TRUE(WaitForTitle("got:re:doc-a"));
  client_->browser()->GetMainFrame()->LoadURL("enginetest://router/b.html");
  ASSERT_TRUE(WaitForTitle("got:re:doc-b"));

  ASSERT_EQ(2u, handler->seen.size());
  // These are references into the handler's vector, so no further query may arrive while they are
  // in use.
  const SeenQuery& first = handler->seen[0];
  const SeenQuery& second = handler->seen[1];
  EXPECT_EQ("enginetestalt://child/", first.frame_url);
  EXPECT_EQ("enginetest://other/", second.frame_url);
  // The frames belong to different documents, so they must differ in identity, although each is
  // the first sub-frame of its page.
  EXPECT_NE(first.frame->GetIdentifier(), second.frame->GetIdentifier());
  // The first page's frame went with its document.
  EXPECT_FALSE(first.frame->IsValid());
  EXPECT_TRUE(second.frame->IsValid());
  // The main frame and the second page's one sub-frame; a frame left over from the first page
  // would make it 3.
  EXPECT_EQ(2u, client_->browser()->GetFrameCount());
}

TEST_F(RouterTest, RemovedAndReplacedSubFramesAreForgotten) {
  RecordingHandler* handler = AddHandler(new RecordingHandler("many"));
  Pages()->Put("child/many.html", AskingFrame("many"));
  // All four answers read the same, so the page counts them and sets its title at the fourth.
  std::string page =
      "<script>var answers = 0; addEventListener('message', function(e) {"
      "  if (e.data === 'got:re:many' && ++answers === 4)"
      "    document.title = 'all'; });</script>";
  for (int i = 0; i < 4; ++i)
    page += "<iframe src='enginetestalt://child/many.html'></iframe>";
  Pages()->Put("router/many.html", page);
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/many.html"));
  ASSERT_TRUE(WaitForTitle("all"));
  ASSERT_EQ(5u, client_->browser()->GetFrameCount());

  // One frame loads a new document of the same origin: a new frame; two
  // frames are removed from the page.
  client_->browser()->GetMainFrame()->ExecuteJavaScript(
      "var f = document.querySelectorAll('iframe');"
      "f[0].src = 'enginetestalt://child/many.html?again';"
      "f[1].remove(); f[2].remove();",
      "", 0);
  // Four queries came from the first load and the fifth comes from the reloaded frame. Of the 5
  // frames two are removed, and the reloaded one replaces its predecessor, which leaves 3. Both
  // are awaited together because they can come about in either order.
  ASSERT_TRUE(RunLoopUntil([&]() {
    return handler->seen.size() == 5 &&
           client_->browser()->GetFrameCount() == 3;
  }));
  EXPECT_FALSE(handler->seen[0].frame->IsValid());
  EXPECT_TRUE(handler->seen[4].frame->IsValid());
  EXPECT_NE(handler->seen[0].frame->GetIdentifier(),
            handler->seen[4].frame->GetIdentifier());
}

TEST_F(RouterTest, HostPageNeitherReadsNorAnswersItsSubFrameQueries) {
  // The handler does not answer by itself, which gives the host page time to send its forged
  // answer first.
  RecordingHandler* handler =
      AddHandler(new RecordingHandler("secret", /*answer=*/false));
  Pages()->Put("child/held.html", AskingFrame("secret"));
  // The host page listens for every message and answers anything that looks
  // like a query before the browser does.
  Pages()->Put(
      "router/host.html",
      "<script>var seen = 0;"
      "function forge(win, context, id) {"
      "  win.postMessage({__cefqt_response__: {context: context, id: id,"
      "      success: true, response: 'forged', done: true}}, '*'); }"
      "addEventListener('message', function(e) {"
      "  var q = e.data && e.data.__cefqt_query__;"
      "  if (q) { seen++; forge(e.source, q.context, q.id); }"
      "  if (typeof e.data === 'string') document.title = e.data; }, true);"
      "</script><iframe src='enginetestalt://child/held.html'></iframe>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/host.html"));
  ASSERT_TRUE(RunLoopUntil([&]() { return handler->held.size() == 1; }));
  // The genuine answer goes out only now. If the host's script had seen the query, its forged
  // answer would have been on its way before this one.
  handler->held[0]->Success("genuine");
  ASSERT_TRUE(WaitForTitle("got:genuine"));

  // `seen` is a global of the host page, so this script can read it after the sub-frame's answer
  // has gone through the page.
  client_->browser()->GetMainFrame()->ExecuteJavaScript(
      "document.title = 'host saw ' + seen;", "", 0);
  EXPECT_TRUE(WaitForTitle("host saw 0"));
}

TEST_F(RouterTest, BinaryQueriesGetBinaryAnswersFromAnyFrame) {
  ReversingHandler* handler = AddHandler(new ReversingHandler());
  // Wraps cefQuery in a promise so that several queries can be awaited together. A failure rejects
  // with "code:message", which the page below catches and treats as a result.
  const char kAsk[] =
      "function ask(request) { return new Promise(function(res, rej) {"
      "  cefQuery({request: request, onSuccess: res, onFailure:"
      "    function(code, msg) { rej(code + ':' + msg); }}); }); }";
  Pages()->Put("child/binary.html",
               std::string("<script>") + kAsk +
                   "ask(new Uint8Array([1, 2, 250]).buffer).then(function(r) {"
                   "  parent.postMessage('sub:' +"
                   "      Array.from(new Uint8Array(r)).join(','), '*'); });"
                   "</script>");
  // Large enough to cross the page script's chunking, plus an empty buffer
  // and a text request, which only text handlers see.
  Pages()->Put(
      "router/binary.html",
      std::string("<script>") + kAsk +
          "var n = 70000, out = new Uint8Array(n);"
          "for (var i = 0; i < n; i++) out[i] = (i * 7) & 255;"
          "var sub = new Promise(function(res) {"
          "  addEventListener('message', function(e) { res(e.data); }); });"
          "Promise.all([ask(out.buffer), ask(new ArrayBuffer(0)),"
          "             ask('text').catch(function(e) { return e; }), sub])"
          ".then(function(r) {"
          "  var back = new Uint8Array(r[0]);"
          "  var same = r[0] instanceof ArrayBuffer && back.length === n &&"
          "      back.every(function(v, i) { return v === out[n - 1 - i]; });"
          "  document.title = [same, r[1] instanceof ArrayBuffer,"
          "      r[1].byteLength, r[2], r[3]].join('|'); });"
          "</script><iframe src='enginetestalt://child/binary.html'>"
          "</iframe>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/binary.html"));
  // The fields in order: the 70000 bytes came back exactly reversed, the empty request was
  // answered with an ArrayBuffer, its length is 0, the text request failed because this handler
  // overrides only the binary OnQuery, and the sub-frame's bytes 1, 2, 250 came back as 250, 2, 1.
  ASSERT_TRUE(
      WaitForTitle("true|true|0|-1:The query has been canceled|sub:250,2,1"))
      << client_->last_title();
  // Only the sub-frame's query counts; the two binary queries of the main frame add 0.
  EXPECT_EQ(1, handler->from_sub_frame);
}

class RouterClientTest : public RouterTest {
 protected:
  // Replaces the base SetUp so that the client is the rewriting one; the inherited TearDown cleans
  // up as before.
  void SetUp() override { client_ = new RewritingClient(); }
};

TEST_F(RouterClientTest, QueryArgumentsAClientChangedAreWhatHandlersSee) {
  RecordingHandler* handler = AddHandler(new RecordingHandler("rewritten"));
  Pages()->Put("router/rewrite.html",
               "<script>window.cefQuery({request: 'ping', onSuccess: "
               "function(r) { document.title = r; }});</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://router/rewrite.html"));
  // The page asked "ping", the client made it "rewritten ping", and the handler's prefix matches
  // only the changed text, so an unchanged query would have failed.
  ASSERT_TRUE(WaitForTitle("re:rewritten ping"));
  ASSERT_EQ(1u, handler->seen.size());
  EXPECT_EQ("rewritten ping", handler->seen[0].request);
}

// A web page may have 32 queries waiting and send 1 MiB of text at most; the
// rest fail in the page itself and never reach a handler. A canceled query
// frees its place. Pages of the application's own schemes get more room.
struct PageLimitCase {
  const char* name;
  bool web_page;
  // The largest request that is still sent, counted in characters for text and in bytes for
  // binary; one more is refused.
  size_t request_limit;
  int pending_limit;
};

class RouterLimitTest : public RouterTest,
                        public testing::WithParamInterface<PageLimitCase> {};

TEST_P(RouterLimitTest, OversizedAndSurplusQueriesFailInThePage) {
  const PageLimitCase& c = GetParam();
  RecordingHandler* handler =
      AddHandler(new RecordingHandler("hold", /*answer=*/false));
  // 100 more than may wait: 132 for the web page and 1124 for the application's page.
  const int flood = c.pending_limit + 100;
  // The page groups its failures by message and sets the title at failure 102: two oversized
  // requests and 100 surplus ones. "hold" is 4 characters, so limit - 3 more make one too many and
  // limit - 4 more fit exactly. That fitting request and the loop from 1 make up `flood` queries
  // of allowed size. The keys are sorted so that the title does not depend on the order of the
  // failures.
  const std::string page =
      "<script>var fails = {}, total = 0;"
      "function fail(code, message) {"
      "  fails[code + ':' + message] = (fails[code + ':' + message] || 0) + 1;"
      "  if (++total === " +
      std::to_string(flood - c.pending_limit + 2) +
      ") document.title = Object.keys(fails).sort().map(function(k) {"
      "    return k + '=' + fails[k]; }).join('|'); }"
      "function ask(text) {"
      "  return cefQuery({request: text, onFailure: fail}); }"
      // One character over the limit, and a binary request over it.
      "ask('hold' + 'x'.repeat(" +
      std::to_string(c.request_limit - 3) +
      "));"
      "cefQuery({request: new ArrayBuffer(" +
      std::to_string(c.request_limit + 1) +
      "), onFailure: fail});"
      // Exactly the limit: it is sent.
      "var first = ask('hold' + 'x'.repeat(" +
      std::to_string(c.request_limit - 4) +
      "));"
      "for (var i = 1; i < " +
      std::to_string(flood) +
      "; i++) ask('hold');"
      "function cancelFirst() { cefQueryCancel(first); ask('hold-after'); }"
      "</script>";
  test_support::LocalHttpServer server;
  std::string url;
  // The same script is served either over HTTP or through the application's scheme, so only the
  // kind of page decides which limits apply.
  if (c.web_page) {
    server.Put("/flood.html", page);
    url = server.Url("/flood.html");
  } else {
    Pages()->Put("router/flood.html", page);
    url = "enginetest://router/flood.html";
  }
  ASSERT_TRUE(OpenBrowser(client_, url));
  // For both cases this is 2 oversized and 100 surplus failures. The oversized requests must not
  // take up a place, or the second number would be higher.
  const std::string expected =
      "-1:Request too large=2|-1:Too many pending queries=" +
      std::to_string(flood - c.pending_limit);
  // Megabytes of text take their time on a busy machine.
  constexpr int kLongWaitMs = 120000;
  ASSERT_TRUE(RunLoopUntil([&]() { return client_->last_title() == expected; },
                           kLongWaitMs))
      << client_->last_title();
  // The failures arise in the page itself, so the title can be complete before the accepted
  // queries have reached the handler.
  ASSERT_TRUE(RunLoopUntil(
      [&]() {
        return handler->seen.size() == static_cast<size_t>(c.pending_limit);
      },
      kLongWaitMs));
  // The query of exactly the permitted size was the first one accepted, so it is the first to
  // arrive, and it arrives at full length.
  EXPECT_EQ(c.request_limit, handler->seen[0].request.size());

  client_->browser()->GetMainFrame()->ExecuteJavaScript("cancelFirst();", "",
                                                        0);
  // All places are taken, so the new query can get through only if the cancellation has freed one.
  // The handler then sees one more, 33 for the web page; otherwise the query would fail in the
  // page and this wait would run out.
  ASSERT_TRUE(RunLoopUntil([&]() {
    return handler->seen.size() == static_cast<size_t>(c.pending_limit) + 1;
  }));
  EXPECT_EQ("hold-after", handler->seen.back().request);
}

INSTANTIATE_TEST_SUITE_P(PageKinds,
                         RouterLimitTest,
                         testing::Values(PageLimitCase{"WebPage", true,
                                                       1024 * 1024, 32},
                                         PageLimitCase{"AppSchemePage", false,
                                                       16 * 1024 * 1024, 1024}),
                         [](const testing::TestParamInfo<PageLimitCase>& info) {
                           // The name becomes the end of the test's name, so it may contain only
                           // letters, digits and underscores and has to differ between the cases.
                           return info.param.name;
                         });

}  // namespace
}  // namespace engine_test
