// A page's dialog holds only its own window: while an alert, a confirm or a
// prompt waits in one window, another window takes real clicks and keys,
// and the answer the user gives reaches the page that asked.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

constexpr char kAskingPage[] = R"html(<!DOCTYPE html>
<html><head><title>Asker</title></head><body style="margin:0">
<button style="display:block;width:100%;height:100px" onclick="
  document.title = 'Asking'; alert('Hello'); document.title = 'Alerted';">
alert</button>
<button style="display:block;width:100%;height:100px" onclick="
  document.title = 'Asking';
  document.title = confirm('Sure?') ? 'Confirmed' : 'Declined';">
confirm</button>
<button style="display:block;width:100%;height:100px" onclick="
  document.title = 'Asking';
  document.title = 'Said ' + prompt('Name?', '');">
prompt</button>
</body></html>)html";

// Frames the page's dialog script does not reach, and a sandboxed one.
constexpr char kFramesPage[] = R"html(<!DOCTYPE html>
<html><head><title>Framer</title></head><body style="margin:0">
<button style="display:block;width:100%;height:100px" onclick="
  const f = document.createElement('iframe');
  document.body.appendChild(f);
  f.contentWindow.alert('From a blank frame');
  document.title = 'Blank alerted';">
blank</button>
<button style="display:block;width:100%;height:100px" onclick="
  window.onmessage = e => document.title = 'Sandboxed ' + e.data;
  const f = document.createElement('iframe');
  f.sandbox = 'allow-scripts';
  f.srcdoc = '<script>parent.postMessage(String(confirm(1)), &quot;*&quot;)' +
             '</scr' + 'ipt>';
  document.body.appendChild(f);">
sandboxed</button>
</body></html>)html";

constexpr char kTypingPage[] = R"html(<!DOCTYPE html>
<html><head><title>Typist</title></head><body style="margin:0">
<input style="display:block;width:100%;height:100px"
       oninput="document.title = 'Typed ' + event.data">
</body></html>)html";

// Below the menu bar, the tab strip and the omnibar, the page begins.
constexpr int kPageTop = 110;

// The desktop of a test, with a window manager or without one.
class PageDialogsE2eBase : public test_support::DesktopTest {
 protected:
  explicit PageDialogsE2eBase(bool window_manager)
      : DesktopTest("page-dialogs", std::chrono::seconds(40)),
        window_manager_(window_manager) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    if (window_manager_)
      ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "asker.html", kAskingPage);
    test_support::WriteFile(home_ / "typist.html", kTypingPage);
    test_support::WriteFile(home_ / "framer.html", kFramesPage);
  }

  pid_t Launch(const std::string& page, const std::string& log) {
    return test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=file://" + (home_ / page).string()}, home_ / log);
  }

  // The first visible window whose title matches |pattern|.
  std::string WindowMatching(const std::string& pattern) {
    return FindWindowMatching("--name '" + pattern + "'");
  }

  // Opens |page| in the browser, then the typing page in a second window
  // of the same process (a second launch); their windows' ids.
  void OpenBesideTypist(const std::string& page,
                        const std::string& title,
                        std::string* window,
                        std::string* typist) {
    pid_ = Launch(page, "browser.log");
    ASSERT_GT(pid_, 0);
    *window = WindowMatching(title);
    ASSERT_FALSE(window->empty()) << Log();
    const pid_t second = Launch("typist.html", "second.log");
    ASSERT_GT(second, 0);
    *typist = WindowMatching("^Typist$");
    ASSERT_FALSE(typist->empty()) << Log() << Log("second.log");
    int second_exit = -1;
    ASSERT_TRUE(test_support::WaitForExit(second, std::chrono::seconds(60),
                                          &second_exit));
  }

  // True once no visible window's title matches |pattern|, within 20 s.
  bool NoWindowMatching(const std::string& pattern) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (RunOnDisplay("xdotool search --onlyvisible --name '" + pattern + "'")
              .empty()) {
        return true;
      }
      usleep(100000);
    }
    return false;
  }

  bool WaitForTitle(const std::string& title) {
    return XdoTool("search --sync --onlyvisible --name '^" + title + "$'");
  }

  // Raises |window| and gives it the keys: through the window manager, or
  // straight from the display without one.
  bool Activate(const std::string& window, bool wait = true) {
    if (!window_manager_) {
      return XdoTool("windowraise " + window + " windowfocus " +
                     (wait ? "--sync " : "") + window);
    }
    return XdoTool("windowactivate " + std::string(wait ? "--sync " : "") +
                   window);
  }

  // A real click at |x|, |y| of |window|, raised and focused first. A
  // window the test opened just before may still come forward over it (its
  // activation is the window manager's to finish): the click waits until
  // |window| has stayed the active one for a moment.
  bool ClickAt(const std::string& window, int x, int y) {
    bool settled = false;
    for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
      if (!Activate(window))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      settled = !window_manager_ || ActiveWindow() == window;
    }
    return settled &&
           XdoTool("mousemove --window " + window + " " + std::to_string(x) +
                   " " + std::to_string(y) + " click 1");
  }

  // The user goes back to |window| and to its dialog, titled with the
  // page's origin, which has the keys then. A dialog that had not yet
  // taken the keys when the user went to another window waited, unshown,
  // for its window.
  bool ReturnToDialog(const std::string& window) {
    // Not waited for: a window manager may hand the activation straight to
    // the window's dialog.
    if (!Activate(window, /*wait=*/false))
      return false;
    const std::string dialog = WindowMatching("^file:");
    if (dialog.empty() || !Activate(dialog) ||
        !XdoTool("windowfocus --sync " + dialog)) {
      return false;
    }
    // A dialog shown again takes no key in its first moments (a double
    // click's time, 400 ms): the user looks at it before answering.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return true;
  }

  std::string Log(const std::string& name = "browser.log") {
    return test_support::ReadFile(home_ / name);
  }

  const bool window_manager_;
};

// Each test runs on a desktop with a window manager and on one without.
class PageDialogsE2eTest : public PageDialogsE2eBase,
                           public testing::WithParamInterface<bool> {
 protected:
  PageDialogsE2eTest() : PageDialogsE2eBase(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Desktops,
                         PageDialogsE2eTest,
                         testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WindowManager"
                                             : "NoWindowManager";
                         });

struct DialogCase {
  const char* name;
  int button_y;          // in the page
  const char* typed;     // into the dialog before Return; may be empty
  const char* answered;  // the page's title once the answer has come
};

TEST_P(PageDialogsE2eTest, OtherWindowsWorkWhileADialogWaits) {
  std::string asker, typist;
  ASSERT_NO_FATAL_FAILURE(
      OpenBesideTypist("asker.html", "^Asker$", &asker, &typist));

  const DialogCase cases[] = {
      {"alert", 50, "", "Alerted"},
      {"confirm", 150, "", "Confirmed"},
      {"prompt", 250, "teapot", "Said teapot"},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ClickAt(asker, 300, kPageTop + c.button_y));
    ASSERT_TRUE(WaitForTitle("Asking")) << Log();
    // The dialog, titled with the page's origin.
    const std::string dialog = WindowMatching("^file:");
    ASSERT_FALSE(dialog.empty()) << Log();

    // The other window takes a click and keys while the dialog waits.
    const std::string key(1, c.name[0]);
    ASSERT_TRUE(ClickAt(typist, 300, kPageTop + 50));
    ASSERT_TRUE(XdoTool("type --delay 50 " + key));
    ASSERT_TRUE(WaitForTitle("Typed " + key)) << Log();
    EXPECT_TRUE(WaitForTitle("Asking")) << "the dialog was answered early";

    ASSERT_TRUE(ReturnToDialog(asker)) << Log();
    if (*c.typed)
      ASSERT_TRUE(XdoTool("type --delay 50 " + std::string(c.typed)));
    ASSERT_TRUE(XdoTool("key Return"));
    EXPECT_TRUE(WaitForTitle(c.answered))
        << RunOnDisplay("xdotool getwindowname " + asker);
  }
}

// The menu's keys work in the other windows while a dialog waits: Ctrl+Q
// typed in one of them quits, the waiting dialog cancelled.
TEST_P(PageDialogsE2eTest, QuitFromAnotherWindowWhileADialogWaits) {
  std::string asker, typist;
  ASSERT_NO_FATAL_FAILURE(
      OpenBesideTypist("asker.html", "^Asker$", &asker, &typist));
  ASSERT_TRUE(ClickAt(asker, 300, kPageTop + 150));
  ASSERT_TRUE(WaitForTitle("Asking")) << Log();
  ASSERT_FALSE(WindowMatching("^file:").empty()) << Log();

  ASSERT_TRUE(ClickAt(typist, 300, kPageTop + 50));
  ASSERT_TRUE(XdoTool("key ctrl+q"));
  int exit_code = -1;
  ASSERT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_code))
      << "the browser did not quit";
  pid_ = -1;
  EXPECT_EQ(0, exit_code) << Log();
}

// A blank frame's alert shows without stopping anything, another window
// keeps taking keys while it is up, and the user's Return closes it; a
// sandboxed frame without allow-modals gets no dialog at all.
TEST_P(PageDialogsE2eTest, FramesTheScriptMissesHoldNoWindow) {
  std::string framer, typist;
  ASSERT_NO_FATAL_FAILURE(
      OpenBesideTypist("framer.html", "^Framer$", &framer, &typist));

  ASSERT_TRUE(ClickAt(framer, 300, kPageTop + 50));
  ASSERT_TRUE(WaitForTitle("Blank alerted")) << Log();
  const std::string dialog = WindowMatching("^file:");
  ASSERT_FALSE(dialog.empty()) << Log();
  ASSERT_TRUE(ClickAt(typist, 300, kPageTop + 50));
  ASSERT_TRUE(XdoTool("type --delay 50 b"));
  ASSERT_TRUE(WaitForTitle("Typed b")) << Log();
  ASSERT_TRUE(ReturnToDialog(framer)) << Log();
  ASSERT_TRUE(XdoTool("key Return"));
  EXPECT_TRUE(NoWindowMatching("^file:")) << "the alert stayed up";

  ASSERT_TRUE(ClickAt(framer, 300, kPageTop + 150));
  ASSERT_TRUE(WaitForTitle("Sandboxed false")) << Log();
  EXPECT_TRUE(
      RunOnDisplay("xdotool search --onlyvisible --name '^file:'").empty())
      << "a sandboxed frame showed a dialog";
}

// Window A's page asks something as soon as window B's page takes its
// first key: an alert, or a download with a save dialog.
constexpr char kAskingOnKeysPage[] = R"html(<!DOCTYPE html>
<html><head><title>Asker</title></head><body><script>
addEventListener('storage', event => {
  if (event.key !== 'typing' || document.title !== 'Asker')
    return;
  document.title = 'Asking';
  if (location.pathname === '/alert-asker') {
    alert('From A');
    document.title = 'Alerted';
  } else {
    location = '/a-one.zip';
  }
});
</script></body></html>)html";

// Window B's field, which takes the alphabet over and over: its title
// counts the keys it has and says whether they came whole and in order. Its
// first key tells the other window's page.
constexpr char kKeysPage[] = R"html(<!DOCTYPE html>
<html><head><title>Typist</title></head><body style="margin:0">
<input style="display:block;width:100%;height:100px"
  onfocus="if (!this.value) document.title = 'Typist focused';" oninput="
  if (!window.told) localStorage.typing = String(Math.random());
  window.told = true;
  const whole = 'abcdefghijklmnopqrstuvwxyz'.repeat(this.value.length / 26);
  document.title = 'Typed ' + this.value.length +
                   (this.value === whole ? ' whole' : ' broken');">
</body></html>)html";

// The window manager shows which window asks for attention.
class OtherWindowsDialogTest : public PageDialogsE2eBase {
 protected:
  OtherWindowsDialogTest() : PageDialogsE2eBase(/*window_manager=*/true) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PageDialogsE2eBase::SetUp());
    ASSERT_TRUE(server_.listening());
    server_.Put("/alert-asker", kAskingOnKeysPage);
    server_.Put("/save-asker", kAskingOnKeysPage);
    server_.Put("/typist", kKeysPage);
    server_.Put("/a-one.zip", "the zip of a", "application/zip",
                "Content-Disposition: attachment; filename=\"a-one.zip\"\r\n");
  }

  // Whether the window manager shows |window| as asking for attention.
  bool DemandsAttention(const std::string& window) {
    return RunOnDisplay("xprop -id " + window + " _NET_WM_STATE")
               .find("_NET_WM_STATE_DEMANDS_ATTENTION") != std::string::npos;
  }

  // Presses Return in the window that has the keys until |gone| holds: a
  // dialog that has only just come up takes no key.
  bool PressReturnUntil(const std::function<bool()>& gone) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!XdoTool("key Return"))
        return false;
      for (int i = 0; i < 10; ++i) {
        if (gone())
          return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return false;
  }

  test_support::ThreadHttpServer server_;
};

struct OtherWindowCase {
  const char* name;
  const char* asker_path;
  const char* dialog_title;  // of the dialog the asker's window shows
};

// While the user types at full speed into window B, window A's page asks
// something: its dialog takes none of the keys and doesn't show; A's window
// asks for the user's attention, and the dialog comes up once the user goes
// there.
TEST_F(OtherWindowsDialogTest, ADialogOfAnotherWindowTakesNoneOfTheKeys) {
  const OtherWindowCase cases[] = {
      {"alert", "/alert-asker", "^http://127\\.0\\.0\\.1:[0-9]+$"},
      {"save dialog", "/save-asker", "^Save As.*"},
  };
  for (const OtherWindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path downloads = home_ / "Downloads";
    std::filesystem::create_directories(downloads);
    // The user's own file, whose name keys typed into B would pick.
    test_support::WriteFile(downloads / "b-two.zip", "the zip of b");
    pid_ = test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=" + server_.Url(c.asker_path), "--disable-gpu"},
        home_ / "browser.log");
    ASSERT_GT(pid_, 0);
    const std::string asker = WindowMatching("^Asker$");
    ASSERT_FALSE(asker.empty()) << Log();
    const pid_t second = test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=" + server_.Url("/typist"), "--disable-gpu"},
        home_ / "second.log");
    ASSERT_GT(second, 0);
    const std::string typist = WindowMatching("^Typist$");
    ASSERT_FALSE(typist.empty()) << Log() << Log("second.log");
    int second_exit = -1;
    ASSERT_TRUE(test_support::WaitForExit(second, std::chrono::seconds(60),
                                          &second_exit));

    // Keys at full speed into B, on and on until A's dialog has come (its
    // window asks for attention), then as many again.
    // The user clicks into B's field until it has the caret (on a busy
    // machine a click can come before the page takes it).
    bool focused = false;
    for (int attempt = 0; attempt < 5 && !focused; ++attempt) {
      ASSERT_TRUE(ClickAt(typist, 300, kPageTop + 50));
      focused = WindowTitled("Typist focused", std::chrono::seconds(10));
    }
    ASSERT_TRUE(focused) << Log();
    std::string typed;
    int chunks_after = -1;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (chunks_after < 3 && std::chrono::steady_clock::now() < deadline) {
      ASSERT_TRUE(XdoTool("type abcdefghijklmnopqrstuvwxyz"));
      typed += "abcdefghijklmnopqrstuvwxyz";
      if (chunks_after >= 0 || DemandsAttention(asker))
        ++chunks_after;
    }
    ASSERT_GE(chunks_after, 0) << "A's window never asked for attention\n"
                               << Log();
    EXPECT_TRUE(
        WaitForTitle("Typed " + std::to_string(typed.size()) + " whole"))
        << "keys went elsewhere: "
        << RunOnDisplay("xdotool getwindowname " + typist);
    EXPECT_TRUE(RunOnDisplay("xdotool search --onlyvisible --name '" +
                             std::string(c.dialog_title) + "'")
                    .empty())
        << "the dialog came up in the window the user was not in";
    EXPECT_EQ(typist + "\n", RunOnDisplay("xdotool getactivewindow"));

    // The user goes to A: the dialog comes up there, with what A asked.
    ASSERT_TRUE(XdoTool("windowactivate --sync " + asker));
    const std::string dialog =
        FindWindowMatching("--name '" + std::string(c.dialog_title) + "'");
    ASSERT_FALSE(dialog.empty()) << "no dialog once A was activated\n" << Log();
    EXPECT_FALSE(DemandsAttention(asker));
    ASSERT_TRUE(XdoTool("windowactivate --sync " + dialog));
    ASSERT_TRUE(PressReturnUntil([&]() {
      return RunOnDisplay("xdotool search --onlyvisible --name '" +
                          std::string(c.dialog_title) + "'")
          .empty();
    })) << "the dialog took no Return\n"
        << Log();
    if (std::string(c.asker_path) == "/alert-asker") {
      EXPECT_TRUE(WaitForTitle("Alerted")) << Log();
    } else {
      const std::filesystem::path saved = downloads / "a-one.zip";
      const auto saved_deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (test_support::ReadFile(saved) != "the zip of a" &&
             std::chrono::steady_clock::now() < saved_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      EXPECT_EQ("the zip of a", test_support::ReadFile(saved)) << Log();
      EXPECT_EQ("the zip of b",
                test_support::ReadFile(downloads / "b-two.zip"));
    }
    test_support::KillAndReap(pid_);
    pid_ = -1;
  }
}

// A page that asks as soon as it has loaded.
constexpr char kAlertOnLoadPage[] = R"html(<!DOCTYPE html>
<html><head><title>Loaded</title></head><body><script>
onload = () => setTimeout(() => {
  document.title = 'Asking';
  alert('Hello');
  document.title = 'Alerted';
}, 100);
</script></body></html>)html";

// A windowless window's page lives in a widget never shown on screen; its
// dialogs belong to the window the user sees and types in.
class WindowlessDialogTest : public OtherWindowsDialogTest {};

// The first window of a fresh start, windowless: the alert its page asks
// for as it loads shows over it, and Return answers it.
TEST_F(WindowlessDialogTest, AnAlertShowsAndReturnAnswersIt) {
  test_support::WriteFile(home_ / "alert.html", kAlertOnLoadPage);
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=file://" + (home_ / "alert.html").string(), "--disable-gpu",
       "--off-screen-rendering-enabled"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_FALSE(WindowMatching("^Asking$").empty()) << Log();
  const std::string dialog = WindowMatching("^file:");
  ASSERT_FALSE(dialog.empty()) << "no dialog over the windowless window\n"
                               << Log();
  ASSERT_TRUE(PressReturnUntil([&]() {
    return RunOnDisplay("xdotool search --onlyvisible --name '^file:'").empty();
  })) << "the alert took no Return\n"
      << Log();
  EXPECT_TRUE(WaitForTitle("Alerted")) << Log();
}

}  // namespace
