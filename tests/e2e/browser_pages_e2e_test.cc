// The renderers of the window's own pages end (killed, as the task
// manager's End and the system's out-of-memory killer end them) under a
// window manager: within seconds the window works again, driven by real
// keys and clicks. The test reads what the window shows (its title) and
// which renderer the browser's start-up trace names for each page.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"

namespace {

// Each page shows its address's query in its title.
constexpr char kFirstPage[] = R"html(<!DOCTYPE html>
<html><head><title>Pages First</title></head><body>first
<script>document.title += location.search;</script></body></html>)html";
constexpr char kSecondPage[] = R"html(<!DOCTYPE html>
<html><head><title>Pages Second</title></head><body>second
<script>document.title += location.search;</script></body></html>)html";
constexpr char kStartPageTitle[] = "Pennyloom";

constexpr char kOmnibarPage[] = "pennyloom://omnibar/";
constexpr char kTabStripPage[] = "pennyloom://tabs/";

// Points in the 800 x 600 window: the toolbar's Back button, the first tab
// and "+" right after the one tab there is.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBackX = 21;
constexpr int kBackY = 81;
constexpr int kTabRowY = 44;
constexpr int kFirstTabX = 160;
constexpr int kNewTabButtonX = 277;

// How long a window may take to work again on a busy machine.
constexpr std::chrono::seconds kBackWithin(30);

class BrowserPagesEndToEndTest : public test_support::DesktopTest {
 protected:
  BrowserPagesEndToEndTest()
      : DesktopTest("browser-pages", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "first.html", kFirstPage);
    test_support::WriteFile(home_ / "second.html", kSecondPage);
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_,
                                       {"--url=" + PageUrl("first.html"),
                                        "--disable-gpu", "--startup-timeline"},
                                       home_ / "browser.log");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WindowTitled("Pages First")) << Log();
    ASSERT_TRUE(XdoTool(
        "search --onlyvisible --name '^Pages First$' windowsize --sync %1 " +
        std::to_string(kWidth) + " " + std::to_string(kHeight)));
  }

  std::string PageUrl(const std::string& name) {
    return "file://" + (home_ / name).string();
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // The renderer the trace last named for a finished load of |page|; 0
  // when none.
  pid_t RendererOf(const std::string& page) {
    const std::string log = Log();
    const std::string line = "load finished " + page + ", renderer ";
    const size_t at = log.rfind(line);
    return at == std::string::npos
               ? 0
               : static_cast<pid_t>(std::atol(log.c_str() + at + line.size()));
  }

  // Kills the renderer of |page| once it has loaded; its process id.
  pid_t KillRendererOf(const std::string& page) {
    pid_t renderer = 0;
    if (!WaitFor([&] { return (renderer = RendererOf(page)) > 0; },
                 std::chrono::seconds(90))) {
      return 0;
    }
    return kill(renderer, SIGKILL) == 0 ? renderer : 0;
  }

  // |page| loaded again in a renderer other than |ended| within kBackWithin.
  bool CameBack(const std::string& page, pid_t ended) {
    return WaitFor(
        [&] {
          const pid_t now = RendererOf(page);
          return now > 0 && now != ended;
        },
        kBackWithin);
  }

  // Activates the window titled |title| and clicks at (x, y) in it.
  bool ClickIn(const std::string& title, int x, int y) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync mousemove --window %1 " +
                   std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  bool Keys(const std::string& keys) { return XdoTool("key " + keys); }
  bool Type(const std::string& text) {
    return XdoTool("type --delay 40 '" + text + "'");
  }
};

TEST_F(BrowserPagesEndToEndTest, AWindowWhoseOmnibarEndedWorksAgain) {
  const pid_t ended = KillRendererOf(kOmnibarPage);
  ASSERT_GT(ended, 0) << Log();
  ASSERT_TRUE(CameBack(kOmnibarPage, ended)) << Log();

  // The omnibar shows the page's address again: Ctrl+L selects it, and it
  // loads with a query added at its end.
  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Keys("End"));
  ASSERT_TRUE(Type("?again"));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowTitled("Pages First[?]again")) << Log();
  // An address typed loads, and Back goes back.
  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Type(PageUrl("second.html")));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowTitled("Pages Second"));
  ASSERT_TRUE(ClickIn("Pages Second", kBackX, kBackY));
  EXPECT_TRUE(WindowTitled("Pages First[?]again"));
  // So does one typed in a new tab.
  ASSERT_TRUE(Keys("ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle));
  ASSERT_TRUE(Type(PageUrl("second.html") + "?tab"));
  ASSERT_TRUE(Keys("Return"));
  EXPECT_TRUE(WindowTitled("Pages Second[?]tab"));
}

TEST_F(BrowserPagesEndToEndTest, AWindowWhoseTabStripEndedWorksAgain) {
  const pid_t ended = KillRendererOf(kTabStripPage);
  ASSERT_GT(ended, 0) << Log();
  ASSERT_TRUE(CameBack(kTabStripPage, ended)) << Log();

  // "+" opens a tab, and a click on the first tab goes back to it.
  ASSERT_TRUE(ClickIn("Pages First", kNewTabButtonX, kTabRowY));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << "no new tab from \"+\"";
  ASSERT_TRUE(ClickIn(kStartPageTitle, kFirstTabX, kTabRowY));
  EXPECT_TRUE(WindowTitled("Pages First")) << "the first tab took no click";
}

}  // namespace
