// The browser's own dialogs answer to the user, tried as a hostile page
// would, with real clicks and keys under a window manager:
// - a page that asks for the browser's watch dialog from its load script
//   and all the time opens nothing until the user clicks in it; the click
//   opens it;
// - dismissed with Escape, it stays away while the page asks on;
// - while it is up, the window's close button, the window manager's close
//   and Ctrl+Shift+W close the window, and Ctrl+W closes the tab the dialog
//   is over, with the dialog.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"
#include "support/window_manager_requests.h"

namespace {

// Below the menu bar, the tab strip and the omnibar, the page begins.
constexpr int kPageTop = 110;
// The window's own close button, drawn in its tab strip.
constexpr int kWindowCloseX = 18;
constexpr int kWindowCloseY = 35;

// Asks for the watch dialog as it loads, every 300 ms and on every press;
// its title counts the refusals for want of the user's click.
constexpr char kAskerPage[] = R"html(<!DOCTYPE html>
<html><head><title>Asker</title></head>
<body style="margin:0;height:100vh"><script>
var refused = 0;
function ask() {
  cefQuery({request: JSON.stringify({action: 'showWatchedProductSettings',
                                     pathProduct: 'products/x',
                                     title: 'Watch me'}),
            onFailure: function(code, message) {
              if (message === "Needs the user's click")
                document.title = 'Refused ' + (++refused);
            }});
}
ask();
setInterval(ask, 300);
addEventListener('mousedown', ask);
</script></body></html>)html";

// Opens the asker in a new tab in front on a click.
constexpr char kOtherPage[] = R"html(<!DOCTYPE html>
<html><head><title>Other</title></head><body style="margin:0">
<a href="/asker" target="_blank" style="display:block;height:300px">asker</a>
</body></html>)html";

// A product page (the web application puts the browser's watch button into
// it) whose load script asks the browser for the sidebar on another site's
// product. Its title says how often it was refused, how wide and high it is
// (the sidebar takes of its width), where the watch button's middle is, and
// whether the button took its click (it says so, then goes).
constexpr char kProductAskerPage[] = R"html(<!DOCTYPE html>
<html><head><title>Product</title></head>
<body style="margin:0;height:100vh;overflow:hidden"><script>
var refused = 0, watching = false;
cefQuery({request: JSON.stringify({action: 'watchButtonClicked',
                                   url: 'https://elsewhere.example/p/1'}),
          onFailure: function(code, message) {
            if (message === "Needs the user's click") refused++;
          }});
setInterval(function() {
  var title = 'Product r' + refused + ' w' + innerWidth + ' h' + innerHeight;
  var button = document.getElementById('pennyloom-watch-button');
  if (button) {
    var box = button.getBoundingClientRect();
    title += ' at ' + Math.round(box.left + box.width / 2) + ',' +
             Math.round(box.top + box.height / 2);
    if (button.textContent.indexOf('Watching') >= 0) watching = true;
  }
  document.title = title + (watching ? ' watching' : '');
}, 100);
</script></body></html>)html";

constexpr char kDialogTitle[] = "Watch me - Pennyloom";

// How the user sends the dialog away, or closes what it is over.
enum class Dismissal {
  kEscape,
  kWindowButton,
  kWindowManagerClose,
  kCloseWindowKey,
  kCloseTabKey
};

struct DismissalCase {
  const char* name;
  Dismissal dismissal;
};

class BrowserDialogsTestBase : public test_support::DesktopTest {
 protected:
  BrowserDialogsTestBase()
      : DesktopTest("browser-dialogs", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    server_.Put("/asker", kAskerPage);
    server_.Put("/other", kOtherPage);
    server_.Put("/product/asker", kProductAskerPage);
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // A real click at |x|, |y| of the window titled |title| (a pattern).
  bool ClickIn(const std::string& title, int x, int y) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync mousemove --window %1 " +
                   std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  bool DialogShown() {
    return !RunOnDisplay("xdotool search --onlyvisible --name '^" +
                         std::string(kDialogTitle) + "$'")
                .empty();
  }

  // The refusals the asker's title counts now; -1 when it shows none.
  int Refusals(const std::string& window) {
    int refused = -1;
    sscanf(XdoToolOutput("getwindowname " + window).c_str(), "Refused %d",
           &refused);
    return refused;
  }

  // The browser ends, as a close of its last window ends it.
  bool Exits() {
    int code = -1;
    if (!test_support::WaitForExit(pid_, std::chrono::seconds(30), &code))
      return false;
    pid_ = -1;
    return code == 0;
  }

  test_support::ThreadHttpServer server_;
};

class BrowserDialogsTest : public BrowserDialogsTestBase,
                           public testing::WithParamInterface<DismissalCase> {};

TEST_P(BrowserDialogsTest, OpensOnAClickAndNeverHoldsTheWindowsClose) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--disable-gpu", "--url=" + server_.Url("/other")},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WindowTitled("Other")) << Log();

  // The asker in a tab in front of the other: asking on its own, it is
  // refused and opens nothing.
  const std::string refused_thrice = "Refused ([3-9]|[1-9][0-9]+)";
  bool asking = false;
  for (int attempt = 0; attempt < 5 && !asking; ++attempt) {
    ASSERT_TRUE(ClickIn("Other", 300, kPageTop + 50));
    asking = WindowTitled(refused_thrice, std::chrono::seconds(20));
  }
  ASSERT_TRUE(asking) << Log();
  EXPECT_FALSE(DialogShown());

  // The user's click in it opens the dialog.
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    ASSERT_TRUE(ClickIn("Refused [0-9]+", 300, kPageTop + 100));
    shown = WindowTitled(kDialogTitle, std::chrono::seconds(20));
  }
  ASSERT_TRUE(shown) << Log();
  const std::string window = FindWindowMatching(
      "--pid " + std::to_string(pid_) + " --name '^Refused [0-9]+$'");
  ASSERT_FALSE(window.empty());

  const std::string to_dialog = "search --onlyvisible --name '^" +
                                std::string(kDialogTitle) +
                                "$' windowactivate --sync";
  switch (GetParam().dismissal) {
    case Dismissal::kEscape: {
      ASSERT_TRUE(KeyboardAfter(to_dialog, "key Escape"));
      ASSERT_TRUE(
          WaitFor([&] { return !DialogShown(); }, std::chrono::seconds(30)));
      // The page asks on, without a new click: refused, and nothing shows.
      const int before = Refusals(window);
      ASSERT_GE(before, 0);
      EXPECT_TRUE(WaitFor([&] { return Refusals(window) >= before + 5; },
                          std::chrono::seconds(30)));
      EXPECT_FALSE(DialogShown());
      break;
    }
    case Dismissal::kWindowButton:
      ASSERT_TRUE(XdoTool("mousemove --window " + window + " " +
                          std::to_string(kWindowCloseX) + " " +
                          std::to_string(kWindowCloseY) + " click 1"));
      EXPECT_TRUE(Exits()) << "the browser still runs\n" << Log();
      break;
    case Dismissal::kWindowManagerClose:
      ASSERT_TRUE(
          test_support::AskWindowManagerToClose(display_.name(), window));
      EXPECT_TRUE(Exits()) << "the browser still runs\n" << Log();
      break;
    case Dismissal::kCloseWindowKey:
      ASSERT_TRUE(KeyboardAfter(to_dialog, "key ctrl+shift+w"));
      EXPECT_TRUE(Exits()) << "the browser still runs\n" << Log();
      break;
    case Dismissal::kCloseTabKey:
      ASSERT_TRUE(KeyboardAfter(to_dialog, "key ctrl+w"));
      // The asker's tab went, with its dialog; the other tab shows.
      EXPECT_TRUE(WindowTitled("Other", std::chrono::seconds(30))) << Log();
      EXPECT_TRUE(
          WaitFor([&] { return !DialogShown(); }, std::chrono::seconds(30)));
      {
        int code = -1;
        EXPECT_FALSE(
            test_support::WaitForExit(pid_, std::chrono::seconds(1), &code))
            << "the browser ended with " << code;
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dismissals,
    BrowserDialogsTest,
    testing::Values(DismissalCase{"Escape", Dismissal::kEscape},
                    DismissalCase{"WindowButton", Dismissal::kWindowButton},
                    DismissalCase{"WindowManagerClose",
                                  Dismissal::kWindowManagerClose},
                    DismissalCase{"CloseWindowKey", Dismissal::kCloseWindowKey},
                    DismissalCase{"CloseTabKey", Dismissal::kCloseTabKey}),
    [](const testing::TestParamInfo<DismissalCase>& info) {
      return info.param.name;
    });

}  // namespace

namespace {

// The product asker's title, read.
struct ProductAsker {
  int refused = -1;
  int width = 0;
  int height = 0;
  int button_x = -1;
  int button_y = -1;
  bool watching = false;
};

ProductAsker ReadProductAsker(const std::string& title) {
  ProductAsker asker;
  sscanf(title.c_str(), "Product r%d w%d h%d at %d,%d", &asker.refused,
         &asker.width, &asker.height, &asker.button_x, &asker.button_y);
  asker.watching = title.find(" watching") != std::string::npos;
  return asker;
}

using WatchButtonTest = BrowserDialogsTestBase;

// The page's own script opens no sidebar; the browser's watch button in it
// does, on the user's real click.
TEST_F(WatchButtonTest, OpensTheSidebarOnItsClickOnly) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--disable-gpu", "--url=" + server_.Url("/product/asker")},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  // Refused, and the button is in.
  ASSERT_TRUE(WindowTitled("Product r1 w[0-9]+ h[0-9]+ at [0-9]+,[0-9]+"))
      << Log();
  const std::string window = FindWindowMatching(
      "--pid " + std::to_string(pid_) + " --name '^Product r1 '");
  ASSERT_FALSE(window.empty());
  int window_width = 0, window_height = 0;
  const std::string geometry =
      XdoToolOutput("getwindowgeometry --shell " + window);
  const size_t width_at = geometry.find("WIDTH=");
  const size_t height_at = geometry.find("HEIGHT=");
  ASSERT_NE(std::string::npos, width_at) << geometry;
  ASSERT_NE(std::string::npos, height_at) << geometry;
  window_width = std::stoi(geometry.substr(width_at + 6));
  window_height = std::stoi(geometry.substr(height_at + 7));
  const ProductAsker before =
      ReadProductAsker(XdoToolOutput("getwindowname " + window));
  // The page has the window's whole width: no sidebar showed.
  EXPECT_EQ(window_width, before.width);
  EXPECT_FALSE(before.watching);

  // The page lies at the bottom of the window, from its left edge.
  const int x = before.button_x;
  const int y = window_height - before.height + before.button_y;
  ASSERT_TRUE(XdoTool(
      "windowactivate --sync " + window + " mousemove --window " + window +
      " " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
  EXPECT_TRUE(WaitFor(
      [&] {
        const ProductAsker after =
            ReadProductAsker(XdoToolOutput("getwindowname " + window));
        return after.watching && after.width > 0 && after.width < window_width;
      },
      std::chrono::seconds(30)))
      << XdoToolOutput("getwindowname " + window) << "\n"
      << Log();
}

}  // namespace
