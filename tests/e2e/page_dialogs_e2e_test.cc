// A page's dialog holds only its own window: while an alert, a confirm or a
// prompt waits in one window, another window takes real clicks and keys,
// and the answer the user gives reaches the page that asked.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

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

class PageDialogsE2eTest : public test_support::DesktopTest {
 protected:
  PageDialogsE2eTest()
      : DesktopTest("page-dialogs", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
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

  // A real click at |x|, |y| of |window|, raised and focused first.
  bool ClickAt(const std::string& window, int x, int y) {
    return XdoTool("windowactivate --sync " + window + " mousemove --window " +
                   window + " " + std::to_string(x) + " " + std::to_string(y) +
                   " click 1");
  }

  std::string Log(const std::string& name = "browser.log") {
    return test_support::ReadFile(home_ / name);
  }
};

struct DialogCase {
  const char* name;
  int button_y;          // in the page
  const char* typed;     // into the dialog before Return; may be empty
  const char* answered;  // the page's title once the answer has come
};

TEST_F(PageDialogsE2eTest, OtherWindowsWorkWhileADialogWaits) {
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

    ASSERT_TRUE(XdoTool("windowactivate --sync " + dialog +
                        " windowfocus --sync " + dialog));
    if (*c.typed)
      ASSERT_TRUE(XdoTool("type --delay 50 " + std::string(c.typed)));
    ASSERT_TRUE(XdoTool("key Return"));
    EXPECT_TRUE(WaitForTitle(c.answered))
        << RunOnDisplay("xdotool getwindowname " + asker);
  }
}

// The menu's keys work in the other windows while a dialog waits: Ctrl+Q
// typed in one of them quits, the waiting dialog cancelled.
TEST_F(PageDialogsE2eTest, QuitFromAnotherWindowWhileADialogWaits) {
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
TEST_F(PageDialogsE2eTest, FramesTheScriptMissesHoldNoWindow) {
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
  ASSERT_TRUE(XdoTool("windowactivate --sync " + dialog +
                      " windowfocus --sync " + dialog));
  ASSERT_TRUE(XdoTool("key Return"));
  EXPECT_TRUE(NoWindowMatching("^file:")) << "the alert stayed up";

  ASSERT_TRUE(ClickAt(framer, 300, kPageTop + 150));
  ASSERT_TRUE(WaitForTitle("Sandboxed false")) << Log();
  EXPECT_TRUE(
      RunOnDisplay("xdotool search --onlyvisible --name '^file:'").empty())
      << "a sandboxed frame showed a dialog";
}

}  // namespace
