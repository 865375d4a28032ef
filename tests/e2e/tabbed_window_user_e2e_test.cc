// The tabbed window as a shopper drives it under a window manager: the
// omnibar after focus moved between views, the keys that select its text,
// and the tab keys. Every step is a real click or key through the window;
// the test only reads what the window shows (its title).

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

// The whole viewport of the first page is a link to the second.
constexpr char kLinkPage[] = R"html(<!DOCTYPE html>
<html><head><title>Omnibar A</title></head><body style="margin:0">
<a href="b.html" style="display:block;height:100vh;background:#eef">to b</a>
<script>document.title += location.search;</script></body></html>)html";

constexpr char kSecondPage[] = R"html(<!DOCTYPE html>
<html><head><title>Omnibar B</title></head><body style="margin:0">
<div style="height:100vh;background:#efe">b</div>
<script>document.title += location.search;</script></body></html>)html";

constexpr char kThirdPage[] = R"html(<!DOCTYPE html>
<html><head><title>Omnibar C</title></head><body style="margin:0">
<div style="height:100vh;background:#fee">c</div>
<script>document.title += location.search;</script></body></html>)html";

// A page whose viewport is a link to a test-origin page.
constexpr char kDragSourcePage[] = R"html(<!DOCTYPE html>
<html><head><title>Drag Source</title></head><body style="margin:0">
<a href="https://tests/other_tests"
   style="display:block;height:100vh;background:#ffe">other tests</a>
</body></html>)html";
constexpr char kDroppedPageTitle[] = "Other Tests";

// The whole viewport is a text field; what it holds shows in the title.
constexpr char kFieldPage[] = R"html(<!DOCTYPE html>
<html><head><title>Field</title></head><body style="margin:0">
<textarea style="display:block;width:100%;height:100vh;border:0"
  oninput="document.title = 'Field ' + this.value"></textarea>
</body></html>)html";

// A page its server answers for only when the test lets it.
constexpr char kSlowPage[] = R"html(<!DOCTYPE html>
<html><head><title>Slow</title></head><body>slow</body></html>)html";

// "Held" and the address's query: the pages a held key acts on.
constexpr char kHeldPage[] = R"html(<!DOCTYPE html>
<html><head><title>Held</title></head><body>held
<script>document.title = 'Held ' + location.search.slice(1);</script>
</body></html>)html";

// The page's zoom, in percent, in its title.
constexpr char kZoomPage[] = R"html(<!DOCTYPE html>
<html><head><title>Zoom</title></head><body>zoom<script>
function show() { document.title = 'Zoom ' + Math.round(devicePixelRatio * 100); }
addEventListener('resize', show); show();
</script></body></html>)html";

constexpr char kStartPageTitle[] = "Pennyloom";
constexpr char kSignInTitle[] = "Sign In - Pennyloom";
// A demo shop's product page, and the title of its watch-price dialog.
constexpr char kProductUrl[] = "https://tests/product/teapot.html";
constexpr char kProductTitle[] = "Stoneleaf Ceramic Teapot";
constexpr char kWatchDialogTitle[] = "Stoneleaf Ceramic Teapot - Pennyloom";

// Points in the window's own area: the omnibar's text field (below the
// menu bar and the tab strip) and the middle of the tab's page.
constexpr int kOmnibarX = 400;
constexpr int kOmnibarY = 81;
constexpr int kTabStripX = 600;
constexpr int kTabStripY = 44;
constexpr int kPageX = 400;
constexpr int kPageY = 400;
// The end of the omnibar's field, right of any address the tests show.
constexpr int kOmnibarEndX = 640;
// The account button at the omnibar's right end.
constexpr int kAccountButtonX = 777;
// The sidebar product card's "Watch price" button.
constexpr int kWatchPriceX = 509;
constexpr int kWatchPriceY = 453;
// The menu bar's "File" and its "Sign In..." item.
constexpr int kFileMenuX = 101;
constexpr int kFileMenuY = 8;
constexpr int kSignInItemX = 141;
constexpr int kSignInItemY = 191;
// The sign-in dialog's e-mail field, in the dialog.
constexpr int kEmailFieldX = 200;
constexpr int kEmailFieldY = 127;

class TabbedWindowUserTest : public test_support::DesktopTest {
 protected:
  TabbedWindowUserTest()
      : DesktopTest("tabbed-user", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "a.html", kLinkPage);
    test_support::WriteFile(home_ / "b.html", kSecondPage);
    test_support::WriteFile(home_ / "c.html", kThirdPage);
    test_support::WriteFile(home_ / "drag.html", kDragSourcePage);
    test_support::WriteFile(home_ / "field.html", kFieldPage);
    test_support::WriteFile(home_ / "zoom.html", kZoomPage);
  }

  // Whether no visible window carries |title| within a while.
  bool WindowGone(const std::string& title) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(40);
    do {
      if (!XdoTool("search --onlyvisible --name '^" + title + "$'")) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  std::string PageUrl(const std::string& name) {
    return "file://" + (home_ / name).string();
  }

  void Start(const std::string& page) { StartAt(PageUrl(page)); }

  void StartAt(const std::string& url) {
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, {"--url=" + url, "--disable-gpu"},
                                       home_ / "browser.log");
    ASSERT_GT(pid_, 0);
  }

  // Waits until |done| holds, as long as a busy machine may take.
  static bool Eventually(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(90);
    do {
      if (done()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // The id of the one visible window titled |title|; empty when none.
  std::string WindowId(const std::string& title) {
    const std::string ids =
        XdoToolOutput("search --onlyvisible --name '^" + title + "$'");
    return ids.substr(0, ids.find('\n'));
  }

  std::string Titles() {
    return XdoToolOutput("search --onlyvisible --name . getwindowname %@");
  }

  // A visible window of the browser other than |window|; empty when none.
  std::string OtherWindow(const std::string& window) {
    std::istringstream ids(
        XdoToolOutput("search --onlyvisible --pid " + std::to_string(pid_)));
    for (std::string id; std::getline(ids, id);) {
      if (!id.empty() && id != window)
        return id;
    }
    return std::string();
  }

  // Activates the window titled |title| and clicks at (x, y) in it.
  bool ClickIn(const std::string& title, int x, int y) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync mousemove --window %1 " +
                   std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  bool Keys(const std::string& keys) { return XdoTool("key " + keys); }

  // Drags from the page of the window titled |title| to (x, y) of the
  // window, in steps as a hand would.
  bool DragFromPageTo(const std::string& title, int x, int y) {
    const std::string to = std::to_string(x) + " " + std::to_string(y);
    return XdoTool(
        "search --onlyvisible --name '^" + title +
        "$' windowactivate --sync mousemove --window %1 " +
        std::to_string(kPageX) + " " + std::to_string(kPageY) +
        " mousedown 1 sleep 0.3 mousemove_relative 10 -10 sleep 0.3 "
        "mousemove_relative 20 -40 sleep 0.3 mousemove --window %1 " +
        to + " sleep 0.5 mousemove_relative 5 0 sleep 0.5 mouseup 1");
  }
  bool Type(const std::string& text) {
    return XdoTool("type --delay 40 '" + text + "'");
  }

  // Activates the window titled |title|, then presses |keys| and types
  // |text| at full speed right after them, in one run of xdotool, on the
  // keyboard: what follows a key that moves the focus goes where the focus
  // went.
  bool KeysThenTypeAtOnce(const std::string& title,
                          const std::string& keys,
                          const std::string& text) {
    return KeyboardAfter(
        "search --onlyvisible --name '^" + title + "$' windowactivate --sync",
        "key --clearmodifiers " + keys + " type --delay 0 '" + text + "'");
  }

  // Takes the address the omnibar shows (a click into the field, or
  // Ctrl+L, selects it whole), adds the query |query| at its end and loads
  // it: the page whose address the omnibar showed then carries the query in
  // its title.
  bool LoadShownAddressWithQuery(const std::string& query,
                                 const std::string& title = std::string()) {
    const bool selected =
        title.empty() ? Keys("ctrl+l") : ClickIn(title, kOmnibarX, kOmnibarY);
    return selected && Keys("End") && Type(query) && Keys("Return");
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // The browser's visible windows.
  int WindowCount() {
    const std::string ids =
        XdoToolOutput("search --onlyvisible --pid " + std::to_string(pid_));
    return static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
  }
};

// The omnibar had the focus once; the person clicks into the page and
// follows a link. The omnibar shows the new address, and a new tab's
// omnibar takes typed text whole.
TEST_F(TabbedWindowUserTest, OmnibarFollowsALinkClickedInThePage) {
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  ASSERT_TRUE(ClickIn("Omnibar A", kOmnibarX, kOmnibarY));
  ASSERT_TRUE(ClickIn("Omnibar A", kPageX, kPageY));
  ASSERT_TRUE(WindowTitled("Omnibar B")) << Log();

  ASSERT_TRUE(LoadShownAddressWithQuery("?1", "Omnibar B"));
  EXPECT_TRUE(WindowTitled("Omnibar B[?]1")) << Log();

  // Ctrl+T: what is typed replaces the field's content.
  ASSERT_TRUE(Keys("ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(Type("teapot"));
  ASSERT_TRUE(Keys("Return"));
  EXPECT_TRUE(WindowTitled("teapot - Search")) << Log();
}

// After a tab switch the omnibar shows the address of the tab now active,
// also when it had the focus before the person clicked into a page.
TEST_F(TabbedWindowUserTest, OmnibarFollowsTheActiveTab) {
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  ASSERT_TRUE(ClickIn("Omnibar A", kPageX, kPageY / 2));
  ASSERT_TRUE(WindowTitled("Omnibar B")) << Log();
  ASSERT_TRUE(Keys("ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(Type(PageUrl("c.html")));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowTitled("Omnibar C")) << Log();
  ASSERT_TRUE(ClickIn("Omnibar C", kOmnibarX, kOmnibarY));
  ASSERT_TRUE(ClickIn("Omnibar C", kPageX, kPageY));

  ASSERT_TRUE(Keys("ctrl+1"));
  ASSERT_TRUE(WindowTitled("Omnibar B")) << Log();
  ASSERT_TRUE(LoadShownAddressWithQuery("?2"));
  EXPECT_TRUE(WindowTitled("Omnibar B[?]2")) << Log();
}

// Ctrl+Page Down and Ctrl+Page Up step through the tabs, from a page and
// from the omnibar.
TEST_F(TabbedWindowUserTest, CtrlPageUpAndDownSwitchTabs) {
  Start("b.html");
  ASSERT_TRUE(WindowTitled("Omnibar B")) << Log();
  ASSERT_TRUE(Keys("ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(Type(PageUrl("c.html")));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowTitled("Omnibar C")) << Log();
  ASSERT_TRUE(ClickIn("Omnibar C", kPageX, kPageY));

  ASSERT_TRUE(Keys("ctrl+Next"));
  EXPECT_TRUE(WindowTitled("Omnibar B")) << "Ctrl+PgDn wraps\n" << Log();
  ASSERT_TRUE(Keys("ctrl+Next"));
  EXPECT_TRUE(WindowTitled("Omnibar C")) << "Ctrl+PgDn\n" << Log();
  ASSERT_TRUE(ClickIn("Omnibar C", kOmnibarX, kOmnibarY));
  ASSERT_TRUE(Keys("ctrl+Prior"));
  EXPECT_TRUE(WindowTitled("Omnibar B")) << "Ctrl+PgUp\n" << Log();
}

// A link dropped on the tab strip opens in a new tab; dropped on the
// omnibar it loads in the active tab.
TEST_F(TabbedWindowUserTest, DroppedLinksOpenTabsAndLoad) {
  Start("drag.html");
  ASSERT_TRUE(WindowTitled("Drag Source")) << Log();
  ASSERT_TRUE(DragFromPageTo("Drag Source", kTabStripX, kTabStripY));
  ASSERT_TRUE(WindowTitled(kDroppedPageTitle)) << "strip\n" << Log();
  ASSERT_TRUE(Keys("ctrl+1"));
  ASSERT_TRUE(WindowTitled("Drag Source")) << "the first tab stays\n" << Log();

  ASSERT_TRUE(DragFromPageTo("Drag Source", kOmnibarX, kOmnibarY));
  ASSERT_TRUE(WindowTitled(kDroppedPageTitle)) << "omnibar\n" << Log();
  // The first tab loaded it, no third tab opened: closing two tabs leaves
  // the last one on the start page.
  ASSERT_TRUE(Keys("ctrl+w"));
  ASSERT_TRUE(Keys("ctrl+w"));
  EXPECT_TRUE(WindowTitled(kStartPageTitle)) << Log();
}

using test_support::BusyCores;

// A page's keys pass through its renderer's compositor thread on their way
// to the page, while a script the window sends the page goes straight to
// it. On a loaded machine the keys now and then come second; here they
// mostly do: the compositor threads of the browser's renderers share one
// core with busy threads, at the lowest priority.
class SlowKeysToPages {
 public:
  explicit SlowKeysToPages(pid_t browser) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    int cpu = 0;
    while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &allowed)) {
      ++cpu;
    }
    CPU_ZERO(&core_);
    CPU_SET(cpu, &core_);
    for (pid_t process : test_support::DescendantsOf(browser)) {
      const std::filesystem::path tasks =
          "/proc/" + std::to_string(process) + "/task";
      std::error_code error;
      for (const auto& task :
           std::filesystem::directory_iterator(tasks, error)) {
        if (test_support::ReadFile(task.path() / "comm") != "Compositor\n") {
          continue;
        }
        const pid_t thread = std::stoi(task.path().filename().string());
        if (sched_setaffinity(thread, sizeof(core_), &core_) == 0 &&
            setpriority(PRIO_PROCESS, thread, 19) == 0) {
          ++slowed_;
        }
      }
    }
    for (int i = 0; i < kBusyThreads; ++i) {
      threads_.emplace_back([this]() {
        pthread_setaffinity_np(pthread_self(), sizeof(core_), &core_);
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~SlowKeysToPages() {
    stop_ = true;
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }

  // How many compositor threads were slowed.
  int slowed() const { return slowed_; }

 private:
  static constexpr int kBusyThreads = 6;
  cpu_set_t core_;
  int slowed_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// One click into the omnibar selects the whole address, so typing replaces
// it; a second click places the cursor, so typing adds to it.
TEST_F(TabbedWindowUserTest, OneClickSelectsTheAddressASecondPlacesTheCursor) {
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  ASSERT_TRUE(ClickIn("Omnibar A", kPageX, kPageY / 2));
  ASSERT_TRUE(WindowTitled("Omnibar B")) << Log();

  ASSERT_TRUE(ClickIn("Omnibar B", kOmnibarX, kOmnibarY));
  ASSERT_TRUE(Type(PageUrl("c.html")));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowTitled("Omnibar C")) << "one click\n" << Log();

  ASSERT_TRUE(ClickIn("Omnibar C", kPageX, kPageY));
  ASSERT_TRUE(ClickIn("Omnibar C", kOmnibarX, kOmnibarY));
  ASSERT_TRUE(ClickIn("Omnibar C", kOmnibarEndX, kOmnibarY));
  ASSERT_TRUE(Type("?2"));
  ASSERT_TRUE(Keys("Return"));
  EXPECT_TRUE(WindowTitled("Omnibar C[?]2")) << "second click\n" << Log();
}

// Typed at full speed right after Ctrl+L or Ctrl+T on a loaded machine, an
// address arrives whole: no key is lost, reordered or overwritten by the
// selection the focus makes. Thirty tries for each key, in runs of six, each
// run a test of its own in a browser of its own, so that each stays short
// enough on a busy machine.
class FocusKeyTest
    : public TabbedWindowUserTest,
      public testing::WithParamInterface<std::tuple<const char*, int>> {};

TEST_P(FocusKeyTest, KeysTypedRightAfterFocusingTheOmnibarArriveWhole) {
  constexpr int kTriesPerRun = 6;
  const std::string keys = std::get<0>(GetParam());
  const int first = std::get<1>(GetParam()) * kTriesPerRun + 1;
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  BusyCores busy;
  std::string title = "Omnibar A";
  for (int i = first; i < first + kTriesPerRun; ++i) {
    const std::string query = "?fresh=" + std::to_string(i);
    ASSERT_TRUE(KeysThenTypeAtOnce(title, keys, PageUrl("a.html") + query));
    ASSERT_TRUE(Keys("Return"));
    const std::string loaded = "Omnibar A[?]fresh=" + std::to_string(i);
    ASSERT_TRUE(WindowTitled(loaded))
        << keys << ", try " << i << ": typed text did not arrive whole\n"
        << XdoToolOutput("search --onlyvisible --name . getwindowname %@");
    title = loaded;
    if (keys == "ctrl+t") {
      // The new tab goes: the first one shows again.
      ASSERT_TRUE(Keys("ctrl+w"));
      ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
      title = "Omnibar A";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys,
    FocusKeyTest,
    testing::Combine(testing::Values("ctrl+l", "ctrl+t"), testing::Range(0, 5)),
    [](const testing::TestParamInfo<FocusKeyTest::ParamType>& info) {
      const std::string key =
          std::string(std::get<0>(info.param)) == "ctrl+l" ? "CtrlL" : "CtrlT";
      return key + "_Run" + std::to_string(std::get<1>(info.param) + 1);
    });

// A key that gives the omnibar the focus again while earlier keys still
// wait for it (Ctrl+L typed twice at full speed) acts once: the text typed
// after it replaces what came before and loads. When the window, not the
// omnibar's page, acted on the second Ctrl+L, its script selected the
// address before the keys typed ahead of it had reached the field, which
// then kept them ("xyz" before the address), whenever those keys came late.
// Four tries, each a test of its own in a browser of its own: the slowed
// renderer makes a try take a minute on a busy machine.
class FocusKeyAmongHeldKeysTest : public TabbedWindowUserTest,
                                  public testing::WithParamInterface<int> {};

TEST_P(FocusKeyAmongHeldKeysTest, AFocusKeyAmongHeldKeysActsOnce) {
  const int i = GetParam();
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  SlowKeysToPages slow_keys(pid_);
  ASSERT_GT(slow_keys.slowed(), 0) << "no renderer's compositor thread found";
  const std::string query = "?again=" + std::to_string(i);
  ASSERT_TRUE(KeysThenTypeAtOnce("Omnibar A", "--delay 0 ctrl+l x y z ctrl+l",
                                 PageUrl("a.html") + query));
  ASSERT_TRUE(Keys("Return"));
  const std::string loaded = "Omnibar A[?]again=" + std::to_string(i);
  ASSERT_TRUE(WindowTitled(loaded))
      << "try " << i << "\n"
      << XdoToolOutput("search --onlyvisible --name . getwindowname %@")
      << Log();
}

INSTANTIATE_TEST_SUITE_P(Tries,
                         FocusKeyAmongHeldKeysTest,
                         testing::Range(1, 5));

// Return and Ctrl+T typed together at full speed on a loaded machine: each
// address loads in the tab it was typed for, though the window opens the
// next tab before the omnibar's page has answered the Return.
TEST_F(TabbedWindowUserTest, EachAddressLoadsInTheTabItWasTypedFor) {
  constexpr int kTabs = 6;
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  BusyCores busy;
  ASSERT_TRUE(
      XdoTool("search --onlyvisible --name '^Omnibar A$' "
              "windowactivate --sync"));
  // No wait between the keys: Return, then Ctrl+T for the next tab.
  for (int i = 1; i <= kTabs; ++i) {
    ASSERT_TRUE(Keys("ctrl+t"));
    ASSERT_TRUE(XdoTool("type --delay 0 '" + PageUrl("a.html") +
                        "?tab=" + std::to_string(i) + "'"));
    ASSERT_TRUE(Keys("Return"));
  }
  // Closing the last tab shows the one before it.
  for (int i = kTabs; i >= 1; --i) {
    ASSERT_TRUE(WindowTitled("Omnibar A[?]tab=" + std::to_string(i)))
        << "tab " << i << "\n"
        << XdoToolOutput("search --onlyvisible --name . getwindowname %@");
    ASSERT_TRUE(Keys("ctrl+w"));
  }
  EXPECT_TRUE(WindowTitled("Omnibar A")) << Log();
}

// Keys and focus where a window or a dialog comes and goes: the same
// user's steps.
class KeysAndFocusTest : public TabbedWindowUserTest {};

// Escape closes the sign-in dialog, also while its field has the keys, and
// the keys go back to the page field they were in: whether the dialog came
// from the menu or from the omnibar's account button (whose click gave the
// keys to the omnibar).
TEST_F(KeysAndFocusTest, EscapeClosesTheSignInDialogAndTheKeysGoBack) {
  Start("field.html");
  ASSERT_TRUE(WindowTitled("Field")) << Log();
  BusyCores busy;
  std::string typed;
  for (const bool from_menu : {true, false}) {
    for (const bool click_into_field : {false, true}) {
      const std::string title = typed.empty() ? "Field" : "Field " + typed;
      ASSERT_TRUE(ClickIn(title, kPageX, kPageY));
      if (from_menu) {
        ASSERT_TRUE(ClickIn(title, kFileMenuX, kFileMenuY));
        ASSERT_TRUE(XdoTool("search --onlyvisible --name '^" + title +
                            "$' mousemove --window %1 " +
                            std::to_string(kSignInItemX) + " " +
                            std::to_string(kSignInItemY) + " click 1"));
      } else {
        ASSERT_TRUE(ClickIn(title, kAccountButtonX, kOmnibarY));
      }
      ASSERT_TRUE(WindowTitled(kSignInTitle)) << Log();
      if (click_into_field) {
        ASSERT_TRUE(ClickIn(kSignInTitle, kEmailFieldX, kEmailFieldY));
        ASSERT_TRUE(Type("me"));
      }
      ASSERT_TRUE(Keys("Escape"));
      ASSERT_TRUE(WindowGone(kSignInTitle))
          << "field clicked: " << click_into_field << "\n"
          << Log();
      ASSERT_TRUE(Type("x"));
      typed += "x";
      EXPECT_TRUE(WindowTitled("Field " + typed))
          << "the keys did not go back to the page (from the menu: "
          << from_menu << ", field clicked: " << click_into_field << ")\n"
          << Titles();
    }
  }
}

// Ctrl+N or Ctrl+Shift+N, then an address typed at full speed on a loaded
// machine: the keys that still reach the old window before the desktop
// brings the new one to the front wait for the new window's omnibar, and
// the address loads whole there. The old window keeps its page.
TEST_F(KeysAndFocusTest, AnAddressTypedRightAfterOpeningAWindowLoadsThere) {
  constexpr int kTries = 3;
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  const std::string first_window = WindowId("Omnibar A");
  ASSERT_FALSE(first_window.empty());
  BusyCores busy;
  for (const std::string keys : {"ctrl+n", "ctrl+shift+n"}) {
    for (int i = 1; i <= kTries; ++i) {
      const std::string query =
          (keys == "ctrl+n" ? "?window=" : "?private=") + std::to_string(i);
      ASSERT_TRUE(
          KeysThenTypeAtOnce("Omnibar A", keys, PageUrl("a.html") + query));
      ASSERT_TRUE(Keys("Return"));
      const std::string loaded = "Omnibar A[?]" + query.substr(1);
      ASSERT_TRUE(WindowTitled(loaded))
          << keys << ", try " << i << ": typed text did not arrive whole\n"
          << Titles();
      EXPECT_NE(first_window, WindowId(loaded))
          << keys << ", try " << i << ": loaded in the old window";
      EXPECT_EQ("Omnibar A\n", XdoToolOutput("getwindowname " + first_window))
          << keys << ", try " << i;
      // Closes the new window, the active one.
      ASSERT_TRUE(Keys("ctrl+shift+w"));
      ASSERT_TRUE(WindowGone(loaded)) << Titles();
    }
  }
}

// Ctrl+N and an address with its Return typed at full speed, and the user
// back in the first window at once (a click into its field, beside the new
// window) on a loaded machine: the keys typed for the new window never
// reach the first window, which takes what is typed there at once; the
// address loads in the new window once the user goes there, and not
// before, however long the user stays away. Each try is a test of its own,
// as each waits a while for what must not happen.
class NewWindowKeysTest : public KeysAndFocusTest,
                          public testing::WithParamInterface<int> {};

TEST_P(NewWindowKeysTest, KeysTypedForANewWindowNeverReachTheFirst) {
  const int i = GetParam();
  // Left of where the new window opens, a step below and right.
  constexpr int kUncoveredX = 10;
  Start("field.html");
  ASSERT_TRUE(WindowTitled("Field")) << Log();
  const std::string first = WindowId("Field");
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(ClickIn("Field", kPageX, kPageY));
  BusyCores busy;
  const std::string query = "?away=" + std::to_string(i);
  const std::string back_in_first = " mousemove --window " + first + " " +
                                    std::to_string(kUncoveredX) + " " +
                                    std::to_string(kPageY) + " click 1";
  // Keys and address go to the first window even once the new one has
  // come forward, as keys typed ahead of the new window reach it.
  ASSERT_TRUE(
      XdoTool("search --onlyvisible --name '^Field$' windowactivate --sync %1 "
              "key --clearmodifiers "
              "ctrl+n type --delay 0 '" +
              PageUrl("a.html") + query + "'"));
  ASSERT_TRUE(XdoTool("key Return" + back_in_first));
  // The user goes on in the first window: a desktop that brings the new
  // window forward as it appears makes them click back.
  std::string opened;
  ASSERT_TRUE(Eventually([&] {
    opened = OtherWindow(first);
    return !opened.empty();
  })) << Titles();
  for (int click = 0;
       click < 5 && XdoToolOutput("getactivewindow") != first + "\n"; ++click) {
    ASSERT_TRUE(XdoTool(back_in_first.substr(1)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(Type("y"));
  EXPECT_TRUE(WindowTitled("Field y"))
      << "try " << i << ": the first window did not take its keys\n"
      << Titles();

  // Not before: while the user stays in the first window, past the
  // hold's wait for the new window to come to the front, the keys held
  // for it reach neither the new window in the background nor the
  // window the user is in.
  const std::string loaded = "Omnibar A[?]away=" + std::to_string(i);
  EXPECT_FALSE(WindowTitled(loaded, std::chrono::seconds(15)))
      << "try " << i
      << ": the address loaded in the new window in the background\n"
      << Titles();
  EXPECT_EQ("Field y\n", XdoToolOutput("getwindowname " + first))
      << "try " << i << ": keys held for the new window reached the first";

  // The new window gets the address once the user is there.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + opened));
  ASSERT_TRUE(WindowTitled(loaded))
      << "try " << i << ": the address did not load in the new window\n"
      << Titles();
  EXPECT_EQ(opened, WindowId(loaded)) << "try " << i;
  EXPECT_EQ("Field y\n", XdoToolOutput("getwindowname " + first))
      << "try " << i << ": keys typed for the new window reached the first";
  ASSERT_TRUE(Keys("ctrl+shift+w"));
  ASSERT_TRUE(WindowGone(loaded)) << Titles();
}

INSTANTIATE_TEST_SUITE_P(Tries, NewWindowKeysTest, testing::Range(1, 4));

// A display that repeats a key held down as a desktop does: after half a
// second, twenty times a second.
class HeldKeysTest : public TabbedWindowUserTest {
 protected:
  HeldKeysTest() {
    key_repeat_ =
        test_support::KeyRepeat{.delay = std::chrono::milliseconds(500),
                                .interval = std::chrono::milliseconds(50)};
  }

  // How many lines of the browser's log have |text| in them.
  int LogLines(const std::string& text) {
    std::istringstream log(Log());
    int lines = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.find(text) != std::string::npos) {
        ++lines;
      }
    }
    return lines;
  }

  // The page's zoom steps above 100 %, from its title ("Zoom 150": 3);
  // -1 while the title shows none.
  int ZoomSteps() {
    constexpr int kPercents[] = {100, 110, 125, 150, 175,
                                 200, 250, 300, 400, 500};
    for (int step = 0; step < static_cast<int>(std::size(kPercents)); ++step) {
      if (XdoTool("search --onlyvisible --name '^Zoom " +
                  std::to_string(kPercents[step]) + "$'")) {
        return step;
      }
    }
    return -1;
  }

  // Holds |keys| ("ctrl+t") down for two seconds in the window titled
  // |title|.
  bool Hold(const std::string& title, const std::string& keys) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync") &&
           XdoTool("keydown " + keys + " sleep 2 keyup " + KeyFirst(keys));
  }

  // Where the keyboard focus is while a key is held.
  enum class Focus { kPage, kOmnibar, kTabStrip };

  // A row of the held-keys table.
  struct HeldKey {
    const char* keys;
    // Readies the window for the key; the title of the window it is held
    // in.
    std::function<bool()> ready;
    const char* title;
    // What the command has done so far: tabs made, windows open, ...
    std::function<int()> count;
    // How many times it runs while the key is held.
    int fewest;
    int most;
    // A click puts the focus there once the window is ready.
    Focus focus = Focus::kPage;
  };

  // Holds each row's keys for two seconds, the focus where the row puts
  // it, and checks how many times its command ran.
  void HoldEach(const std::vector<HeldKey>& rows) {
    for (const HeldKey& row : rows) {
      SCOPED_TRACE(row.keys);
      ASSERT_TRUE(row.ready()) << Titles();
      ASSERT_TRUE(WindowTitled(row.title)) << Titles();
      ASSERT_TRUE(row.focus != Focus::kOmnibar ||
                  ClickIn(row.title, kOmnibarX, kOmnibarY));
      ASSERT_TRUE(row.focus != Focus::kTabStrip ||
                  ClickIn(row.title, kTabStripX, kTabStripY));
      const int before = row.count();
      ASSERT_TRUE(Hold(row.title, row.keys)) << Titles();
      int ran = 0;
      ASSERT_TRUE(Eventually([&] {
        ran = row.count() - before;
        return ran >= row.fewest;
      })) << row.keys
          << " held ran its command " << ran << " times\n"
          << Titles();
      // Runs that would be too many have come by then.
      EXPECT_TRUE(WaitFor(
                      [&] {
                        ran = row.count() - before;
                        return ran > row.most;
                      },
                      std::chrono::seconds(3)) == false)
          << row.keys << " held ran its command " << ran << " times, not "
          << row.most << " at most\n"
          << Titles();
    }
  }

  // |keys| with the key before its modifiers, as they are let go: a
  // modifier let go first would leave the display a moment to repeat the
  // bare key, which types it.
  static std::string KeyFirst(const std::string& keys) {
    std::vector<std::string> parts;
    std::stringstream combo(keys);
    for (std::string part; std::getline(combo, part, '+');) {
      parts.insert(parts.begin(), part);
    }
    std::string reversed;
    for (const std::string& part : parts) {
      reversed += (reversed.empty() ? "" : "+") + part;
    }
    return reversed;
  }
};

// The rows of the held keys' table a test runs: the keys of tabs, then those
// of the page and the window, each part in a browser of its own, so that
// each test stays short on a busy machine.
struct HeldKeysPart {
  const char* name;
  size_t first_row;
  size_t end_row;
};

class HeldKeysPartTest : public HeldKeysTest,
                         public testing::WithParamInterface<HeldKeysPart> {};

// Each key held down for two seconds, as the display repeats it, and how
// many times its command ran: once, as for one press, unless the command
// steps by nature (the next tab, a zoom level), which takes a step with
// each repeat.
TEST_P(HeldKeysPartTest, AHeldKeyRunsItsCommandOnceUnlessItSteps) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  // Web pages: a closed tab of a file can't be reopened.
  for (const char* page : {"1", "2", "3", "4", "reload"}) {
    server.Put(std::string("/held.html?") + page, kHeldPage);
  }
  auto held = [&server](const std::string& page) {
    return server.Url("/held.html?" + page);
  };
  auto open_tab = [this, &held](const std::string& page) {
    return Keys("ctrl+t") && WindowTitled(kStartPageTitle) &&
           Type(held(page)) && Keys("Return") && WindowTitled("Held " + page);
  };
  auto tabs_created = [this] {
    return LogLines("PennyloomTabManager: Created a tab");
  };
  auto tabs_closed = [this] {
    return LogLines("PennyloomTabManager: Closed tab at index");
  };
  StartAt(held("1"));
  ASSERT_TRUE(WindowTitled("Held 1")) << Log();

  const std::vector<HeldKey> rows = {
      {"ctrl+t", [] { return true; }, "Held 1", tabs_created, 1, 1},
      // Of four tabs.
      {"ctrl+w",
       [&] {
         return Type(held("2")) && Keys("Return") && WindowTitled("Held 2") &&
                open_tab("3") && open_tab("4");
       },
       "Held 4", tabs_closed, 1, 1},
      // Two tabs closed: the one closed last comes back.
      {"ctrl+shift+t", [&] { return Keys("ctrl+w") && WindowTitled("Held 2"); },
       "Held 2", tabs_created, 1, 1},
      {"ctrl+Tab", [] { return true; }, "Held 3",
       [this] { return LogLines("ViewsWindow: Tab activated at index"); }, 3,
       1000},
      // From here on, the page's and the window's keys: each row readies
      // what it needs from any tab.
      {"F5",
       [&] {
         return Keys("ctrl+l") && Type(held("reload")) && Keys("Return") &&
                WindowTitled("Held reload");
       },
       "Held reload",
       [&server] { return server.Count("GET", "/held.html?reload"); }, 1, 1},
      {"ctrl+equal",
       [&] {
         return Keys("ctrl+l") && Type(PageUrl("zoom.html")) &&
                Keys("Return") && WindowTitled("Zoom 100");
       },
       "Zoom [0-9]+", [this] { return ZoomSteps(); }, 3, 9},
      {"ctrl+n", [&] { return Keys("ctrl+0") && WindowTitled("Zoom 100"); },
       "Zoom 100", [this] { return WindowCount(); }, 1, 1},
  };
  const HeldKeysPart& part = GetParam();
  ASSERT_LE(part.end_row, rows.size());
  HoldEach(std::vector<HeldKey>(rows.begin() + part.first_row,
                                rows.begin() + part.end_row));
}

INSTANTIATE_TEST_SUITE_P(Parts,
                         HeldKeysPartTest,
                         testing::Values(HeldKeysPart{"TabKeys", 0, 4},
                                         HeldKeysPart{"PageAndWindowKeys", 4,
                                                      7}),
                         [](const testing::TestParamInfo<HeldKeysPart>& info) {
                           return std::string(info.param.name);
                         });

// The same with the keyboard focus in the omnibar or in the tab strip,
// where the keys go to the window's own key callback rather than through
// the page's: a held key still runs its command once.
TEST_F(HeldKeysTest, AHeldKeyRunsItsCommandOnceWithTheFocusOutOfThePage) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/held.html?out", kHeldPage);
  auto loads = [&server] { return server.Count("GET", "/held.html?out"); };
  StartAt(server.Url("/held.html?out"));
  ASSERT_TRUE(WindowTitled("Held out")) << Log();

  auto ready = [] { return true; };
  HoldEach({
      {"F5", ready, "Held out", loads, 1, 1, Focus::kOmnibar},
      {"ctrl+r", ready, "Held out", loads, 1, 1, Focus::kOmnibar},
      {"F5", ready, "Held out", loads, 1, 1, Focus::kTabStrip},
      {"ctrl+r", ready, "Held out", loads, 1, 1, Focus::kTabStrip},
  });
}

// Where the user is while a held Ctrl+N goes on repeating, once the window
// it opened has shown.
enum class RepeatsIn { kTheNewWindow, kTheFirstWindow };

class HeldPressForAComingWindowTest
    : public HeldKeysTest,
      public testing::WithParamInterface<RepeatsIn> {};

// Ctrl+N held down on a loaded machine while the first window still waits
// for its page, which holds the keys typed meanwhile for it: once the page
// has come, the held press opens one window, and nothing more comes of it
// while the key stays down, in the new window or back in the first. The
// press that opened the window was taken again by the keys held for that
// window, and opened another from there.
TEST_P(HeldPressForAComingWindowTest, OpensOneWindow) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/late.html", kHeldPage);
  server.Hold("/late.html");
  BusyCores busy;
  StartAt(server.Url("/late.html"));
  const std::string first = FindWindowMatching("--pid " + std::to_string(pid_));
  ASSERT_FALSE(first.empty()) << Log();
  ASSERT_TRUE(Eventually([&] { return server.Count("GET", "/late.html"); }));
  ASSERT_TRUE(XdoTool("windowactivate --sync " + first));

  // Down for a second before the page comes, and a second after the new
  // window has shown.
  ASSERT_TRUE(XdoTool("keydown ctrl+n sleep 1"));
  EXPECT_EQ(1, WindowCount()) << "the press did not wait for the page";
  server.Release("/late.html");
  const bool opened = Eventually([&] { return WindowCount() >= 2; });
  if (opened && GetParam() == RepeatsIn::kTheFirstWindow) {
    EXPECT_TRUE(XdoTool("windowactivate --sync " + first));
  }
  ASSERT_TRUE(XdoTool("sleep 1 keyup n+ctrl"));
  ASSERT_TRUE(opened) << Titles();
  EXPECT_FALSE(
      WaitFor([&] { return WindowCount() > 2; }, std::chrono::seconds(5)))
      << WindowCount() << " windows for one press\n"
      << Titles();
}

INSTANTIATE_TEST_SUITE_P(WhileItRepeats,
                         HeldPressForAComingWindowTest,
                         testing::Values(RepeatsIn::kTheNewWindow,
                                         RepeatsIn::kTheFirstWindow),
                         [](const testing::TestParamInfo<RepeatsIn>& info) {
                           return info.param == RepeatsIn::kTheNewWindow
                                      ? "InTheNewWindow"
                                      : "InTheFirstWindow";
                         });

// Escape in the omnibar of a page still loading first closes the
// suggestions and gives the address back, and the load goes on; with
// nothing left to undo, Escape stops the load.
TEST_F(KeysAndFocusTest, EscapeInTheOmnibarUndoesBeforeItStopsALoad) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  for (const char* path : {"/kept.html", "/stopped.html"}) {
    server.Put(path, kSlowPage);
    server.Hold(path);
  }
  Start("a.html");
  ASSERT_TRUE(WindowTitled("Omnibar A")) << Log();
  BusyCores busy;
  // Loads |path| by the omnibar; true once its request waits at the server.
  auto start_slow_load = [&](const std::string& path) {
    return Keys("ctrl+l") && Type(server.Url(path)) && Keys("Return") &&
           Eventually([&] { return server.Count("GET", path) == 1; });
  };

  ASSERT_TRUE(start_slow_load("/kept.html"));
  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Type("zz"));
  ASSERT_TRUE(Keys("Escape"));
  // Keys after Escape act (a new tab); the first tab's load goes on.
  ASSERT_TRUE(Keys("ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Titles();
  server.Release("/kept.html");
  ASSERT_TRUE(Keys("ctrl+1"));
  EXPECT_TRUE(WindowTitled("Slow")) << "Escape stopped the load\n" << Titles();
  EXPECT_FALSE(server.Abandoned("/kept.html"));

  ASSERT_TRUE(start_slow_load("/stopped.html"));
  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Type("zz"));
  ASSERT_TRUE(Keys("Escape"));
  ASSERT_TRUE(Keys("Escape"));
  EXPECT_TRUE(Eventually([&] { return server.Abandoned("/stopped.html"); }))
      << "the second Escape did not stop the load\n"
      << Titles();
}

// Escape in a page that is still loading stops the load, as the key table
// says; a page that takes Escape itself keeps it, and its load goes on.
TEST_F(KeysAndFocusTest, EscapeInAPageStopsItsLoadUnlessThePageTakesIt) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  // The whole viewport is a link to a page the server holds; "taking" pages
  // keep Escape for themselves.
  auto link_page = [&](const std::string& title, const std::string& path,
                       bool takes_escape) {
    return "<!DOCTYPE html><html><head><title>" + title +
           "</title></head><body style=\"margin:0\"><a href=\"" +
           server.Url(path) +
           "\" style=\"display:block;height:100vh;background:#eef\">"
           "held</a><script>" +
           (takes_escape ? "addEventListener('keydown', function (event) {"
                           " if (event.key === 'Escape') {"
                           " event.preventDefault();"
                           " document.title = 'Took Escape'; } });"
                         : "") +
           "</script></body></html>";
  };
  test_support::WriteFile(home_ / "takes.html",
                          link_page("Takes", "/kept.html", true));
  test_support::WriteFile(home_ / "leaves.html",
                          link_page("Leaves", "/stopped.html", false));
  for (const char* path : {"/kept.html", "/stopped.html"}) {
    server.Put(path, kSlowPage);
    server.Hold(path);
  }
  Start("takes.html");
  ASSERT_TRUE(WindowTitled("Takes")) << Log();
  BusyCores busy;

  ASSERT_TRUE(ClickIn("Takes", kPageX, kPageY));
  ASSERT_TRUE(Eventually([&] { return server.Count("GET", "/kept.html"); }));
  ASSERT_TRUE(Keys("Escape"));
  ASSERT_TRUE(WindowTitled("Took Escape")) << Titles();
  server.Release("/kept.html");
  EXPECT_TRUE(WindowTitled("Slow")) << "Escape stopped the load\n" << Titles();
  EXPECT_FALSE(server.Abandoned("/kept.html"));

  ASSERT_TRUE(Keys("ctrl+l") && Type(PageUrl("leaves.html")) && Keys("Return"));
  ASSERT_TRUE(WindowTitled("Leaves")) << Titles();
  ASSERT_TRUE(ClickIn("Leaves", kPageX, kPageY));
  ASSERT_TRUE(Eventually([&] { return server.Count("GET", "/stopped.html"); }));
  ASSERT_TRUE(Keys("Escape"));
  EXPECT_TRUE(Eventually([&] { return server.Abandoned("/stopped.html"); }))
      << "Escape did not stop the load\n"
      << Titles();
  EXPECT_TRUE(WindowTitled("Leaves")) << Titles();
}

// Ctrl+Shift+D opens the watch dialog through the menu, which takes the
// key with its press; once the dialog is closed, the next "d" typed is the
// user's, in the omnibar as anywhere.
TEST_F(KeysAndFocusTest, TheKeyThatOpenedTheWatchDialogCostsNoLaterKey) {
  const struct {
    const char* address;
    const char* title;
  } kProducts[] = {
      {"https://tests/product/teapot.html", "Stoneleaf Ceramic Teapot"},
      {"https://tests/product/kettle.html",
       "Brightwater Electric Kettle 1.7 L"},
      {"https://tests/product/headphones.html",
       "Quietline Wireless Headphones"},
  };
  test_support::WriteFile(
      home_ / "Library/Application Support/Pennyloom/Default/settings.json",
      R"({"account.email":"shopper@example.com"})");
  StartAt(kProducts[0].address);
  ASSERT_TRUE(WindowTitled(kProducts[0].title)) << Log();
  int try_number = 0;
  for (const auto& product : kProducts) {
    const std::string title = product.title;
    if (++try_number > 1) {
      ASSERT_TRUE(Keys("ctrl+l") && Type(product.address) && Keys("Return"));
      ASSERT_TRUE(WindowTitled(title)) << Titles();
    }
    // The sidebar's web application opens the dialog once it has loaded:
    // the key is pressed until the dialog comes. It goes by the keyboard:
    // sent to the window, its "d" would stay down on the display once the
    // dialog had the focus, and the next "d" pressed would be dropped.
    bool opened = false;
    for (int press = 0; press < 30 && !opened; ++press) {
      ASSERT_TRUE(KeyboardAfter(
          "search --onlyvisible --name '^" + title + "$' windowactivate --sync",
          "key ctrl+shift+d"));
      opened = WindowTitled(title + " - Pennyloom", std::chrono::seconds(3));
    }
    ASSERT_TRUE(opened) << title << "\n" << Titles();
    ASSERT_TRUE(Keys("Escape"));
    ASSERT_TRUE(WindowGone(title + " - Pennyloom")) << Titles();
    const std::string typed = "d" + std::to_string(try_number) + "d";
    ASSERT_TRUE(Keys("ctrl+l") && Type(typed) && Keys("Return"));
    EXPECT_TRUE(WindowTitled(typed + " - Search"))
        << title << ": a key typed after the dialog was lost\n"
        << Titles();
  }
}

// The watch-price dialog's price field has the keys as the dialog opens:
// digits typed at once replace the suggested price, and Save keeps them.
TEST_F(KeysAndFocusTest, TheWatchPriceDialogTakesTypedDigitsAtOnce) {
  // Watching is the signed-in user's.
  test_support::WriteFile(
      home_ / "Library/Application Support/Pennyloom/Default/settings.json",
      R"({"account.email":"shopper@example.com"})");
  StartAt(kProductUrl);
  ASSERT_TRUE(WindowTitled(kProductTitle)) << Log();
  BusyCores busy;
  ASSERT_TRUE(KeyboardAfter("search --onlyvisible --name '^" +
                                std::string(kProductTitle) +
                                "$' windowactivate --sync",
                            "key ctrl+shift+s"));
  // The sidebar's card takes its final place once the price search is done:
  // its button is clicked until the dialog comes.
  bool opened = false;
  for (int i = 0; i < 30 && !opened; ++i) {
    ASSERT_TRUE(ClickIn(kProductTitle, kWatchPriceX, kWatchPriceY));
    opened = WindowTitled(kWatchDialogTitle, std::chrono::seconds(3));
  }
  ASSERT_TRUE(opened) << Titles() << Log();
  ASSERT_TRUE(XdoTool("search --sync --onlyvisible --name '^" +
                      std::string(kWatchDialogTitle) + "$' type --delay 0 17"));
  // Tab reaches Save.
  ASSERT_TRUE(Keys("Tab Return"));
  ASSERT_TRUE(WindowGone(kWatchDialogTitle)) << Titles();
  const std::filesystem::path settings =
      home_ / "Library/Application Support/Pennyloom/Default/settings.json";
  EXPECT_TRUE(Eventually([&] {
    return test_support::ReadFile(settings).find("\\\"targetPrice\\\":17,") !=
           std::string::npos;
  })) << test_support::ReadFile(settings);
}

}  // namespace
