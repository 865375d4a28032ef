// What a page may do to the window it is shown in, tried as a person would
// meet it, with real clicks and keys under a window manager:
// - a page's window.close() (or its opener's) closes its own tab only, and a
//   tab the user opened by typing ignores it;
// - a page opens no window without a click, and one click opens one;
// - a page's leave-page question holds its own window only: another window
//   takes keys meanwhile, it is asked once, and "leave" goes on with what
//   brought it, the page's handler running once for each navigation;
// - what a page says can't act as the browser's own word: the engine's
//   marks said through a blank frame neither stop nor redirect what the
//   user chose after "leave", nor open a dialog that holds other windows;
//   and a page that navigates after each question asks no more after
//   "stay".

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

// Pages the tests click: each control a full-width block 80 pixels tall,
// the n-th one from 80 * n down.
std::string Control(int index, const std::string& element) {
  return "<div style='position:absolute;left:0;right:0;height:80px;top:" +
         std::to_string(80 * index) + "px'>" + element + "</div>";
}

std::string Page(const std::string& title,
                 const std::string& body,
                 const std::string& script = "") {
  return "<!DOCTYPE html><html><head><title>" + title +
         "</title><style>button,a,input{display:block;width:100%;height:"
         "100%;margin:0;box-sizing:border-box}</style></head>"
         "<body style='margin:0'>" +
         body + "<script>" + script + "</script></body></html>";
}

const std::string kOpenerPage = Page(
    "Opener",
    Control(0,
            "<button onclick=\"window.w = window.open('/closer')\">open"
            "</button>") +
        Control(1, "<a href='/closer' target='_blank'>link</a>") +
        Control(2,
                "<button onclick=\"window.w.close(); setInterval(() => {"
                "if (window.w.closed) document.title = 'Opener closed it'}, "
                "50)\">close it</button>"));

// Closes itself; a page that is still there afterwards says so.
const std::string kCloserPage =
    Page("Closer",
         Control(0,
                 "<button onclick=\"window.close(); setTimeout("
                 "() => document.title = 'Still here', 300)\">"
                 "close</button>"));

// Tries to open windows with no click, then 20 at one click.
const std::string kAutoOpenerPage = Page(
    "Auto",
    Control(0,
            "<button onclick=\"let opened = 0; for (let i = 0; i < 20; ++i) "
            "{ if (window.open('/burst')) ++opened; } "
            "document.title = 'Burst opened ' + opened\">burst</button>"),
    "const first = window.open('/unasked');"
    "setTimeout(() => { const later = window.open('/unasked');"
    "  document.title = 'Auto refused ' + (first === null) + ' ' +"
    "                   (later === null); }, 1500);");

// Asks before it goes, once the user typed into it; its handler tells the
// server each time it runs.
const std::string kLeaverPage = Page(
    "Leaver",
    Control(0, "<input oninput=\"document.title = 'Leaver ' + this.value\">") +
        Control(1, "<button onclick=\"location.href = '/left'\">go</button>") +
        Control(2, "<button onclick=\"window.close()\">close</button>"),
    "addEventListener('beforeunload', e => {"
    "  navigator.sendBeacon('/asked');"
    "  e.preventDefault(); e.returnValue = 'Unsaved'; });");

// A page's blank frame whose prompt is the engine's own: a blank frame the
// engine's dialog script reached in time shows a prompt as any page's, so
// blankFrame() swaps it for a fresh one until one is not reached (null
// meanwhile).
const std::string kNativeBlankFrame =
    "let frame = null;"
    "const blankFrame = () => {"
    "  if (frame && /\\[native code\\]/.test("
    "      Function.prototype.toString.call(frame.contentWindow.prompt)))"
    "    return frame.contentWindow;"
    "  if (frame) frame.remove();"
    "  frame = document.createElement('iframe');"
    "  frame.style = 'position:absolute;top:100px;width:1px;height:1px;"
    "border:0';"
    "  document.body.appendChild(frame);"
    "  return null; };";

// Asks before it goes and navigates elsewhere 30 ms after each question,
// while saying the engine's marks (as they were once, and with a made-up
// key: a navigation, one the user started, a close, a sub-frame's) through
// a blank frame's own prompt every few milliseconds and sending the event
// the page's close is marked with; the server hears once that the marks
// were said.
const std::string kForgerPage = Page(
    "Forger",
    Control(0, "<input oninput=\"document.title = 'Forger ' + this.value\">"),
    kNativeBlankFrame +
        "const key = '0123456789abcdef0123456789abcdef';"
        "const marks = ['\\u2063cefqt-leave-page:navigate',"
        "  '\\u2063cefqt-leave-page:close',"
        "  '\\u2063cefqt-leave-page:navigate:user',"
        "  '\\u2063cefqt-leave-page:' + key + ':navigate',"
        "  '\\u2063cefqt-leave-page:' + key + ':navigate:user',"
        "  '\\u2063cefqt-leave-page:' + key + ':close',"
        "  '\\u2063cefqt-leave-page:frame:' + key + ':navigate'];"
        "let told = false;"
        "setInterval(() => {"
        "  const blank = blankFrame();"
        "  if (blank) {"
        "    for (const mark of marks) { try { blank.prompt(mark); } catch "
        "(e) {} }"
        "    if (!told) { told = true; navigator.sendBeacon('/said'); } }"
        "  dispatchEvent(new Event('__cefqt_page_close__'));"
        "}, 5);"
        "addEventListener('beforeunload', e => {"
        "  e.preventDefault(); e.returnValue = 'Unsaved';"
        "  setTimeout(() => location.href = '/elsewhere', 30); });");

// Says the mark of the dialog a page waits for through a blank frame's own
// prompt, and sends the event its isolated half hears, though it may make
// synchronous requests: what each prompt answered goes into the title.
const std::string kDialogForgerPage = Page(
    "Dialog forger",
    "",
    kNativeBlankFrame +
        "const forge = () => {"
        "  const blank = blankFrame();"
        "  if (!blank) { setTimeout(forge, 5); return; }"
        "  const answers = [];"
        "  for (const mark of ['\\u2063cefqt-page-dialog-waited:alert:Forged',"
        "      '\\u2063cefqt-page-dialog-waited:'"
        "      + '0123456789abcdef0123456789abcdef:alert:Forged']) {"
        "    try { answers.push(String(blank.prompt(mark))); }"
        "    catch (e) { answers.push('threw'); } }"
        "  dispatchEvent(new MessageEvent('__cefqt_waited_dialog__',"
        "      {data: JSON.stringify(['alert', 'Forged', ''])}));"
        "  document.title = 'Answered ' + answers.join(' '); };"
        "forge();");

// Once asked, navigates 30 ms after each question and again every quarter
// of a second; its handler tells the server each time it runs.
const std::string kLooperPage = Page(
    "Looper",
    Control(0, "<input oninput=\"document.title = 'Looper ' + this.value\">"),
    "let asked = false;"
    "addEventListener('beforeunload', e => {"
    "  navigator.sendBeacon('/asked'); asked = true;"
    "  e.preventDefault(); e.returnValue = 'Unsaved';"
    "  setTimeout(() => location.href = '/away', 30); });"
    "setInterval(() => { if (asked) location.href = '/away'; }, 250);");

// Once clicked, navigates elsewhere every 300 ms, asking first; its handler
// tells the server each time it runs.
const std::string kHurrierPage =
    Page("Hurrier",
         Control(0,
                 "<button onclick=\"setInterval(() => location.href = '/away', "
                 "300)\">hurry</button>"),
         "addEventListener('beforeunload', e => {"
         "  navigator.sendBeacon('/asked');"
         "  e.preventDefault(); e.returnValue = 'Unsaved'; });");

const std::string kTypistPage =
    Page("Typist",
         Control(0,
                 "<input oninput=\"document.title = 'Typed ' + "
                 "this.value\">"));

// Below the menu bar, the tab strip and the omnibar, the page begins.
constexpr int kPageTop = 110;
// The omnibar's row.
constexpr int kOmnibarY = 81;

class PageWindowTest : public test_support::DesktopTest {
 protected:
  PageWindowTest() : DesktopTest("page-window", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    server_.Put("/opener", kOpenerPage);
    server_.Put("/closer", kCloserPage);
    server_.Put("/auto", kAutoOpenerPage);
    server_.Put("/unasked", Page("Unasked", ""));
    server_.Put("/burst", Page("Burst page", ""));
    server_.Put("/leaver", kLeaverPage);
    server_.Put("/left", Page("Left", ""));
    server_.Put("/typist", kTypistPage);
    server_.Put("/asked", "");
    server_.Put("/forger", kForgerPage);
    server_.Put("/said", "");
    server_.Put("/elsewhere", Page("Elsewhere", ""));
    server_.Put("/dialog-forger", kDialogForgerPage);
    server_.Put("/looper", kLooperPage);
    server_.Put("/away", Page("Away", ""));
    server_.Put("/hurrier", kHurrierPage);
  }

  pid_t Launch(const std::string& path, const std::string& log) {
    return test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--disable-gpu", "--url=" + Url(path)}, home_ / log);
  }

  void Start(const std::string& path, const std::string& title) {
    pid_ = Launch(path, "browser.log");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WindowTitled(title)) << Log();
  }

  std::string Url(const std::string& path) { return server_.Url(path); }

  // A real click on control |index| of the page in the window titled
  // |title| (a pattern), raised and focused first.
  bool Click(const std::string& title, int index) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync mousemove --window %1 300 " +
                   std::to_string(kPageTop + 80 * index + 40) + " click 1");
  }

  // Types |url| into the active window's omnibar and loads it, until the
  // window shows |title|: on a busy machine the omnibar's page may still
  // be loading when the window shows, and what was typed then is lost.
  bool TypeAddress(const std::string& url, const std::string& title) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!XdoTool("key ctrl+l") || !XdoTool("type --delay 30 '" + url + "'") ||
          !XdoTool("key Return")) {
        return false;
      }
      if (WindowTitled(title, std::chrono::seconds(20)))
        return true;
    }
    return false;
  }

  // Clicks the field at the top of the page in the window titled |title|
  // and types |text|, until the page's title matches |typed_title|: on a
  // busy machine the window's controls may still take the focus as it
  // shows.
  bool TypeIntoPage(const std::string& title,
                    const std::string& text,
                    const std::string& typed_title) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!Click(title, 0) || !XdoTool("type --delay 30 '" + text + "'"))
        return false;
      if (WindowTitled(typed_title, std::chrono::seconds(20)))
        return true;
    }
    return false;
  }

  bool BrowserRuns() { return pid_ > 0 && kill(pid_, 0) == 0; }

  // The question's window, titled with the page's origin.
  std::string Question() {
    return FindWindowMatching("--name '^" + Url("") + "$'");
  }
  bool QuestionShown() {
    return !RunOnDisplay("xdotool search --onlyvisible --name '^" + Url("") +
                         "$'")
                .empty();
  }

  // Answers |question| with |key| as a person does: again when the key came
  // in the question's first moments, which take no key.
  bool Answer(const std::string& question, const std::string& key) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (!XdoTool("windowactivate --sync " + question +
                   " windowfocus --sync " + question + " key " + key)) {
        return false;
      }
      for (int wait = 0; wait < 15; ++wait) {
        if (!QuestionShown())
          return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
    return false;
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  test_support::ThreadHttpServer server_;
};

// A pop-up, a tab a link opened and a pop-up its opener closes each go
// alone: the window and its other tab stay.
TEST_F(PageWindowTest, APageClosesOnlyItsOwnTab) {
  ASSERT_NO_FATAL_FAILURE(Start("/opener", "Opener"));

  struct Case {
    const char* name;
    int opener_control;  // what opens the page that closes
    bool opener_closes;  // the opener closes it, else it closes itself
  } const cases[] = {
      {"window.open", 0, false},
      {"target=_blank link", 1, false},
      {"the opener's close()", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Click("Opener.*", c.opener_control));
    ASSERT_TRUE(WindowTitled("Closer")) << Log();
    if (c.opener_closes) {
      ASSERT_TRUE(XdoTool("key ctrl+1"));
      ASSERT_TRUE(Click("Opener", 2));
      EXPECT_TRUE(WindowTitled("Opener closed it")) << Log();
    } else {
      ASSERT_TRUE(Click("Closer", 0));
      // The opener's tab shows again, in the same window.
      EXPECT_TRUE(WindowTitled("Opener.*")) << Log();
    }
    ASSERT_TRUE(BrowserRuns()) << Log();
  }
  EXPECT_EQ(3, server_.Count("GET", "/closer"));
  EXPECT_EQ(1, server_.Count("GET", "/opener"));

  // A tab the user opened and typed an address into keeps its page.
  ASSERT_TRUE(XdoTool("key ctrl+t"));
  ASSERT_TRUE(WindowTitled("Pennyloom")) << Log();
  ASSERT_TRUE(TypeAddress(Url("/closer"), "Closer")) << Log();
  ASSERT_TRUE(Click("Closer", 0));
  EXPECT_TRUE(WindowTitled("Still here")) << Log();
}

// The last tab closing itself leaves the window, on the start page, as
// closing the last tab by hand does.
TEST_F(PageWindowTest, TheLastTabClosingItselfLeavesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Start("/closer", "Closer"));
  ASSERT_TRUE(Click("Closer", 0));
  EXPECT_TRUE(WindowTitled("Pennyloom")) << Log();
  EXPECT_TRUE(BrowserRuns()) << Log();
}

// Started on the page's own address, which once spared it the pop-up
// blocker: nothing opens without a click, and a click opens one window
// however often the page asks.
TEST_F(PageWindowTest, NoWindowOpensWithoutAClickAndOnePerClick) {
  ASSERT_NO_FATAL_FAILURE(Start("/auto", "Auto.*"));
  ASSERT_TRUE(WindowTitled("Auto refused true true")) << Log();
  ASSERT_TRUE(Click("Auto.*", 0));
  ASSERT_TRUE(WindowTitled("Burst page")) << Log();
  ASSERT_TRUE(XdoTool("key ctrl+1"));
  EXPECT_TRUE(WindowTitled("Burst opened 1")) << Log();
  EXPECT_EQ(1, server_.Count("GET", "/burst"));
  EXPECT_EQ(0, server_.Count("GET", "/unasked"));
}

// Each way a page is left while it wants to ask: it navigates itself, the
// user reloads it, the user types another address, it closes itself.
enum class Leaving { kPageNavigates, kReload, kTypedAddress, kPageCloses };

class LeavePageQuestionTest : public PageWindowTest,
                              public testing::WithParamInterface<Leaving> {
 protected:
  // Starts what makes the page ask, in its window (active).
  bool StartLeaving() {
    switch (GetParam()) {
      case Leaving::kPageNavigates:
        return Click("Leaver.*", 1);
      case Leaving::kReload:
        return XdoTool("key F5");
      case Leaving::kTypedAddress:
        return XdoTool("key ctrl+l") &&
               XdoTool("type --delay 30 '" + Url("/left") + "'") &&
               XdoTool("key Return");
      case Leaving::kPageCloses:
        return Click("Leaver.*", 2);
    }
    return false;
  }

  // The window's title once the page was left: the last tab closing leaves
  // the start page.
  std::string LeftTitle() {
    switch (GetParam()) {
      case Leaving::kReload:
        return "Leaver";
      case Leaving::kPageCloses:
        return "Pennyloom";
      default:
        return "Left";
    }
  }
};

TEST_P(LeavePageQuestionTest, HoldsOnlyItsWindowAndIsAskedOnce) {
  ASSERT_NO_FATAL_FAILURE(Start("/leaver", "Leaver"));
  // A second launch opens another window in the running browser.
  const pid_t second = Launch("/typist", "second.log");
  ASSERT_GT(second, 0);
  const std::string typist = FindWindow("Typist");
  ASSERT_FALSE(typist.empty()) << Log();
  int second_exit = -1;
  ASSERT_TRUE(test_support::WaitForExit(second, std::chrono::seconds(60),
                                        &second_exit));

  // The page may ask once the user has typed into it.
  ASSERT_TRUE(Click("Leaver", 0));
  ASSERT_TRUE(XdoTool("type --delay 30 x"));
  ASSERT_TRUE(WindowTitled("Leaver x")) << Log();

  ASSERT_TRUE(StartLeaving());
  std::string question = Question();
  ASSERT_FALSE(question.empty()) << Log();
  // The other window takes a click and keys while the question waits.
  ASSERT_TRUE(Click("Typist.*", 0));
  ASSERT_TRUE(XdoTool("type --delay 30 ok"));
  EXPECT_TRUE(WindowTitled("Typed ok")) << Log();

  // "Stay": the page stays as it was, and no second question comes.
  ASSERT_TRUE(Answer(question, "Escape"));
  ASSERT_TRUE(Click("Leaver x", 0));
  ASSERT_TRUE(XdoTool("type --delay 30 y"));
  ASSERT_TRUE(WindowTitled("Leaver xy")) << Log();
  EXPECT_FALSE(QuestionShown()) << "asked again";
  EXPECT_EQ(0, server_.Count("GET", "/left"));

  // "Leave": what brought the question goes on, once.
  ASSERT_TRUE(StartLeaving());
  question = Question();
  ASSERT_FALSE(question.empty()) << Log();
  ASSERT_TRUE(Answer(question, "Return"));
  EXPECT_TRUE(WindowTitled(LeftTitle())) << Log();
  EXPECT_EQ(GetParam() == Leaving::kPageNavigates ||
                    GetParam() == Leaving::kTypedAddress
                ? 1
                : 0,
            server_.Count("GET", "/left"));
  EXPECT_EQ(GetParam() == Leaving::kReload ? 2 : 1,
            server_.Count("GET", "/leaver"));
  // The page's handler ran once for each try: not again for the leaving.
  EXPECT_EQ(2, server_.Count("POST", "/asked"));
}

// What the user does, asked by a page that says the engine's marks.
enum class UserLeaving { kTypedAddress, kReload, kCloseLastTab };

class LeavePageForgeryTest : public PageWindowTest,
                             public testing::WithParamInterface<UserLeaving> {
 protected:
  bool StartLeaving() {
    switch (GetParam()) {
      case UserLeaving::kTypedAddress:
        return XdoTool("key ctrl+l") &&
               XdoTool("type --delay 30 '" + Url("/left") + "'") &&
               XdoTool("key Return");
      case UserLeaving::kReload:
        return XdoTool("key F5");
      case UserLeaving::kCloseLastTab:
        return XdoTool("key ctrl+w");
    }
    return false;
  }

  // What the window shows once the user's choice was done: the window's
  // last tab closing leaves the start page.
  bool Left() {
    switch (GetParam()) {
      case UserLeaving::kTypedAddress:
        return WindowTitled("Left") && server_.Count("GET", "/left") == 1;
      case UserLeaving::kReload:
        return WaitFor([&] { return server_.Count("GET", "/forger") == 2; }) &&
               WindowTitled("Forger");
      case UserLeaving::kCloseLastTab:
        return WindowTitled("Pennyloom");
    }
    return false;
  }
};

// The page says the marks all the while and navigates itself while the
// question is up: after "leave", what the user chose happens, and the
// page's destination is never asked for.
TEST_P(LeavePageForgeryTest, MarksOfAPageChangeNothingTheUserChose) {
  ASSERT_NO_FATAL_FAILURE(Start("/forger", "Forger"));
  ASSERT_TRUE(WaitFor([&] { return server_.Count("POST", "/said") == 1; }))
      << Log();
  ASSERT_TRUE(TypeIntoPage("Forger.*", "x", "Forger x+")) << Log();

  ASSERT_TRUE(StartLeaving());
  const std::string question = Question();
  ASSERT_FALSE(question.empty()) << Log();
  ASSERT_TRUE(Answer(question, "Return"));
  EXPECT_TRUE(Left()) << Log();
  EXPECT_EQ(0, server_.Count("GET", "/elsewhere"));
  EXPECT_TRUE(BrowserRuns()) << Log();
}

INSTANTIATE_TEST_SUITE_P(Ways,
                         LeavePageForgeryTest,
                         testing::Values(UserLeaving::kTypedAddress,
                                         UserLeaving::kReload,
                                         UserLeaving::kCloseLastTab),
                         [](const testing::TestParamInfo<UserLeaving>& info) {
                           switch (info.param) {
                             case UserLeaving::kTypedAddress:
                               return std::string("TypedAddress");
                             case UserLeaving::kReload:
                               return std::string("Reload");
                             case UserLeaving::kCloseLastTab:
                               return std::string("CloseLastTab");
                           }
                           return std::string();
                         });

// The mark of a dialog the page waits for, said through a blank frame, and
// the event of its isolated half, sent by a page that may make synchronous
// requests: nothing opens, and each prompt answers at once.
TEST_F(PageWindowTest, AForgedDialogMarkOpensNoDialog) {
  ASSERT_NO_FATAL_FAILURE(Start("/dialog-forger", "Answered null null"));
  EXPECT_FALSE(QuestionShown());
  EXPECT_TRUE(BrowserRuns()) << Log();
}

// A page that navigates after each question: once the user chose to stay,
// its navigations are asked no more until the user acts in it again, so it
// goes where it wanted without a question, and its handler runs no more.
TEST_F(PageWindowTest, ANavigationLoopAfterStayAsksNoMore) {
  ASSERT_NO_FATAL_FAILURE(Start("/looper", "Looper"));
  ASSERT_TRUE(TypeIntoPage("Looper.*", "x", "Looper x+")) << Log();

  ASSERT_TRUE(XdoTool("key ctrl+l") &&
              XdoTool("type --delay 30 '" + Url("/left") + "'") &&
              XdoTool("key Return"));
  const std::string question = Question();
  ASSERT_FALSE(question.empty()) << Log();
  ASSERT_TRUE(Answer(question, "Escape"));
  EXPECT_TRUE(WindowTitled("Away", std::chrono::seconds(40)))
      << "asked again" << Log();
  EXPECT_EQ(1, server_.Count("POST", "/asked"));
  EXPECT_EQ(0, server_.Count("GET", "/left"));
}

// A page that navigates itself every 300 ms once clicked asks; while its
// question is up the user types another address: the one question now
// asks about the user's address, "leave" goes there while the page's timer
// goes on firing, the page's handler runs once, its own destination is
// never asked for, and no question shows over the page left for.
TEST_F(PageWindowTest, AfterLeaveNoQuestionShowsOverTheNextPage) {
  ASSERT_NO_FATAL_FAILURE(Start("/hurrier", "Hurrier"));
  // The page left keeps running while the address it was left for comes:
  // its timer fires several times meanwhile.
  server_.Delay("/left", std::chrono::milliseconds(1500));
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    if (attempt > 1) {
      ASSERT_TRUE(TypeAddress(Url("/hurrier"), "Hurrier")) << Log();
    }
    ASSERT_TRUE(Click("Hurrier", 0));
    // The page's question is up: the omnibar still takes the address.
    const std::string question = Question();
    ASSERT_FALSE(question.empty()) << Log();
    ASSERT_TRUE(
        XdoTool("search --onlyvisible --name '^Hurrier$' "
                "windowactivate --sync mousemove --window %1 400 " +
                std::to_string(kOmnibarY) + " click 1"));
    ASSERT_TRUE(XdoTool("key ctrl+a"));
    ASSERT_TRUE(XdoTool("type --delay 30 '" + Url("/left") + "'"));
    ASSERT_TRUE(XdoTool("key Return"));
    // It now asks about the user's address.
    ASSERT_TRUE(Answer(question, "Return"));
    ASSERT_TRUE(WindowTitled("Left")) << Log();
    EXPECT_FALSE(
        WaitFor([&] { return QuestionShown(); }, std::chrono::seconds(3)))
        << "a question showed over the page left for";
    EXPECT_EQ(attempt, server_.Count("GET", "/left"));
    EXPECT_EQ(attempt, server_.Count("POST", "/asked"));
    EXPECT_EQ(0, server_.Count("GET", "/away"));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways,
                         LeavePageQuestionTest,
                         testing::Values(Leaving::kPageNavigates,
                                         Leaving::kReload,
                                         Leaving::kTypedAddress,
                                         Leaving::kPageCloses),
                         [](const testing::TestParamInfo<Leaving>& info) {
                           switch (info.param) {
                             case Leaving::kPageNavigates:
                               return std::string("PageNavigates");
                             case Leaving::kReload:
                               return std::string("Reload");
                             case Leaving::kTypedAddress:
                               return std::string("TypedAddress");
                             case Leaving::kPageCloses:
                               return std::string("PageCloses");
                           }
                           return std::string();
                         });

}  // namespace
