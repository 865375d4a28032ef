// Addresses typed into the omnibar under a window manager, with real keys:
// a tab opened with Ctrl+T on the start page and given a page without an
// icon shows the globe, not the start page's icon, also on a loaded
// machine; and an address that takes its time shows in the omnibar while it
// loads. The test reads what the window shows: its title, the pixels of its
// tab strip, and what a local server was asked for.

#include <chrono>
#include <cstring>
#include <string>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

// Each page shows its address's query in its title; neither has an icon.
constexpr char kFirstPage[] = R"html(<!DOCTYPE html>
<html><head><title>Typed First</title></head><body>first
<script>document.title += location.search;</script></body></html>)html";
constexpr char kSecondPage[] = R"html(<!DOCTYPE html>
<html><head><title>Typed Second</title></head><body>second
<script>document.title += location.search;</script></body></html>)html";
constexpr char kHeldPage[] = R"html(<!DOCTYPE html>
<html><head><title>Held</title></head><body>held
<script>document.title += location.search;</script></body></html>)html";

// The start page's icon is a "P" on this colour; the globe is grey.
constexpr char kStartPageIconColour[] = "#B85C38";
constexpr char kGlobeColour[] = "#5F6670";

// The window is made 800 x 600; its tabs' icons sit on this band.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kIconBandTop = 34;
constexpr int kIconBandHeight = 20;

constexpr int kTypedTabs = 8;

class TypedAddressesEndToEndTest : public test_support::DesktopTest {
 protected:
  TypedAddressesEndToEndTest()
      : DesktopTest("typed-addresses", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "first.html", kFirstPage);
    pid_ = test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=" + PageUrl("first.html"), "--disable-gpu"},
        home_ / "browser.log");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WindowTitled("Typed First")) << Log();
    ASSERT_TRUE(XdoTool(
        "search --onlyvisible --name '^Typed First$' windowsize --sync %1 " +
        std::to_string(kWidth) + " " + std::to_string(kHeight)));
  }

  std::string PageUrl(const std::string& name) {
    return "file://" + (home_ / name).string();
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  bool Keys(const std::string& keys) { return XdoTool("key " + keys); }
  bool Type(const std::string& text) {
    return XdoTool("type --delay 20 '" + text + "'");
  }

  // The pixels of the band of the tabs' icons in the window titled |title|,
  // one "#RRGGBB" a line; empty when they could not be read.
  std::string IconBand(const std::string& title) {
    const std::string geometry =
        XdoToolOutput("search --onlyvisible --name '^" + title +
                      "$' getwindowgeometry --shell");
    const size_t at_x = geometry.find("\nX=");
    const size_t at_y = geometry.find("\nY=");
    if (at_x == std::string::npos || at_y == std::string::npos) {
      return std::string();
    }
    const int x = std::stoi(geometry.substr(at_x + 3));
    const int y = std::stoi(geometry.substr(at_y + 3)) + kIconBandTop;
    return RunOnDisplay("import -window root -depth 8 -crop " +
                        std::to_string(kWidth) + "x" +
                        std::to_string(kIconBandHeight) + "+" +
                        std::to_string(x) + "+" + std::to_string(y) + " txt:-");
  }
};

TEST_F(TypedAddressesEndToEndTest, TabsTypedAfterCtrlTShowTheGlobe) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  std::string last_title;
  {
    test_support::BusyCores busy;
    for (int tab = 1; tab <= kTypedTabs; ++tab) {
      // A short address typed right after Ctrl+T, while the start page
      // loads, after a pause that differs from tab to tab: its last steps
      // (its icon among them) come at one point or another of the next
      // page's load.
      const std::string path = "/s?" + std::to_string(tab);
      server.Put(path, kSecondPage);
      ASSERT_TRUE(XdoTool("key ctrl+t sleep 0." + std::to_string(tab % 4) +
                          " type --delay 10 '" + server.Url(path) + "'"));
      ASSERT_TRUE(Keys("Return"));
      last_title = "Typed Second[?]" + std::to_string(tab);
      ASSERT_TRUE(WindowTitled(last_title)) << Log();
    }
  }
  // Once the strip has drawn the last loads: globes only.
  std::string band;
  EXPECT_TRUE(WaitFor(
      [&] {
        band = IconBand(last_title);
        return !band.empty() &&
               band.find(kStartPageIconColour) == std::string::npos &&
               band.find(kGlobeColour) != std::string::npos;
      },
      std::chrono::seconds(30)))
      << "a tab shows the start page's icon, or no globe shows";
}

TEST_F(TypedAddressesEndToEndTest, TheOmnibarShowsATypedAddressWhileItLoads) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/held.html", kHeldPage);
  server.Put("/held.html?again", kHeldPage);
  server.Hold("/held.html");

  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Type(server.Url("/held.html")));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WaitFor([&] { return server.Count("GET", "/held.html") == 1; }))
      << Log();
  // While the page is on its way, the address the omnibar shows is the one
  // typed: Ctrl+L selects it, and it loads with a query added at its end.
  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Keys("End"));
  ASSERT_TRUE(Type("?again"));
  ASSERT_TRUE(Keys("Return"));
  EXPECT_TRUE(WindowTitled("Held[?]again"))
      << "the omnibar did not show the address on its way";
  server.Release("/held.html");
}

// Addresses with a port, typed without a scheme, load as in other browsers
// (an IP address and "localhost" over http) rather than being searched for.
TEST_F(TypedAddressesEndToEndTest, AddressesWithAPortLoad) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/start.html", kSecondPage);
  server.Put("/local.html", kHeldPage);
  // "127.0.0.1:PORT/start.html", as the user types it.
  const std::string typed = server.Url("/start.html").substr(strlen("http://"));
  const std::string local =
      "localhost" +
      server.Url("/local.html").substr(strlen("http://127.0.0.1"));
  ASSERT_TRUE(Keys("ctrl+l") && Type(typed) && Keys("Return"));
  EXPECT_TRUE(WindowTitled("Typed Second")) << typed << " was not loaded";
  EXPECT_EQ(1, server.Count("GET", "/start.html"));
  ASSERT_TRUE(Keys("ctrl+l") && Type(local) && Keys("Return"));
  EXPECT_TRUE(WindowTitled("Held")) << local << " was not loaded";
  EXPECT_EQ(1, server.Count("GET", "/local.html"));
}

}  // namespace
