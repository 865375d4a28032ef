// One click, one request, one tab: every way a page opens a new tab, clicked
// once by a person under a window manager, on a page from a server that
// answers slowly, opened with --url and from a typed address. The server
// counts what it was asked; closing the new tab shows the opener again, so
// no second copy of it exists. A popup the browser refuses answers null at
// once and the page goes on running; one refused for want of a click is
// told in the window's notice bar, which opens it.

#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

constexpr char kOpenerTitle[] = "Clicks";
constexpr char kStartPageTitle[] = "Pennyloom";
constexpr auto kSlowAnswer = std::chrono::milliseconds(1500);

// The opener's page: one absolutely placed element per way, 60 pixels
// tall, 80 apart from the page's top at 40. ORDER is the other origin's
// address of the order form.
constexpr char kOpenerPage[] = R"html(<!DOCTYPE html>
<html><head><title>Clicks</title><style>
.way { position: absolute; left: 40px; width: 300px; height: 60px;
       display: block; margin: 0; padding: 0; border: 0; background: #eef; }
</style></head><body style="margin:0">
<form method="POST" target="_blank" action="ORDER">
  <input type="hidden" name="item" value="tea">
  <button class="way" style="top:40px">pay</button></form>
<a class="way" style="top:120px" href="/link" target="_blank">link</a>
<button class="way" style="top:200px"
  onclick="window.open('/open')">open</button>
<button class="way" style="top:280px" onclick="
  var w = window.open('');
  w.document.write('<title>Receipt</title><p>paid</p>');
  w.document.close();">write</button>
<a class="way" style="top:360px" href="/middle">middle</a>
<button class="way" style="top:440px" onclick="
  var w = window.open('pennyloom://app/startpage');
  document.title = 'Clicks refused:' + (w === null);
  setTimeout(function() { document.title += ' later'; }, 100);">product</button>
</body></html>)html";

std::string TargetPage(const std::string& title) {
  return "<!DOCTYPE html><title>" + title + "</title><p>" + title + "</p>";
}

// Where the page starts in the window: below the menu bar, the tab strip
// and the omnibar.
constexpr int kPageTop = 104;
constexpr int kWayX = 190;
int WayY(int index) {
  return kPageTop + 40 + 80 * index + 30;
}

enum class Tab { kFront, kBackground };

struct ClickCase {
  const char* name;
  int index;          // The element's place on the opener's page.
  int button;         // xdotool's button: 1 left, 2 middle.
  Tab tab;            // Where the new tab opens.
  const char* title;  // The new tab's title.
  const char* method;
  const char* path;  // Empty for the written blank popup.
};

const ClickCase kCases[] = {
    {"post", 0, 1, Tab::kFront, "Order sent", "POST", "/order"},
    {"link", 1, 1, Tab::kFront, "Link page", "GET", "/link"},
    {"open", 2, 1, Tab::kFront, "Opened page", "GET", "/open"},
    {"write", 3, 1, Tab::kFront, "Receipt", "", ""},
    {"middle", 4, 2, Tab::kBackground, "Middle page", "GET", "/middle"},
};

enum class Start { kUrlFlag, kTypedAddress };

class PopupClicksTest : public test_support::DesktopTest,
                        public testing::WithParamInterface<Start> {
 protected:
  PopupClicksTest() : DesktopTest("popup-clicks", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    std::string opener = kOpenerPage;
    const std::string order =
        "http://localhost:" +
        server_.Url("/order").substr(strlen("http://127.0.0.1:"));
    opener.replace(opener.find("ORDER"), 5, order);
    server_.Put("/clicks", opener);
    server_.Put("/order", TargetPage("Order sent"));
    server_.Put("/link", TargetPage("Link page"));
    server_.Put("/open", TargetPage("Opened page"));
    server_.Put("/middle", TargetPage("Middle page"));
    for (const char* path : {"/order", "/link", "/open", "/middle"})
      server_.Delay(path, kSlowAnswer);
  }

  void Start(Start how) {
    std::vector<std::string> args = {"--disable-gpu"};
    if (how == Start::kUrlFlag)
      args.push_back("--url=" + server_.Url("/clicks"));
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, args, home_ / "browser.log");
    ASSERT_GT(pid_, 0);
    if (how == Start::kTypedAddress) {
      ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
      ASSERT_TRUE(TypeAddress(server_.Url("/clicks"))) << Log();
    }
    ASSERT_TRUE(WindowTitled(kOpenerTitle)) << Log();
  }

  // Types |url| into the omnibar and loads it. On a busy machine the
  // omnibar's page may still be loading when the window shows: what was
  // typed then never arrives, and it is typed again.
  bool TypeAddress(const std::string& url) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!XdoTool("key ctrl+l") || !XdoTool("type --delay 40 '" + url + "'") ||
          !XdoTool("key Return")) {
        return false;
      }
      if (WindowTitled(kOpenerTitle, std::chrono::seconds(20)))
        return true;
    }
    return false;
  }

  // Waits until the server was asked for |path| with |method|.
  bool Requested(const std::string& method, const std::string& path) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      if (server_.Count(method, path) > 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // One click with |button| on the opener's element |index|.
  bool ClickWay(int index, int button) {
    return XdoTool("search --onlyvisible --name '^" +
                   std::string(kOpenerTitle) +
                   "$' windowactivate --sync mousemove --window %1 " +
                   std::to_string(kWayX) + " " + std::to_string(WayY(index)) +
                   " click " + std::to_string(button));
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  test_support::ThreadHttpServer server_;
};

TEST_P(PopupClicksTest, OneClickOpensOneTabAndSendsOneRequest) {
  ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
  const int opener_loads = server_.Count("GET", "/clicks");
  for (const ClickCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ClickWay(c.index, c.button));
    if (c.tab == Tab::kBackground) {
      // The opener stays in front; its new tab is the second.
      ASSERT_TRUE(Requested(c.method, c.path)) << Log();
      ASSERT_TRUE(XdoTool("key ctrl+2"));
    }
    ASSERT_TRUE(WindowTitled(c.title)) << Log();
    // Closing the new tab shows the opener, the tab left of it: no copy
    // of the new tab stands right of it, and the opener kept its page.
    ASSERT_TRUE(XdoTool("key ctrl+w"));
    ASSERT_TRUE(WindowTitled(kOpenerTitle)) << Log();
  }

  // Refused: null at once, asked once, and the page's timer still runs.
  ASSERT_TRUE(ClickWay(5, 1));
  EXPECT_TRUE(WindowTitled("Clicks refused:true later")) << Log();

  // The opener is the only tab: closing it leaves the start page.
  ASSERT_TRUE(KeyboardAfter(
      "search --onlyvisible --name '^Clicks refused.*$' windowactivate --sync",
      "key ctrl+w"));
  EXPECT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  for (const ClickCase& c : kCases) {
    if (*c.path)
      EXPECT_EQ(1, server_.Count(c.method, c.path)) << c.name;
  }
  // No click loaded the opener's page again, or another page in its tab.
  EXPECT_EQ(opener_loads, server_.Count("GET", "/clicks"));
  const std::string log = Log();
  size_t refusals = 0;
  for (size_t at = log.find("Refused a popup"); at != std::string::npos;
       at = log.find("Refused a popup", at + 1)) {
    ++refusals;
  }
  EXPECT_EQ(1u, refusals) << log;
}

// A page that opens two pop-ups as it loads, without a click: both are
// refused (null), and the window says so once, in its notice bar, with a
// button that opens the first one's address in a tab; neither address is
// asked for before. Back on the opener the notice is gone; a reload of the
// page tells again.
class BlockedPopupNoticeTest : public test_support::DesktopTest {
 protected:
  BlockedPopupNoticeTest()
      : DesktopTest("blocked-popup", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    server_.Put("/unclicked",
                "<!DOCTYPE html><title>Unclicked</title><body>unclicked"
                "<script>var first = window.open('/first');"
                "var second = window.open('/second');"
                "document.title += ' ' + (first === null) + ' ' +"
                " (second === null);</script></body>");
    server_.Put("/first", TargetPage("First pop-up"));
    server_.Put("/second", TargetPage("Second pop-up"));
  }

  long NoticePixels() { return NoticeBarPixels(window_); }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // Starts the browser on the server's |path|; its window, titled |title|
  // once the page has run, shows the notice of the refused pop-up.
  void LaunchUntilTheNotice(const std::string& path, const std::string& title);

  test_support::ThreadHttpServer server_;
  std::string window_;
};

// Where the notice's "Open Pop-up" button stands in the window.
constexpr int kOpenPopupX = 656;
constexpr int kNoticeY = 120;
// A notice bar's row, not a stray pixel.
constexpr long kNoticeBarPixels = 5000;

void BlockedPopupNoticeTest::LaunchUntilTheNotice(const std::string& path,
                                                  const std::string& title) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--disable-gpu", "--url=" + server_.Url(path)}, home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  window_ = FindWindow(title);
  ASSERT_FALSE(window_.empty()) << Log();
  ASSERT_TRUE(WaitFor([&] { return NoticePixels() > kNoticeBarPixels; }))
      << "no notice of the blocked pop-up\n"
      << Log();
}

TEST_F(BlockedPopupNoticeTest, ARefusedPopupIsToldOnceAndOpensFromTheNotice) {
  ASSERT_NO_FATAL_FAILURE(
      LaunchUntilTheNotice("/unclicked", "Unclicked true true"));
  EXPECT_EQ(0, server_.Count("GET", "/first"));
  EXPECT_EQ(0, server_.Count("GET", "/second"));

  ASSERT_TRUE(
      XdoTool("search --onlyvisible --name '^Unclicked true true$' "
              "windowactivate --sync mousemove --window %1 " +
              std::to_string(kOpenPopupX) + " " + std::to_string(kNoticeY) +
              " click 1"));
  ASSERT_TRUE(WindowTitled("First pop-up")) << Log();
  EXPECT_EQ(1, server_.Count("GET", "/first"));
  EXPECT_EQ(0, server_.Count("GET", "/second"));

  ASSERT_TRUE(XdoTool("key ctrl+1"));
  ASSERT_TRUE(WindowTitled("Unclicked true true")) << Log();
  EXPECT_TRUE(WaitFor([&] { return NoticePixels() == 0; }))
      << "the notice stayed once its pop-up was opened";

  ASSERT_TRUE(XdoTool("key F5"));
  EXPECT_TRUE(WaitFor([&] {
    return server_.Count("GET", "/unclicked") == 2 &&
           NoticePixels() > kNoticeBarPixels;
  })) << "the reloaded page's pop-up was not told\n"
      << Log();
}

// A refused blank pop-up is told with nothing to open: "Open Pop-up" opens
// only web addresses, so where it stands for one, a click opens no tab.
TEST_F(BlockedPopupNoticeTest, ARefusedBlankPopupOffersNothingToOpen) {
  server_.Put("/blank",
              "<!DOCTYPE html><title>Blank</title><body>blank<script>"
              "var w = window.open();"
              "document.title += ' ' + (w === null);</script></body>");
  ASSERT_NO_FATAL_FAILURE(LaunchUntilTheNotice("/blank", "Blank true"));

  ASSERT_TRUE(XdoTool("windowactivate --sync " + window_ +
                      " mousemove --window " + window_ + " " +
                      std::to_string(kOpenPopupX) + " " +
                      std::to_string(kNoticeY) + " click 1"));
  // A tab the click opened would stand right of the page, in front. A new
  // tab then opens right of the active one, and the tab left of it is the
  // page itself only when the click opened nothing.
  ASSERT_TRUE(XdoTool("key ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(XdoTool("key ctrl+shift+Tab"));
  EXPECT_TRUE(WindowTitled("Blank true")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Starts,
                         PopupClicksTest,
                         testing::Values(Start::kUrlFlag, Start::kTypedAddress),
                         [](const testing::TestParamInfo<Start>& info) {
                           return info.param == Start::kUrlFlag
                                      ? std::string("UrlFlag")
                                      : std::string("TypedAddress");
                         });

}  // namespace
