// The real browser driven as a person would, with the mouse and keys on a
// private display: what must neither crash, hang nor lose a window.

#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLinkPage[] = R"html(<!DOCTYPE html>
<html><head><title>Links</title></head><body style="margin:0">
<a href="#dragged" style="display:block;height:400px">a link to drag</a>
</body></html>)html";

// A page that counts the clicks it takes in its title and arms the
// leave-page question (which shows once the page has had a click).
constexpr char kArmedPage[] = R"html(<!DOCTYPE html>
<html><head><title>Keep</title></head><body style="margin:0">
<div style="height:400px" onclick="document.title = 'Armed ' + ++clicks">
click me</div>
<script>
  var clicks = 0;
  window.onbeforeunload = e => { e.preventDefault(); e.returnValue = 'x'; };
</script></body></html>)html";

class UserSessionTest : public test_support::DesktopTest {
 protected:
  UserSessionTest() : DesktopTest("session", std::chrono::seconds(40)) {}

  // The browser's own window (no tabs) on |page|, written to HOME first.
  void Start(const std::string& name,
             const std::string& html,
             std::vector<std::string> extra = {}) {
    const fs::path page = home_ / name;
    test_support::WriteFile(page, html);
    std::vector<std::string> args = {"--url=file://" + page.string(),
                                     "--disable-tabs"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, args, home_ / "browser.log");
    ASSERT_GT(pid_, 0);
  }

  // Waits for a visible window whose whole title is |title|; a search that
  // ends at once when a window goes while it looks is made again.
  bool WaitForTitle(const std::string& title) {
    return !FindWindow(title).empty();
  }

  // Clicks into the page of the window titled |title|, raised first: the
  // windows lie on top of each other.
  bool ClickInto(const std::string& title) {
    return XdoTool("search --name '^" + title +
                   "$' windowraise windowfocus --sync mousemove --window %1 "
                   "100 100 click 1");
  }

  // The window of a leave-page question shown now (its title is the page's
  // address), or "" when none is.
  std::string ShownQuestion() {
    const std::string ids =
        XdoToolOutput("search --onlyvisible --name '^file:'");
    return ids.substr(0, ids.find('\n'));
  }

  // Waits for a leave-page question; its window, or "" when none came.
  std::string WaitForQuestion(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string question = ShownQuestion();
    while (question.empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      question = ShownQuestion();
    }
    return question;
  }

  // Waits until the question's window |question| has gone.
  bool WaitUntilGone(const std::string& question,
                     std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ShownQuestion() == question) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // Answers the question in window |question| with |key| and waits until it
  // has closed: a later question is then a new one. The key goes again when
  // the question is still there (a key can be lost while the window takes
  // the focus).
  // A dialog ignores keys in its first moments, so the key is pressed again
  // until it has taken one.
  bool Answer(const std::string& question, const std::string& key) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      XdoTool("windowfocus --sync " + question + " key " + key);
      if (WaitUntilGone(question, std::chrono::seconds(4))) {
        return true;
      }
    }
    return false;
  }

  // Presses |keys| (a quit or a close) in the window titled |title| until
  // the browser asks a page (the key can be lost while the page takes the
  // focus; a close or quit already asking ignores another); the question's
  // window, or "".
  std::string PressAndWaitForQuestion(const std::string& title,
                                      const std::string& keys) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      KeyboardAfter("search --name '^" + title + "$' windowfocus --sync",
                    "key " + keys);
      const std::string question = WaitForQuestion(std::chrono::seconds(20));
      if (!question.empty()) {
        return question;
      }
    }
    return "";
  }

  std::string QuitAndWaitForQuestion(const std::string& title) {
    return PressAndWaitForQuestion(title, "ctrl+q");
  }

  // Whether the browser still runs; an ended one is reaped.
  bool Running() { return !ExitsWithin(std::chrono::seconds(0)); }

  bool ExitsWithin(std::chrono::seconds timeout) {
    if (pid_ <= 0) {
      return true;
    }
    int code = -1;
    if (!test_support::WaitForExit(pid_, timeout, &code)) {
      return false;
    }
    pid_ = -1;
    return true;
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }
};

// Dragging a link a few pixels is refused; the notice comes after the drag,
// and the window still answers and closes.
TEST_F(UserSessionTest, LinkDragIsRefusedWithoutCrashOrFreeze) {
  Start("links.html", kLinkPage);
  ASSERT_TRUE(WaitForTitle("Links")) << Log();
  ASSERT_TRUE(XdoTool(
      "search --name '^Links$' windowfocus --sync mousemove --window %1 "
      "100 100 mousedown 1 sleep 0.2 mousemove_relative 4 4 sleep 0.2 "
      "mousemove_relative 8 8 sleep 0.2 mousemove_relative 30 30 sleep 0.2 "
      "mouseup 1"));
  // The notice, once the drag has ended: the browser's own, titled with its
  // name, not with the page's origin.
  const std::string notice = FindWindow("Pennyloom");
  ASSERT_FALSE(notice.empty()) << Log();
  ASSERT_TRUE(Answer(notice, "Return")) << Log();
  ASSERT_TRUE(Running()) << Log();
  // The page's own window takes Ctrl+W once it is the visible one again.
  // xdotool's search can end with an X error when the notice's window goes
  // while it looks. What counts is the exit.
  bool exited = false;
  for (int attempt = 0; attempt < 5 && !exited; ++attempt) {
    KeyboardAfter(
        "search --sync --onlyvisible --name '^Links$' windowfocus --sync",
        "key ctrl+w");
    exited = ExitsWithin(std::chrono::seconds(10));
  }
  EXPECT_TRUE(exited) << Log();
}

// "Stay on page" keeps the window; a later close asks again and closes.
TEST_F(UserSessionTest, WindowClosesAfterStayingOnPageOnce) {
  Start("keep.html", kArmedPage);
  ASSERT_TRUE(WaitForTitle("Keep")) << Log();
  // A click gives the page the user activation the question needs.
  ASSERT_TRUE(ClickInto("Keep"));
  ASSERT_TRUE(WaitForTitle("Armed 1")) << Log();
  const std::string stay = PressAndWaitForQuestion("Armed 1", "ctrl+w");
  ASSERT_FALSE(stay.empty()) << Log();
  ASSERT_TRUE(Answer(stay, "Escape")) << Log();
  // The window stays and still takes clicks.
  ASSERT_TRUE(ClickInto("Armed 1"));
  ASSERT_TRUE(WaitForTitle("Armed 2")) << Log();
  ASSERT_TRUE(Running()) << Log();

  const std::string leave = PressAndWaitForQuestion("Armed 2", "ctrl+w");
  ASSERT_FALSE(leave.empty()) << Log();
  ASSERT_TRUE(Answer(leave, "Return")) << Log();
  EXPECT_TRUE(ExitsWithin(std::chrono::seconds(60))) << Log();
}

// A quit asks every page before any window closes: "stay" in one window
// keeps both windows open and working; the next quit, answered "leave" to
// each question, ends the browser.
TEST_F(UserSessionTest, CancelledQuitLeavesEveryWindowOpen) {
  Start("keep.html", kArmedPage);
  ASSERT_TRUE(WaitForTitle("Keep")) << Log();
  ASSERT_TRUE(ClickInto("Keep"));
  ASSERT_TRUE(WaitForTitle("Armed 1")) << Log();
  // A second window on the same page, never clicked: it agrees at once.
  // The key is pressed again if no window came (the key can be lost while
  // the page takes the focus).
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    ASSERT_TRUE(KeyboardAfter("search --name '^Armed 1$' windowfocus --sync",
                              "key ctrl+n"));
    opened = WaitForTitle("Keep");
  }
  ASSERT_TRUE(opened) << Log();

  // Only the clicked page asks; "stay" keeps both windows.
  const std::string stay = QuitAndWaitForQuestion("Keep");
  ASSERT_FALSE(stay.empty()) << Log();
  ASSERT_TRUE(Answer(stay, "Escape")) << Log();
  ASSERT_TRUE(ClickInto("Armed 1"));
  ASSERT_TRUE(WaitForTitle("Armed 2")) << Log();
  ASSERT_TRUE(ClickInto("Keep"));
  ASSERT_TRUE(WaitForTitle("Armed 1")) << Log();
  ASSERT_TRUE(Running()) << Log();
  EXPECT_TRUE(ShownQuestion().empty());

  // Both pages have had a click now: each asks in turn, and "leave" to the
  // last one ends the browser.
  std::string question = QuitAndWaitForQuestion("Armed 1");
  ASSERT_FALSE(question.empty()) << Log();
  int answered = 0;
  while (!question.empty()) {
    ASSERT_TRUE(Answer(question, "Return")) << Log();
    ++answered;
    ASSERT_LE(answered, 2) << "a page was asked twice\n" << Log();
    // The next page's question, or the end of the browser.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    question.clear();
    while (question.empty() && Running() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      question = ShownQuestion();
    }
  }
  EXPECT_EQ(2, answered) << Log();
  EXPECT_TRUE(ExitsWithin(std::chrono::seconds(30))) << Log();
}

}  // namespace
