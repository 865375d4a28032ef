// The user's activation of a page, as the router hands it to handlers with
// each query: a real click in the page gives its next query one, whichever
// frame sends it, for 5 seconds; a page's own script, its own click() and
// dispatched events, keys typed into it, a right click and a click on the
// document before it give none, a key typed after a click ends it, and one
// click gives one.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/user_activation.h"
#include "engine_test_util.h"
#include "page_hooks/periphery_registry.h"
#include "support/page_clicks.h"

namespace engine_test {
namespace {

// Takes every query and notes "<request>:<gesture or none>".
class GestureHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  // Returning true claims the query, so no handler after this one gets it.
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               bool user_gesture,
               CefRefPtr<Callback> callback) override {
    // A query "click" sent with an activation is noted as "click:gesture", one without as
    // "click:none".
    seen.push_back(request.ToString() + (user_gesture ? ":gesture" : ":none"));
    // Answering at once ends the query, so none is left open when the handler is removed.
    callback->Success("");
    return true;
  }

  // In order of arrival; the test compares the whole list, so order and extra entries count.
  std::vector<std::string> seen;
};

// What the test does to the page once it has loaded.
enum class Step {
  kNothing,
  kLeftClick,
  // The first click shows that the page takes input, and its query uses up that activation. The
  // second click is the one being tested.
  kTwoLeftClicks,
  kTwoLeftClicksThenKey,
  kRightClick,
  kKey
};

// One page and what it should send. The name becomes part of the test's name, so it must be unique
// and made of letters and digits.
struct ActivationCase {
  const char* name;
  // The page's script; ask(text) sends a query. The page fills the view.
  const char* script;
  Step step;
  // The exact list in order, without the "ready:none" that the test removes first.
  std::vector<std::string> expected;
};

// Leaves the script element open: whoever uses it appends its own script and the closing tag. The
// body is as tall as the view, so a click in the middle lands on it.
constexpr char kPagePrefix[] =
    "<body style='margin:0;height:100vh'><script>"
    "function ask(text) { cefQuery({request: text}); }";

class UserActivationTest : public ::testing::TestWithParam<ActivationCase> {
 protected:
  void SetUp() override {
    client_ = new TestClient();
    // Placed first so that it takes the queries ahead of the client's own handlers.
    client_->router()->AddHandler(&handler_, /*first=*/true);
  }
  void TearDown() override {
    // The router holds a plain pointer to handler_, which is destroyed before client_, so it has
    // to be taken out here.
    client_->router()->RemoveHandler(&handler_);
    client_->CloseAndWait();
  }

  CefRefPtr<TestClient> client_;
  GestureHandler handler_;
};

TEST_P(UserActivationTest, QueriesCarryOnlyTheUsersClick) {
  const ActivationCase& c = GetParam();
  // All three pages are stored for each case, before the browser opens. This one is reached only
  // by the case whose click navigates.
  Pages()->Put("activation/next.html",
               std::string(kPagePrefix) + "ask('next-load');</script>");
  // The sub-frame case loads this under a different scheme than the page around it, so the query
  // comes from a frame of another origin.
  Pages()->Put("activation/frame.html",
               std::string(kPagePrefix) +
                   "addEventListener('mousedown', function() {"
                   "  ask('in-frame'); });</script>");
  // The sub-frame case's script first closes the element opened by the prefix, adds its iframe and
  // opens a new script element, so the closing tag added here still matches.
  Pages()->Put("activation/page.html",
               std::string(kPagePrefix) + c.script + "</script>");
  CefRefPtr<CefBrowser> browser =
      OpenBrowser(client_, "enginetest://activation/page.html");
  ASSERT_TRUE(browser);
  // Input has to go through the real widget: events made by a script inside the page are what
  // other cases show to give no activation.
  QWebEngineView* view =
      cefqt::PeripheryViewForBrowser(browser->GetIdentifier());
  ASSERT_TRUE(view);
  // Puts the click point (200, 150) in the middle of the view.
  view->resize(400, 300);
  view->show();
  ASSERT_TRUE(test_support::ActivateWindowOf(view));
  // The page's load script has spoken, with no activation; a sub-frame has
  // loaded.
  ASSERT_TRUE(RunLoopUntil([&] { return !handler_.seen.empty(); }));
  ASSERT_EQ("ready:none", handler_.seen[0]);
  // Emptying the list matters for the steps below, which take a non-empty list as the sign that
  // the page has reacted to input.
  std::erase(handler_.seen, "ready:none");

  const QPoint at(200, 150);
  const auto type_a = [&] {
    view->setFocus();
    // Qt hands a view's keyboard input to its focus proxy when it has one, so the events are sent
    // there.
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(target, &release);
  };
  switch (c.step) {
    case Step::kNothing:
      break;
    case Step::kLeftClick:
    case Step::kTwoLeftClicks:
    case Step::kTwoLeftClicksThenKey:
    case Step::kRightClick: {
      const Qt::MouseButton button =
          c.step == Step::kRightClick ? Qt::RightButton : Qt::LeftButton;
      // The first clicks may come before the page's widget takes input.
      RunLoopUntil([&] {
        // Each round clicks and then gives the page up to a second to send a query. A click that
        // comes too early produces none and is repeated; the first query ends the rounds.
        test_support::ClickPage(view, at, button);
        return RunLoopUntil([&] { return !handler_.seen.empty(); }, 1000);
      });
      // Once it takes them, a second click is the page's.
      if (c.step == Step::kTwoLeftClicks ||
          c.step == Step::kTwoLeftClicksThenKey) {
        // Sent once, without a retry: the page counts its clicks and starts its timer at exactly
        // the second.
        test_support::ClickPage(view, at, button);
      }
      // The key follows the second click at once, well before the page's 1500 ms timer sends the
      // query that should find no activation.
      if (c.step == Step::kTwoLeftClicksThenKey)
        type_a();
      break;
    }
    case Step::kKey:
      // The same retry as for clicks, with the page's keydown query as the sign that a key
      // arrived.
      RunLoopUntil([&] {
        type_a();
        return RunLoopUntil([&] { return !handler_.seen.empty(); }, 1000);
      });
      break;
  }
  // More queries than expected also end this wait; the comparison below then reports them. The
  // wait's own limit must be longer than 5500 ms, the longest timer among the pages.
  EXPECT_TRUE(
      RunLoopUntil([&] { return handler_.seen.size() >= c.expected.size(); }));
  // A second's grace for queries that should not come.
  RunLoopUntil([] { return false; }, 1000);
  EXPECT_EQ(c.expected, handler_.seen);
}

// With a life of 5 seconds, a query 1500 ms after its click still carries the activation and one
// after 5500 ms does not. Two queries from one mousedown show that the first uses it up. In the
// timed cases the page ignores its first click except for the query "first", so the delay runs
// from the second. The case with the page's own events tells a real mousedown from a made one by
// isTrusted, so a stray real click would appear as "trusted" and fail.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    UserActivationTest,
    testing::Values(
        ActivationCase{"PageScriptAlone",
                       "ask('ready'); setTimeout(function() { ask('timer'); },"
                       " 500);",
                       Step::kNothing,
                       {"timer:none"}},
        ActivationCase{"LeftClickGivesItsNextQueryOne",
                       "ask('ready'); addEventListener('mousedown', function()"
                       " { ask('click'); ask('same-click'); });",
                       Step::kLeftClick,
                       {"click:gesture", "same-click:none"}},
        ActivationCase{"TheClickLastsForALaterQuery",
                       "ask('ready'); var clicks = 0;"
                       "addEventListener('mousedown', function() {"
                       " if (++clicks == 1) ask('first');"
                       " else if (clicks == 2) setTimeout(function() {"
                       " ask('later'); }, 1500); });",
                       Step::kTwoLeftClicks,
                       {"first:gesture", "later:gesture"}},
        ActivationCase{"TheClickExpires",
                       "ask('ready'); var clicks = 0;"
                       "addEventListener('mousedown', function() {"
                       " if (++clicks == 1) ask('first');"
                       " else if (clicks == 2) setTimeout(function() {"
                       " ask('expired'); }, 5500); });",
                       Step::kTwoLeftClicks,
                       {"first:gesture", "expired:none"}},
        ActivationCase{"AKeyTypedAfterTheClickEndsIt",
                       "ask('ready'); var clicks = 0;"
                       "addEventListener('mousedown', function() {"
                       " if (++clicks == 1) ask('first');"
                       " else if (clicks == 2) setTimeout(function() {"
                       " ask('after-typing'); }, 1500); });",
                       Step::kTwoLeftClicksThenKey,
                       {"first:gesture", "after-typing:none"}},
        ActivationCase{"APagesOwnClickAndEventsGiveNone",
                       "ask('ready'); setTimeout(function() {"
                       " var b = document.createElement('button');"
                       " document.body.appendChild(b);"
                       " b.addEventListener('click', function() {"
                       " ask('synthetic-click'); });"
                       " b.click();"
                       " addEventListener('mousedown', function(e) {"
                       " ask(e.isTrusted ? 'trusted' : 'dispatched'); });"
                       " dispatchEvent(new MouseEvent('mousedown'));"
                       " }, 300);",
                       Step::kNothing,
                       {"synthetic-click:none", "dispatched:none"}},
        ActivationCase{"RightClickGivesNone",
                       "ask('ready'); addEventListener('mousedown', function()"
                       " { ask('right'); }); addEventListener('contextmenu',"
                       " function(e) { e.preventDefault(); });",
                       Step::kRightClick,
                       {"right:none"}},
        ActivationCase{"KeysGiveNone",
                       "ask('ready'); addEventListener('keydown', function()"
                       " { ask('key'); });",
                       Step::kKey,
                       {"key:none"}},
        ActivationCase{"AClickIsNotTheNextDocuments",
                       "ask('ready'); addEventListener('mousedown', function()"
                       " { location.href = 'next.html'; });",
                       Step::kLeftClick,
                       {"next-load:none"}},
        ActivationCase{
            "AClickInASubFrameGoesWithItsQuery",
            "</script><iframe src='enginetestalt://activation/frame.html'"
            " style='border:0;width:100%;height:100%'"
            " onload='ask(\"ready\")'></iframe><script>",
            Step::kLeftClick,
            {"in-frame:gesture"}}),
    [](const testing::TestParamInfo<ActivationCase>& info) {
      return info.param.name;
    });

// How long an activation lasts, and what ends it, as the browser's clock
// has it.
TEST(UserActivationRuleTest, LastsFiveSecondsOnceForTheDocument) {
  using cefqt::UserActivation;
  // The rule takes its times as arguments, so the test picks instants on the clock and never
  // waits.
  const UserActivation::Clock::time_point start{};
  const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  struct RuleCase {
    const char* name;
    bool noted;
    bool forgotten;
    int taken_after_ms;
    bool expected;
  };
  // The limit is exclusive: 4999 ms is still in time and 5000 ms is too late.
  const RuleCase cases[] = {
      {"none noted", false, false, 0, false},
      {"at once", true, false, 0, true},
      {"just within", true, false, 4999, true},
      {"expired", true, false, 5000, false},
      {"a new document came", true, true, 10, false},
  };
  for (const RuleCase& c : cases) {
    // A fresh object for each case, so nothing noted in one carries into the next.
    UserActivation activation;
    // Note comes before Forget, since the last case is about dropping an activation that exists.
    if (c.noted)
      activation.Note(at(0));
    if (c.forgotten)
      activation.Forget();
    // Both calls use the same instant, so the second answer is false because of the first Take and
    // not because time went by.
    EXPECT_EQ(c.expected, activation.Take(at(c.taken_after_ms))) << c.name;
    // Taken or not, it is gone.
    EXPECT_FALSE(activation.Take(at(c.taken_after_ms))) << c.name;
  }
}

}  // namespace
}  // namespace engine_test
