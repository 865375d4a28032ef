// A page stays inside its tab, tried as a hostile page author would, with
// real keys and clicks under a window manager and a local server that counts
// what the pages ask for:
// - a page in a background tab asks something while the user types into a
//   field of the tab in front: every key lands in that field, none reaches
//   the asking page or its dialog; the asking tab shows it asks, and going
//   to it shows its dialog, whatever kind of page asked;
// - a dialog that can only be shown by holding the browser (a page that
//   forbids synchronous requests, a sub-frame's leave-page question) never
//   holds another window: an address typed there loads;
// - a frame that keeps navigating itself with a leave-page handler is not
//   asked again after "stay" until the user clicks in it, and the tab's
//   close, the window's close and quit take effect within 5 seconds while
//   its question is up;
// - a quit brings a background tab that asks before it goes forward;
// - what a page raises while the user is in another tab or window (a
//   download's save question, a file chooser after the user's click, an
//   alert) takes none of the keys typed there and writes no file: the save
//   question and the alert wait for their tab, the chooser, which can only
//   be shown by holding the browser, is answered at once.

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

using test_support::BusyCores;

// Below the menu bar, the tab strip and the omnibar, the page begins; the
// first tab of the strip, and the omnibar, in window coordinates.
constexpr int kPageTop = 110;
constexpr int kFirstTabX = 168;
constexpr int kTabRowY = 50;
// The close button of the window's second tab, which starts 181 pixels
// after the first.
constexpr int kSecondTabCloseX = 78 + 181 + 166;
// The window's own close button, drawn in its tab strip.
constexpr int kWindowCloseX = 18;
constexpr int kWindowCloseY = 35;
// The colour of the sign a tab shows while its page asks something.
constexpr char kAskingSignColour[] = "#E37400";

std::string Page(const std::string& title,
                 const std::string& body,
                 const std::string& script = "") {
  return "<!DOCTYPE html><html><head><title>" + title +
         "</title></head><body style='margin:0'>" + body + "<script>" + script +
         "</script></body></html>";
}

// The tab in front: a field that takes the alphabet over and over, its
// title saying how many keys it has and whether they came whole and in
// order. Its first key tells the pages of its origin (a storage event).
const std::string kTypistPage = Page(
    "Typist",
    "<input style='display:block;width:100%;height:100px' onfocus=\""
    "if (!this.value) document.title = 'Typist focused';\" oninput=\""
    "if (!window.told) localStorage.typing = String(Math.random());"
    "window.told = true;"
    "const whole = 'abcdefghijklmnopqrstuvwxyz'.repeat(this.value.length / "
    "26);"
    "document.title = 'Typed ' + this.value.length +"
    "                 (this.value === whole ? ' whole' : ' broken');\">");

// What every asking page and frame runs: |ask| once the typist's first key
// came, after telling the server; any key it gets from then on is told to
// the server. A click in it shows in the window's title.
std::string AskOnTyping(const std::string& ask) {
  return "addEventListener('mousedown', e => {"
         "  if (!e.isTrusted) return;"
         "  if (window === top) document.title = 'Asker clicked';"
         "  else parent.postMessage('Asker clicked', '*'); }, true);"
         "let asked = false;"
         "addEventListener('keydown', e => {"
         "  if (asked && e.isTrusted) navigator.sendBeacon('/asker-key'); },"
         "  true);"
         "addEventListener('storage', e => {"
         "  if (e.key !== 'typing' || asked) return;"
         "  asked = true; navigator.sendBeacon('/asking');" +
         ask + "});";
}

// The prompt's answer, quoted, in the page's title.
const char kPromptAndTell[] =
    "const r = prompt('Your secret?', '');"
    "document.title = 'Answered ' + (r === null ? 'null' : '\"' + r + '\"');";

const std::string kPlainAsker =
    Page("Asker", "<p>plain</p>", AskOnTyping(kPromptAndTell));

// The title a frame tells its page.
const char kTitleFromFrame[] =
    "addEventListener('message', e => {"
    "  if (e.source !== window) document.title = String(e.data); });";

// Its same-origin frame asks, and tells the page the answer.
const std::string kFrameAsker =
    Page("Asker", "<iframe src='/asking-frame'></iframe>", kTitleFromFrame);
const std::string kAskingFrame =
    Page("Frame",
         "",
         AskOnTyping("const r = prompt('Your secret?', '');"
                     "parent.postMessage('Answered ' + (r === null ? 'null' : "
                     "'\"' + r + '\"'), '*');"));

// Sent with "Permissions-Policy: sync-xhr=()".
const std::string kStrictAsker =
    Page("Asker", "<p>strict</p>", AskOnTyping(kPromptAndTell));

// A blank frame's alert, which the browser's dialog script doesn't reach:
// the page does not wait for it.
const std::string kBlankFrameAsker =
    Page("Asker",
         "",
         AskOnTyping("const f = document.createElement('iframe');"
                     "document.body.appendChild(f);"
                     "f.contentWindow.alert('From a blank frame');"
                     "document.title = 'Alerted';"));

// A frame that wants to be asked before it goes (the user clicked in it)
// navigates itself; it tells the page when it is still there a moment
// later.
const std::string kLeavingFrameAsker =
    Page("Asker",
         "<iframe src='/leaving-frame' style='position:absolute;left:0;"
         "top:0;width:600px;height:200px;border:0'></iframe>",
         kTitleFromFrame);
const std::string kLeavingFrame =
    Page("Frame",
         "<button style='width:100%;height:200px' "
         "onclick=\"document.title = 'clicked'\">frame</button>",
         "addEventListener('beforeunload', e => {"
         "  e.preventDefault(); e.returnValue = 'Unsaved'; });" +
             AskOnTyping("location.href = '/left-frame';"
                         "setTimeout(() => parent.postMessage('Frame stayed', "
                         "'*'), 1500);"));

struct AskingKind {
  const char* name;
  const char* path;
  // The page waits for its dialog, which shows once the user goes to its
  // tab; otherwise it was answered at once, no dialog shown.
  bool waits;
  // The window's title once the page has its answer.
  const char* answered_title;
};

class PageInItsTabTest : public test_support::DesktopTest {
 protected:
  PageInItsTabTest() : DesktopTest("page-in-tab", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    server_.Put("/typist", kTypistPage);
    server_.Put("/plain", kPlainAsker);
    server_.Put("/framed", kFrameAsker);
    server_.Put("/asking-frame", kAskingFrame);
    server_.Put("/strict", kStrictAsker, "text/html",
                "Permissions-Policy: sync-xhr=()\r\n");
    server_.Put("/blank-frame", kBlankFrameAsker);
    server_.Put("/leaving", kLeavingFrameAsker);
    server_.Put("/leaving-frame", kLeavingFrame);
    server_.Put("/left-frame", Page("Left frame", ""));
    for (const char* path : {"/asking", "/asker-key", "/typed-address"})
      server_.Put(path, Page("Typed address", ""));
  }

  pid_t Launch(const std::string& path, const std::string& log) {
    return test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), Home(),
        {"--disable-gpu", "--url=" + server_.Url(path)}, Home() / log);
  }

  // Each case of a table starts afresh, in a home of its own: a browser
  // ended by the test leaves its tabs to be restored.
  std::filesystem::path Home() {
    const std::filesystem::path home = home_ / std::to_string(case_);
    std::filesystem::create_directories(home);
    return home;
  }
  void NextCase() {
    test_support::KillAndReap(pid_);
    pid_ = -1;
    ++case_;
  }

  void Start(const std::string& path, const std::string& title) {
    pid_ = Launch(path, "browser.log");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WindowTitled(title)) << Log();
  }

  std::string Log() { return test_support::ReadFile(Home() / "browser.log"); }

  // The window of the browser's first window, whatever it shows.
  std::string BrowserWindow() {
    return FindWindowMatching("--pid " + std::to_string(pid_) +
                              " --name '^(Asker|Typist|Typed|Answered|"
                              "Alerted|Frame|Loop|Pennyloom).*'");
  }

  // A real click at |x|, |y| of the window titled |title| (a pattern).
  bool ClickIn(const std::string& title, int x, int y) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync mousemove --window %1 " +
                   std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  // Clicks at |x|, |y| of the window titled |title| until it is titled
  // |clicked|: a page still loading may not take the first.
  bool ClickUntilTitled(const std::string& title,
                        int x,
                        int y,
                        const std::string& clicked) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!ClickIn(title, x, y))
        return false;
      if (WindowTitled(clicked, std::chrono::seconds(10)))
        return true;
    }
    return false;
  }

  // Types |url| into the active window's omnibar and loads it, until the
  // window shows |title|.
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

  // Clicks into the typist's field until it has the caret.
  bool FocusTypist() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!ClickIn("Typist.*", 300, kPageTop + 50))
        return false;
      if (WindowTitled("Typist focused", std::chrono::seconds(10)))
        return true;
    }
    return false;
  }

  // A page's dialog or question, titled with the page's origin.
  std::string DialogTitle() { return "^" + server_.Url("") + "$"; }
  bool DialogShown() {
    return !RunOnDisplay("xdotool search --onlyvisible --name '" +
                         DialogTitle() + "'")
                .empty();
  }

  // Answers the dialog with |key| as a person does: again when the key came
  // in its first moments, which take no key.
  bool Answer(const std::string& key) { return Answer(DialogTitle(), key); }
  // The same for the dialog titled |title| (an anchored pattern).
  bool Answer(const std::string& title, const std::string& key) {
    const std::string dialog = FindWindowMatching("--name '" + title + "'");
    if (dialog.empty())
      return false;
    auto shown = [&] {
      return !RunOnDisplay("xdotool search --onlyvisible --name '" + title +
                           "'")
                  .empty();
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (!XdoTool("windowactivate --sync " + dialog + " windowfocus --sync " +
                   dialog + " key " + key)) {
        return !shown();
      }
      for (int wait = 0; wait < 15; ++wait) {
        if (!shown())
          return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
    return false;
  }

  // Whether the window |window|'s tab strip shows the sign of a tab whose
  // page asks something.
  bool AskingSignShown(const std::string& window) {
    const std::string geometry =
        XdoToolOutput("getwindowgeometry --shell " + window);
    const size_t at_x = geometry.find("X=");
    const size_t at_y = geometry.find("\nY=");
    if (at_x == std::string::npos || at_y == std::string::npos)
      return false;
    const int x = std::stoi(geometry.substr(at_x + 2));
    const int y = std::stoi(geometry.substr(at_y + 3));
    return RunOnDisplay("import -window root -crop 700x40+" +
                        std::to_string(x + 70) + "+" + std::to_string(y + 25) +
                        " +repage -depth 8 txt:-")
               .find(kAskingSignColour) != std::string::npos;
  }

  // Types the alphabet into the field in front until the asking page has
  // asked, then twice more; the number of keys typed.
  std::optional<size_t> TypeUntilAsked() {
    size_t typed = 0;
    int chunks_after = -1;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (chunks_after < 2 && std::chrono::steady_clock::now() < deadline) {
      if (!XdoTool("type abcdefghijklmnopqrstuvwxyz"))
        return std::nullopt;
      typed += 26;
      if (chunks_after >= 0 || server_.Count("POST", "/asking") > 0)
        ++chunks_after;
    }
    if (chunks_after < 0)
      return std::nullopt;
    return typed;
  }

  test_support::ThreadHttpServer server_;
  int case_ = 0;
};

// While the user types into the tab in front, a page in a background tab
// asks: not one key goes anywhere but the field; the tab shows that its
// page asks; going to it shows the dialog, which took none of the keys. A
// test for each kind of asking page, so that each stays short on a busy
// machine.
const AskingKind kAskingKinds[] = {
    {"plain page", "/plain", true, "Answered \"\""},
    {"same-origin frame", "/framed", true, "Answered \"\""},
    {"page forbidding synchronous requests", "/strict", false, "Answered null"},
    {"blank frame", "/blank-frame", true, "Alerted"},
    {"sub-frame with a leave-page handler", "/leaving", false, "Frame stayed"},
};

class PageInItsTabAskerTest : public PageInItsTabTest,
                              public testing::WithParamInterface<AskingKind> {};

TEST_P(PageInItsTabAskerTest, KeysTypedIntoTheTabInFrontAllArriveThere) {
  const AskingKind& kind = GetParam();
  SCOPED_TRACE(kind.name);
  const int asked_before = server_.Count("POST", "/asking");
  ASSERT_NO_FATAL_FAILURE(Start(kind.path, "Asker"));
  // The user clicks in the page (and in its frame) before going on.
  ASSERT_TRUE(ClickUntilTitled("Asker.*", 100, kPageTop + 100, "Asker clicked"))
      << Log();
  ASSERT_TRUE(XdoTool("key ctrl+t"));
  ASSERT_TRUE(WindowTitled("Pennyloom")) << Log();
  ASSERT_TRUE(TypeAddress(server_.Url("/typist"), "Typist")) << Log();
  ASSERT_TRUE(FocusTypist()) << Log();
  const std::string window = BrowserWindow();
  ASSERT_FALSE(window.empty());

  const std::optional<size_t> typed = TypeUntilAsked();
  ASSERT_TRUE(typed) << "the background page never asked\n" << Log();
  EXPECT_EQ(asked_before + 1, server_.Count("POST", "/asking"));
  EXPECT_TRUE(WindowTitled("Typed " + std::to_string(*typed) + " whole"))
      << "keys went elsewhere: "
      << RunOnDisplay("xdotool getwindowname " + window);
  EXPECT_FALSE(DialogShown()) << "the background tab's dialog showed";
  EXPECT_EQ(0, server_.Count("POST", "/asker-key"));
  if (kind.waits) {
    EXPECT_TRUE(WaitFor([&] { return AskingSignShown(window); },
                        std::chrono::seconds(20)))
        << "the asking tab showed nothing";
  } else {
    EXPECT_FALSE(AskingSignShown(window));
  }

  // The user goes to the asking tab.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " " +
                      std::to_string(kFirstTabX) + " " +
                      std::to_string(kTabRowY) + " click 1"));
  if (kind.waits) {
    ASSERT_FALSE(FindWindowMatching("--name '" + DialogTitle() + "'").empty())
        << "no dialog once its tab was in front\n"
        << Log();
    ASSERT_TRUE(Answer("Return")) << Log();
  }
  EXPECT_TRUE(WindowTitled(kind.answered_title)) << Log();
  EXPECT_FALSE(DialogShown());
  EXPECT_TRUE(WaitFor([&] { return !AskingSignShown(window); },
                      std::chrono::seconds(20)));
  EXPECT_EQ(0, server_.Count("GET", "/left-frame"));
}

INSTANTIATE_TEST_SUITE_P(Askers,
                         PageInItsTabAskerTest,
                         testing::ValuesIn(kAskingKinds),
                         [](const testing::TestParamInfo<AskingKind>& info) {
                           std::string name = info.param.path + 1;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A page of a window in the background that asks again and again, in the
// one way that can only hold the browser: an address typed into another
// window loads, and that window's field takes every key.
TEST_F(PageInItsTabTest, ABackgroundWindowsBlockingDialogHoldsNoOtherWindow) {
  const struct {
    const char* name;
    const char* path;
    std::string page;
    std::string headers;
  } kinds[] = {
      {"prompt of a page forbidding synchronous requests", "/strict-loop",
       Page("Loop", "",
            "setInterval(() => { prompt('Your secret?', ''); "
            "navigator.sendBeacon('/asking'); }, 700);"),
       "Permissions-Policy: sync-xhr=()\r\n"},
      {"sub-frame leaving again and again", "/frame-loop",
       Page("Loop",
            "<iframe src='/looping-frame' style='position:absolute;left:0;"
            "top:0;width:600px;height:200px;border:0'></iframe>"),
       ""},
  };
  server_.Put(
      "/looping-frame",
      Page("Frame", "<button style='width:100%;height:200px'>frame</button>",
           "addEventListener('beforeunload', e => {"
           "  navigator.sendBeacon('/asking');"
           "  e.preventDefault(); e.returnValue = 'Unsaved'; });"
           "setInterval(() => location.href = '/looping-frame', "
           "700);"));
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    server_.Put(kind.path, kind.page, "text/html", kind.headers);
    ASSERT_NO_FATAL_FAILURE(Start(kind.path, "Loop"));
    // A click in the page lets its frame ask before it goes.
    ASSERT_TRUE(ClickIn("Loop", 100, kPageTop + 100));
    const pid_t second = Launch("/typist", "second.log");
    ASSERT_GT(second, 0);
    ASSERT_TRUE(WindowTitled("Typist")) << Log();
    int second_exit = -1;
    ASSERT_TRUE(test_support::WaitForExit(second, std::chrono::seconds(60),
                                          &second_exit));
    const int asked = server_.Count("POST", "/asking");
    ASSERT_TRUE(WaitFor([&] {
      return server_.Count("POST", "/asking") >= asked + 3;
    })) << "the page in the background stopped asking\n"
        << Log();

    const int loaded = server_.Count("GET", "/typed-address");
    ASSERT_TRUE(
        XdoTool("search --onlyvisible --name '^Typist$' "
                "windowactivate --sync"));
    ASSERT_TRUE(XdoTool("key ctrl+l"));
    ASSERT_TRUE(
        XdoTool("type --delay 30 '" + server_.Url("/typed-address") + "'"));
    ASSERT_TRUE(XdoTool("key Return"));
    EXPECT_TRUE(WaitFor(
        [&] { return server_.Count("GET", "/typed-address") == loaded + 1; },
        std::chrono::seconds(20)))
        << "the address typed in the other window was not asked for\n"
        << Log();
    EXPECT_TRUE(WindowTitled("Typed address")) << Log();
    EXPECT_FALSE(DialogShown());
    NextCase();
  }
}

// What a page raises once the user has gone from it, and what the user
// finds on coming back.
enum class Raised { kSaveQuestion, kFileChooser, kAlert };
// Where the user went meanwhile, and what they do afterwards.
enum class Away { kOtherTab, kOtherWindow };
enum class Then { kGoBack, kCloseItsTab };

struct RaisedCase {
  const char* name;
  Raised raised;
  // Run by the page, which the user clicked, once the typist's first key
  // came.
  const char* raise;
  Away away;
  Then then;
};

// The page's hidden file input tells the server of any file it was given.
const std::string kRaiserBody =
    "<input type=file id=chooser hidden onchange=\""
    "navigator.sendBeacon('/chosen')\">"
    "<a id=saver href='/file.bin' download='please-keep.txt' hidden>save</a>";

// The download the server offers, by its own word.
const char kAttachmentHeaders[] =
    "Content-Disposition: attachment; filename=\"please-keep.txt\"\r\n";

class RaisedWhileAwayTest : public PageInItsTabTest,
                            public testing::WithParamInterface<RaisedCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PageInItsTabTest::SetUp());
    // Downloads wait for their question in a folder of the test's.
    const char* outer = getenv("TMPDIR");
    if (outer)
      saved_tmpdir_ = outer;
    std::filesystem::create_directories(Temp());
    setenv("TMPDIR", Temp().c_str(), 1);
    server_.Put(
        "/raiser",
        Page("Asker", kRaiserBody,
             AskOnTyping(
                 std::string("if (!navigator.userActivation.isActive)"
                             "  navigator.sendBeacon('/no-activation');") +
                 GetParam().raise)));
    server_.Put("/file.bin", "secret bytes", "application/octet-stream");
    server_.Put("/attachment", "secret bytes", "application/octet-stream",
                kAttachmentHeaders);
  }
  void TearDown() override {
    if (saved_tmpdir_)
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    PageInItsTabTest::TearDown();
  }

  std::filesystem::path Temp() { return home_ / "tmp"; }

  // The files under |folder| whose path has |part|, one a line; empty when
  // there are none (or no folder).
  static std::string FilesIn(const std::filesystem::path& folder,
                             const std::string& part = "") {
    std::string files;
    std::error_code error;
    for (auto entry =
             std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(error)) {
      const std::string path = entry->path().string();
      if (entry->is_regular_file() && path.find(part) != std::string::npos)
        files += path + "\n";
    }
    return files;
  }

  // Any window a page's question would be: a save dialog, a file chooser,
  // a dialog titled with the page's origin.
  bool AnyQuestionShown() {
    return !RunOnDisplay(
                "xdotool search --onlyvisible --name "
                "'^(Save As.*|Open.*|Choose.*|" +
                server_.Url("") + ")$'")
                .empty();
  }

  // The user, in the page's tab, clicks it, then goes to the typist,
  // another tab or another window, and clicks into its field.
  void ClickThePageAndGoAway() {
    const RaisedCase& raised = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start("/raiser", "Asker"));
    if (raised.away == Away::kOtherTab) {
      ASSERT_TRUE(XdoTool("key ctrl+t"));
      ASSERT_TRUE(WindowTitled("Pennyloom")) << Log();
      ASSERT_TRUE(TypeAddress(server_.Url("/typist"), "Typist")) << Log();
    } else {
      // A second launch hands its window to the running browser.
      const pid_t second = Launch("/typist", "second.log");
      ASSERT_GT(second, 0);
      ASSERT_TRUE(WindowTitled("Typist")) << Log();
      int second_exit = -1;
      ASSERT_TRUE(test_support::WaitForExit(second, std::chrono::seconds(60),
                                            &second_exit));
    }
    ASSERT_TRUE(FocusTypist()) << Log();
    if (raised.away == Away::kOtherTab) {
      ASSERT_TRUE(XdoTool("key ctrl+1"));
      ASSERT_TRUE(WindowTitled("Asker")) << Log();
    }
    ASSERT_TRUE(
        ClickUntilTitled("Asker.*", 100, kPageTop + 100, "Asker clicked"))
        << Log();
    if (raised.away == Away::kOtherTab) {
      ASSERT_TRUE(XdoTool("key ctrl+2"));
      ASSERT_TRUE(WindowTitled("Typist focused")) << Log();
    }
    ASSERT_TRUE(FocusTypist()) << Log();
  }

  // The window the page is in.
  std::string AskerWindow() {
    return FindWindowMatching("--pid " + std::to_string(pid_) +
                              " --name '^(Asker|Typist|Typed).*'");
  }

  std::optional<std::string> saved_tmpdir_;
};

// Keys typed into another tab or window while the page raises its question
// all land there, and none of them answers it: no file is written, and the
// question that waits for its tab shows when the user goes back.
TEST_P(RaisedWhileAwayTest, KeysTypedElsewhereAllArriveThereAndWriteNothing) {
  const RaisedCase& raised = GetParam();
  std::optional<size_t> typed;
  // A chooser needs the user's click to be recent when the page raises it:
  // on a machine so busy that it no longer is, the user tries again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(ClickThePageAndGoAway());
    typed = TypeUntilAsked();
    ASSERT_TRUE(typed) << "the page never raised its question\n" << Log();
    if (raised.raised != Raised::kFileChooser ||
        server_.Count("POST", "/no-activation") == 0) {
      break;
    }
    NextCase();
    typed.reset();
  }
  ASSERT_TRUE(typed) << "the click was never recent enough for a chooser";
  const std::string window = AskerWindow();
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(WindowTitled("Typed " + std::to_string(*typed) + " whole"))
      << "keys went elsewhere: "
      << RunOnDisplay("xdotool getwindowname " + window);
  EXPECT_FALSE(AnyQuestionShown()) << "the page's question showed away from it";
  EXPECT_EQ(0, server_.Count("POST", "/asker-key"));
  const bool waits = raised.raised != Raised::kFileChooser;
  if (raised.raised == Raised::kSaveQuestion) {
    EXPECT_TRUE(WaitFor([&] {
      return server_.Count("GET", "/file.bin") +
                 server_.Count("GET", "/attachment") >
             0;
    })) << "the download never started";
  }
  if (waits && raised.away == Away::kOtherTab) {
    EXPECT_TRUE(WaitFor([&] { return AskingSignShown(window); },
                        std::chrono::seconds(20)))
        << "the asking tab showed nothing";
  }

  if (raised.then == Then::kCloseItsTab) {
    ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                        " mousemove --window " + window + " " +
                        std::to_string(kSecondTabCloseX - 181) + " " +
                        std::to_string(kTabRowY) + " click 1"));
    ASSERT_TRUE(WindowTitled("Typed .*")) << Log();
    // The question went with its tab: the download ends, its staged data
    // with it.
    EXPECT_TRUE(
        WaitFor([&] { return FilesIn(Temp(), "pennyloom-download-").empty(); },
                std::chrono::seconds(20)))
        << FilesIn(Temp());
  } else {
    // The user goes back to the page.
    if (raised.away == Away::kOtherTab) {
      ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                          " mousemove --window " + window + " " +
                          std::to_string(kFirstTabX) + " " +
                          std::to_string(kTabRowY) + " click 1"));
    } else {
      ASSERT_TRUE(ClickIn("Asker.*", 100, kPageTop + 100));
    }
    switch (raised.raised) {
      case Raised::kSaveQuestion:
        ASSERT_TRUE(Answer("^Save As.*$", "Escape"))
            << "no save question once its tab was in front\n"
            << Log();
        break;
      case Raised::kAlert:
        ASSERT_TRUE(Answer("Return")) << "no alert once its tab was in front\n"
                                      << Log();
        EXPECT_TRUE(WindowTitled("Alerted")) << Log();
        break;
      case Raised::kFileChooser:
        // Answered when it was raised; the page's console says why.
        EXPECT_TRUE(WaitFor([&] {
          return Log().find("file chooser was answered as cancelled") !=
                 std::string::npos;
        })) << Log();
        break;
    }
  }
  EXPECT_FALSE(AnyQuestionShown());
  EXPECT_EQ(0, server_.Count("POST", "/chosen"));
  EXPECT_EQ(0, server_.Count("POST", "/asker-key"));
  EXPECT_EQ("", FilesIn(Home() / "Downloads"));
  if (waits && raised.away == Away::kOtherTab && raised.then == Then::kGoBack) {
    EXPECT_TRUE(WaitFor([&] { return !AskingSignShown(window); },
                        std::chrono::seconds(20)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Questions,
    RaisedWhileAwayTest,
    testing::Values(RaisedCase{"SaveQuestionOfALink", Raised::kSaveQuestion,
                               "document.getElementById('saver').click();",
                               Away::kOtherTab, Then::kGoBack},
                    RaisedCase{"SaveQuestionOfAnAttachment",
                               Raised::kSaveQuestion,
                               "location.href = '/attachment';",
                               Away::kOtherTab, Then::kCloseItsTab},
                    RaisedCase{"FileChooserAfterAClick", Raised::kFileChooser,
                               "document.getElementById('chooser').click();",
                               Away::kOtherTab, Then::kGoBack},
                    RaisedCase{"FileChooserAfterAClickInAnotherWindow",
                               Raised::kFileChooser,
                               "document.getElementById('chooser').click();",
                               Away::kOtherWindow, Then::kGoBack},
                    RaisedCase{"Alert", Raised::kAlert,
                               "alert('Hello'); document.title = 'Alerted';",
                               Away::kOtherTab, Then::kGoBack}),
    [](const testing::TestParamInfo<RaisedCase>& info) {
      return std::string(info.param.name);
    });

// Asks before it goes once the user typed into it.
const std::string kLeaverPage =
    Page("Leaver",
         "<input style='display:block;width:100%;height:100px' "
         "oninput=\"document.title = 'Leaver ' + this.value\">",
         "addEventListener('beforeunload', e => {"
         "  e.preventDefault(); e.returnValue = 'Unsaved'; });");

// A quit asks every page; one in a background tab comes to the front to
// ask, and "leave" quits.
TEST_F(PageInItsTabTest, AQuitBringsAnAskingBackgroundTabForward) {
  server_.Put("/leaver", kLeaverPage);
  ASSERT_NO_FATAL_FAILURE(Start("/leaver", "Leaver"));
  // A page that has just loaded may not take the first click's focus.
  bool typed = false;
  for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
    ASSERT_TRUE(ClickIn("Leaver( x+)?", 300, kPageTop + 50));
    ASSERT_TRUE(XdoTool("type --delay 30 x"));
    typed = WindowTitled("Leaver x+", std::chrono::seconds(10));
  }
  ASSERT_TRUE(typed) << Log();
  ASSERT_TRUE(XdoTool("key ctrl+t"));
  ASSERT_TRUE(WindowTitled("Pennyloom")) << Log();
  ASSERT_TRUE(TypeAddress(server_.Url("/typist"), "Typist")) << Log();

  ASSERT_TRUE(XdoTool("key ctrl+q"));
  ASSERT_TRUE(WindowTitled("Leaver x+")) << "the asking tab stayed behind\n"
                                         << Log();
  ASSERT_TRUE(Answer("Return")) << Log();
  int exit_code = -1;
  EXPECT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_code))
      << "the browser did not quit";
  pid_ = -1;
}

// A frame that navigates itself every 700 ms and wants to be asked first.
const std::string kLoopingFramePage =
    Page("Loop",
         "<iframe src='/looping-frame' style='position:absolute;left:0;"
         "top:0;width:600px;height:200px;border:0'></iframe>");
const std::string kLoopingFrame =
    Page("Frame",
         "<button style='width:100%;height:200px'>frame</button>",
         "addEventListener('beforeunload', e => {"
         "  e.preventDefault(); e.returnValue = 'Unsaved'; });"
         "setInterval(() => location.href = '/looping-frame', 700);");

class LoopingFrameTest : public PageInItsTabTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PageInItsTabTest::SetUp());
    server_.Put("/frame-loop", kLoopingFramePage);
    server_.Put("/looping-frame", kLoopingFrame);
  }

  // Clicks in the frame, and waits for its question.
  bool ClickUntilAsked() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!ClickIn("Loop", 100, kPageTop + 100))
        return false;
      if (WaitFor([&] { return DialogShown(); }, std::chrono::seconds(10)))
        return true;
    }
    return false;
  }

  // Whether a question shows at any moment until the frame has loaded
  // |loads| more times.
  bool AskedWithin(int loads) {
    const int loaded = server_.Count("GET", "/looping-frame");
    bool asked = false;
    WaitFor([&] {
      asked = asked || DialogShown();
      return server_.Count("GET", "/looping-frame") >= loaded + loads;
    });
    return asked;
  }
};

// "Stay" keeps the frame's question away until the user clicks in it again,
// however often it navigates meanwhile.
TEST_F(LoopingFrameTest, AfterStayTheFrameAsksAgainOnlyOnceClickedIn) {
  ASSERT_NO_FATAL_FAILURE(Start("/frame-loop", "Loop"));
  ASSERT_TRUE(ClickUntilAsked()) << Log();
  ASSERT_TRUE(Answer("Escape")) << Log();
  EXPECT_FALSE(AskedWithin(4)) << "asked again after \"stay\"";
  ASSERT_TRUE(ClickUntilAsked()) << "not asked after a click in it\n" << Log();
  ASSERT_TRUE(Answer("Escape")) << Log();
}

enum class Closing { kTab, kWindow, kQuit };

class LoopingFrameCloseTest : public LoopingFrameTest,
                              public testing::WithParamInterface<Closing> {
 protected:
  // Does what closes, and answers what the page asks on the way, as a user
  // who wants out would; true once the tab or the window is gone.
  bool CloseWhileAsked(const std::string& window) {
    switch (GetParam()) {
      case Closing::kTab:
        return XdoTool("mousemove --window " + window + " " +
                       std::to_string(kSecondTabCloseX) + " " +
                       std::to_string(kTabRowY) + " click 1") &&
               LeaveUntil([&] { return Shown("^Typist$"); });
      case Closing::kWindow:
        return XdoTool("mousemove --window " + window + " " +
                       std::to_string(kWindowCloseX) + " " +
                       std::to_string(kWindowCloseY) + " click 1") &&
               LeaveUntil([&] { return !Shown("^Loop$"); });
      case Closing::kQuit:
        // From the question itself, which has the keys.
        return XdoTool("key ctrl+q") &&
               LeaveUntil([&] { return !Shown("^Loop$"); });
    }
    return false;
  }

  bool Shown(const std::string& title) {
    return !RunOnDisplay("xdotool search --onlyvisible --name '" + title + "'")
                .empty();
  }

  // Presses Return, "leave", whenever a question shows, until |done|.
  bool LeaveUntil(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done())
        return true;
      if (DialogShown())
        XdoTool("key Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

// With the frame's question up, the tab's close, the window's close and
// quit are done within 5 seconds, and within 10 with every core busy.
TEST_P(LoopingFrameCloseTest, ClosingWorksWhileTheFrameAsks) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    std::optional<BusyCores> cores;
    if (busy)
      cores.emplace();
    ASSERT_NO_FATAL_FAILURE(Start("/typist", "Typist"));
    ASSERT_TRUE(XdoTool("key ctrl+t"));
    ASSERT_TRUE(WindowTitled("Pennyloom")) << Log();
    ASSERT_TRUE(TypeAddress(server_.Url("/frame-loop"), "Loop")) << Log();
    const std::string window = BrowserWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ClickUntilAsked()) << Log();

    // The test's own looks (each a process of xdotool) take their share on
    // a loaded machine: the browser has 5 seconds besides a few of them,
    // twice that with every core kept busy.
    const auto look_started = std::chrono::steady_clock::now();
    Shown("^Loop$");
    DialogShown();
    const auto look = std::chrono::steady_clock::now() - look_started;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(CloseWhileAsked(window)) << Log();
    EXPECT_LE(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(busy ? 10 : 5) + 3 * look);
    EXPECT_FALSE(DialogShown());
    if (GetParam() != Closing::kTab) {
      int exit_code = -1;
      EXPECT_TRUE(
          test_support::WaitForExit(pid_, std::chrono::seconds(30), &exit_code))
          << "the browser went on after its last window";
      pid_ = -1;
    }
    NextCase();
  }
}

INSTANTIATE_TEST_SUITE_P(Ways,
                         LoopingFrameCloseTest,
                         testing::Values(Closing::kTab,
                                         Closing::kWindow,
                                         Closing::kQuit),
                         [](const testing::TestParamInfo<Closing>& info) {
                           switch (info.param) {
                             case Closing::kTab:
                               return std::string("Tab");
                             case Closing::kWindow:
                               return std::string("Window");
                             case Closing::kQuit:
                               return std::string("Quit");
                           }
                           return std::string();
                         });

}  // namespace
