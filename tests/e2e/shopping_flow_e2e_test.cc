// A shopper's flow on the demo product pages under a window manager: the
// price overlay across tab switches and reloads, Watch This Page on a
// finished search, the watch dialog's price, and the signed-in menus after
// a restart. Every step is a real click or key through the window; the
// tests read what the window shows (titles, the colours of the overlay's,
// the omnibar's and the sidebar's words in screenshots) and the files the
// browser keeps.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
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

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr char kKettle[] = "https://tests/product/kettle";
constexpr char kKettleTitle[] = "Brightwater Electric Kettle 1.7 L";
constexpr char kTeapot[] = "https://tests/product/teapot";
constexpr char kTeapotTitle[] = "Stoneleaf Ceramic Teapot";
constexpr char kStartPageTitle[] = "Pennyloom";
constexpr char kSignInTitle[] = "Sign In - Pennyloom";
// The watch dialog is titled after the product.
constexpr char kKettleWatchTitle[] =
    "Brightwater Electric Kettle 1.7 L - Pennyloom";

// The words' colours. The overlay's status: a finished search, one running.
constexpr char kOverlayComplete[] = "#047857";
constexpr char kOverlaySearching[] = "#2563eb";
// The omnibar's "3 offers".
constexpr char kOmnibarComplete[] = "#2a8a3e";
// The sidebar's main button ("Watch price").
constexpr char kSidebarButton[] = "#2563eb";
// The watch dialog's word on a price it refuses.
constexpr char kDialogError[] = "#b91c1c";
// The ring of a dialog's field that has the keys.
constexpr char kFocusRing[] = "#e59700";

// Areas of the 800 x 600 window (crop geometries). The page left of where
// the sidebar stands, holding the overlay; the omnibar's offers button; the
// sidebar.
constexpr char kPageArea[] = "425x500+0+100";
constexpr char kOmnibarOffersArea[] = "140x22+600+70";
constexpr char kSidebarArea[] = "375x500+425+100";

// Points in the window: the menu bar's "File" and its Sign In (or, signed
// in, Sign Out) item; "Watching" and its first watched product; an empty
// spot of the page; the toolbar's reload button; the sidebar's "Watching"
// view; from the overlay's status text to its buttons.
constexpr int kFileMenuX = 101;
constexpr int kMenuBarY = 8;
constexpr int kSignInOutItemX = 141;
constexpr int kSignInOutItemY = 191;
constexpr int kWatchingMenuX = 291;
// The Profiles menu lists the profiles first, in their list's order.
constexpr int kProfilesMenuX = 396;
constexpr int kProfileItemX = 412;
constexpr int kFirstProfileItemY = 29;
constexpr int kProfileItemHeight = 22;
constexpr int kWatchedProductItemX = 390;
constexpr int kWatchedProductItemY = 143;
constexpr int kPageX = 150;
constexpr int kPageY = 520;
constexpr int kReloadButtonX = 86;
constexpr int kToolbarY = 81;
constexpr int kSidebarWatchingViewX = 554;
constexpr int kSidebarViewsY = 190;
constexpr int kOverlayCloseFromStatusX = 311;
// The overlay's Watch and Sidebar buttons, from its status text.
constexpr int kOverlayWatchFromStatusX = 215;
constexpr int kOverlaySidebarFromStatusX = 269;
// The sidebar's button stands this low when the product view lists the
// search's offers (at 438; at 383 without them).
constexpr int kButtonTopWithOffers = 420;
// In the dialogs: the sign-in dialog's e-mail field, the watch dialog's
// price field and its Save button.
constexpr int kEmailFieldX = 200;
constexpr int kEmailFieldY = 127;
constexpr int kPriceFieldX = 200;
constexpr int kPriceFieldY = 194;
constexpr int kSaveX = 64;
constexpr int kSaveY = 240;

// Enough pixels of a colour to be words, not a stray edge; to be a field's
// focus ring.
constexpr long kWordPixels = 15;
constexpr long kRingPixels = 300;

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

class ShoppingFlowTest : public test_support::DesktopTest {
 protected:
  ShoppingFlowTest() : DesktopTest("shopping", seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
  }

  void Start(const std::string& url = std::string()) {
    std::vector<std::string> args = {"--disable-gpu"};
    if (!url.empty()) {
      args.push_back("--url=" + url);
    }
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, args, home_ / "browser.log");
    ASSERT_GT(pid_, 0);
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // Ctrl+Q, and a new start on the start page once the browser has ended.
  void QuitAndStartAgain() {
    ASSERT_TRUE(Keys("ctrl+q"));
    int exit_code = -1;
    ASSERT_TRUE(test_support::WaitForExit(pid_, seconds(60), &exit_code))
        << Log();
    pid_ = -1;
    Start();
    ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  }

  std::filesystem::path DataFile(const std::string& name,
                                 const std::string& profile = "Default") {
    return home_ / "Library/Application Support/Pennyloom" / profile / name;
  }

  bool FileHolds(const std::string& name,
                 const std::string& text,
                 const std::string& profile = "Default") {
    return test_support::ReadFile(DataFile(name, profile)).find(text) !=
           std::string::npos;
  }

  // Waits until |done|, as long as a busy machine may take.
  static bool WaitFor(const std::function<bool()>& done,
                      seconds within = seconds(90)) {
    const auto deadline = Clock::now() + within;
    while (!done()) {
      if (Clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
  }

  bool Keys(const std::string& keys) { return XdoTool("key " + keys); }
  bool Type(const std::string& text) {
    return XdoTool("type --delay 40 -- '" + text + "'");
  }

  // Activates the window titled |title| and clicks at (x, y) in it.
  bool ClickIn(const std::string& title, int x, int y) {
    return XdoTool("search --onlyvisible --name '^" + title +
                   "$' windowactivate --sync mousemove --window %1 " +
                   std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  // Opens the menu at |menu_x| of the window titled |title| and clicks the
  // item at (x, y) of the window.
  bool ChooseFromMenu(const std::string& title, int menu_x, int x, int y) {
    return ClickIn(title, menu_x, kMenuBarY) &&
           XdoTool("search --onlyvisible --name '^" + title +
                   "$' mousemove --window %1 " + std::to_string(x) + " " +
                   std::to_string(y) + " click 1");
  }

  // Clicks into the field at (x, y) of the dialog titled |title| until it
  // shows that it has the keys: keys typed before then are lost, and so is
  // a click while the dialog's page is still coming.
  bool ClickIntoField(const std::string& title, int x, int y) {
    return WaitFor([&] {
      return ClickIn(title, x, y) &&
             Pixels(Shot(title), "450x650+0+0", kFocusRing) >= kRingPixels;
    });
  }

  // Fills in the sign-in dialog that is up and sends it; true once the web
  // application keeps the account in |profile|'s folder (keys typed on a
  // loaded machine may still lose a letter of the address).
  bool SignInThroughTheDialog(const std::string& email = "shopper@example.com",
                              const std::string& profile = "Default") {
    return ClickIntoField(kSignInTitle, kEmailFieldX, kEmailFieldY) &&
           Type(email) && Keys("Tab") && Type("secret") && Keys("Return") &&
           WindowGone(kSignInTitle) && WaitFor([&] {
             return FileHolds("settings.json", R"(@example.com")", profile);
           });
  }

  // The ids of the visible windows whose whole title matches |title| (a
  // regular expression).
  std::vector<std::string> VisibleWindows(const std::string& title) {
    std::istringstream lines(
        XdoToolOutput("search --onlyvisible --name '^" + title + "$'"));
    std::vector<std::string> ids;
    std::string id;
    while (std::getline(lines, id)) {
      if (!id.empty()) {
        ids.push_back(id);
      }
    }
    return ids;
  }

  // From the one window titled |from|, opens a window of the profile at
  // |index| in the Profiles menu (0 is Default) and closes the window it
  // came from once the new one is up on the start page: one window at a
  // time keeps every title the test clicks in its own. The close waits
  // for the new window to have come to the front, and for the old one to
  // be back in front: keys typed while a window comes are held for it.
  bool SwitchToProfile(const std::string& from, int index) {
    const std::vector<std::string> before = VisibleWindows(from);
    if (before.size() != 1 ||
        !ChooseFromMenu(from, kProfilesMenuX, kProfileItemX,
                        kFirstProfileItemY + index * kProfileItemHeight)) {
      return false;
    }
    const std::string& old_window = before[0];
    std::string opened;
    return WaitFor([&] {
             for (const std::string& id : VisibleWindows(kStartPageTitle)) {
               if (id != old_window) {
                 opened = id;
               }
             }
             return !opened.empty() && ActiveWindow() == opened;
           }) &&
           XdoTool("windowactivate --sync " + old_window) &&
           WaitFor([&] { return ActiveWindow() == old_window; }) &&
           Keys("ctrl+shift+w") && WaitFor([&] {
             const std::vector<std::string> ids = VisibleWindows(".*");
             return std::find(ids.begin(), ids.end(), old_window) == ids.end();
           }) &&
           VisibleWindows(kStartPageTitle) == std::vector<std::string>{opened};
  }

  // Each profile's web application settings, to show where a sign-in went.
  std::string SettingsFiles() {
    std::string all;
    for (const char* profile : {"Default", "Alice", "Bob", "Carol"}) {
      all += std::string(profile) + "/settings.json: " +
             test_support::ReadFile(DataFile("settings.json", profile)) + "\n";
    }
    return all;
  }

  bool WindowGone(const std::string& title) {
    return WaitFor([&] {
      return !XdoTool("search --onlyvisible --name '^" + title + "$'");
    });
  }

  // A screenshot of the window titled |title|; empty when none was taken.
  std::string Shot(const std::string& title) {
    const std::string id = FindWindow(title);
    const std::string path = (home_ / "shot.png").string();
    std::filesystem::remove(path);
    if (id.empty() ||
        RunOnDisplay("import -window " + id + " " + path + " && echo ok")
            .empty()) {
      return std::string();
    }
    return path;
  }

  // The ImageMagick operators that paint |colour| white and the rest black
  // in the |area| of the picture at |path|.
  static std::string OnlyColour(const std::string& path,
                                const std::string& area,
                                const std::string& colour,
                                int fuzz_percent) {
    return "convert '" + path + "' -crop " + area + " +repage -fuzz " +
           std::to_string(fuzz_percent) + "% -fill black +opaque '" + colour +
           "' -fill white -opaque '" + colour + "'";
  }

  static std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
      return output;
    }
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe)) {
      output += buffer;
    }
    pclose(pipe);
    return output;
  }

  static long Pixels(const std::string& path,
                     const std::string& area,
                     const std::string& colour,
                     int fuzz_percent = 0) {
    if (path.empty()) {
      return 0;
    }
    return std::atol(Output(OnlyColour(path, area, colour, fuzz_percent) +
                            " -format '%[fx:mean*w*h]' info:")
                         .c_str());
  }

  // Where |colour| stands in |area| (relative to the area).
  static Box BoxOf(const std::string& path,
                   const std::string& area,
                   const std::string& colour) {
    Box box;
    if (Pixels(path, area, colour) < kWordPixels) {
      return box;
    }
    const std::string geometry =
        Output(OnlyColour(path, area, colour, 0) + " -format '%@' info:");
    sscanf(geometry.c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x,
           &box.y);
    return box;
  }

  // What the window titled |title| shows now.
  struct View {
    bool overlay_complete = false;
    bool overlay_searching = false;
    bool omnibar_complete = false;
    Box overlay_status;
    Box sidebar_button;
  };
  View See(const std::string& title) {
    View view;
    const std::string shot = Shot(title);
    view.overlay_complete =
        Pixels(shot, kPageArea, kOverlayComplete) >= kWordPixels;
    view.overlay_searching =
        Pixels(shot, kPageArea, kOverlaySearching) >= kWordPixels;
    view.omnibar_complete =
        Pixels(shot, kOmnibarOffersArea, kOmnibarComplete, 8) >= kWordPixels;
    view.overlay_status = BoxOf(shot, kPageArea, kOverlayComplete);
    view.sidebar_button = BoxOf(shot, kSidebarArea, kSidebarButton);
    return view;
  }

  // The page titled |title| shows its finished search in the overlay and
  // the omnibar.
  bool ShowsFinishedSearch(const std::string& title) {
    return WaitFor([&] {
      const View view = See(title);
      return view.overlay_complete && view.omnibar_complete;
    });
  }

  // The Watching menu of the start page's window lists the kettle: its item
  // opens the kettle's watch dialog, which Escape closes.
  void ExpectTheWatchingMenuListsTheKettle() {
    ASSERT_TRUE(ChooseFromMenu(kStartPageTitle, kWatchingMenuX,
                               kWatchedProductItemX, kWatchedProductItemY));
    EXPECT_TRUE(WindowTitled(kKettleWatchTitle, seconds(60)))
        << "the Watching menu did not list the watched product\n"
        << Log();
    ASSERT_TRUE(Keys("Escape"));
    ASSERT_TRUE(WindowGone(kKettleWatchTitle)) << Log();
  }

  // File's Sign Out in the start page's window; true once |profile|'s web
  // application has forgotten the account.
  bool SignOutThroughTheFileMenu(const std::string& profile) {
    return ChooseFromMenu(kStartPageTitle, kFileMenuX, kSignInOutItemX,
                          kSignInOutItemY) &&
           WaitFor([&] {
             return FileHolds("settings.json", R"("account.email":"")",
                              profile);
           });
  }

  // Types the kettle's address into the omnibar of the window in front and
  // waits for its page with the finished search.
  bool LoadTheKettleByTyping() {
    return Keys("ctrl+l") && Type(kKettle) && Keys("Return") &&
           WindowTitled(kKettleTitle) && ShowsFinishedSearch(kKettleTitle);
  }

  // On the kettle's page with its finished search, Ctrl+Shift+D opens the
  // product's watch dialog.
  bool OpenTheKettlesWatchDialog() {
    return ClickIn(kKettleTitle, kPageX, kPageY) && Keys("ctrl+shift+d") &&
           WindowTitled(kKettleWatchTitle);
  }

  // Closes the overlay of the page titled |title| with its own button.
  void CloseOverlay(const std::string& title) {
    const Box status = See(title).overlay_status;
    ASSERT_FALSE(status.empty()) << "no overlay to close";
    ASSERT_TRUE(ClickIn(title, status.x + kOverlayCloseFromStatusX,
                        100 + status.y + status.height / 2));
    ASSERT_TRUE(WaitFor([&] {
      const View view = See(title);
      return !view.overlay_complete && !view.overlay_searching;
    })) << "the overlay did not close";
  }

  // After a reload: the first state the overlay shows once it is back.
  // False when it did not come back.
  bool OverlayComesBackFinished(const std::string& title) {
    View view;
    if (!WaitFor([&] {
          view = See(title);
          return view.overlay_complete || view.overlay_searching;
        })) {
      ADD_FAILURE() << "the overlay did not come back";
      return false;
    }
    EXPECT_FALSE(view.overlay_searching) << "the search ran again";
    EXPECT_TRUE(view.omnibar_complete) << "the omnibar lost its offers";
    return view.overlay_complete;
  }
};

// The overlay's Watch and Sidebar buttons open the watch dialog and the
// sidebar on the shopper's click, which the page's own scripts can't.
TEST_F(ShoppingFlowTest, TheOverlaysButtonsWorkOnTheirClick) {
  Start(kKettle);
  ASSERT_TRUE(WindowTitled(kKettleTitle)) << Log();
  ASSERT_TRUE(ShowsFinishedSearch(kKettleTitle)) << Log();
  View view = See(kKettleTitle);
  ASSERT_TRUE(view.sidebar_button.empty()) << "the sidebar shows already";
  ASSERT_TRUE(
      ClickIn(kKettleTitle, view.overlay_status.x + kOverlayWatchFromStatusX,
              100 + view.overlay_status.y + view.overlay_status.height / 2));
  ASSERT_TRUE(WindowTitled(kKettleWatchTitle, seconds(60))) << Log();
  ASSERT_TRUE(Keys("Escape"));
  ASSERT_TRUE(WindowGone(kKettleWatchTitle)) << Log();

  view = See(kKettleTitle);
  ASSERT_TRUE(
      ClickIn(kKettleTitle, view.overlay_status.x + kOverlaySidebarFromStatusX,
              100 + view.overlay_status.y + view.overlay_status.height / 2));
  EXPECT_TRUE(WaitFor([&] { return !See(kKettleTitle).sidebar_button.empty(); },
                      seconds(60)))
      << "the sidebar did not show\n"
      << Log();
}

// Each tab keeps its overlay: after Ctrl+T and back, and between two
// product tabs.
TEST_F(ShoppingFlowTest, PriceOverlayStaysWithItsTab) {
  Start(kKettle);
  ASSERT_TRUE(WindowTitled(kKettleTitle)) << Log();
  ASSERT_TRUE(ShowsFinishedSearch(kKettleTitle)) << Log();

  ASSERT_TRUE(Keys("ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(Keys("ctrl+1"));
  ASSERT_TRUE(WindowTitled(kKettleTitle)) << Log();
  EXPECT_TRUE(ShowsFinishedSearch(kKettleTitle)) << "after Ctrl+T, Ctrl+1";

  // The second tab gets a product of its own.
  ASSERT_TRUE(Keys("ctrl+2"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Type(kTeapot));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowTitled(kTeapotTitle)) << Log();
  ASSERT_TRUE(ShowsFinishedSearch(kTeapotTitle)) << Log();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Keys("ctrl+1"));
    ASSERT_TRUE(WindowTitled(kKettleTitle)) << Log();
    EXPECT_TRUE(ShowsFinishedSearch(kKettleTitle)) << "round " << round;
    ASSERT_TRUE(Keys("ctrl+2"));
    ASSERT_TRUE(WindowTitled(kTeapotTitle)) << Log();
    EXPECT_TRUE(ShowsFinishedSearch(kTeapotTitle)) << "round " << round;
  }
}

// Closed by the shopper, the overlay comes back with the reloaded page: a
// reload (F5, the toolbar's button) shows the finished search again without
// running it again.
TEST_F(ShoppingFlowTest, ClosedPriceOverlayComesBackOnReload) {
  Start(kKettle);
  ASSERT_TRUE(WindowTitled(kKettleTitle)) << Log();
  ASSERT_TRUE(ShowsFinishedSearch(kKettleTitle)) << Log();
  ASSERT_NO_FATAL_FAILURE(CloseOverlay(kKettleTitle));
  ASSERT_TRUE(Keys("F5"));
  EXPECT_TRUE(OverlayComesBackFinished(kKettleTitle)) << "F5";

  ASSERT_NO_FATAL_FAILURE(CloseOverlay(kKettleTitle));
  ASSERT_TRUE(ClickIn(kKettleTitle, kReloadButtonX, kToolbarY));
  EXPECT_TRUE(OverlayComesBackFinished(kKettleTitle)) << "reload button";
}

// Ctrl+D opens the sidebar's product view on the finished search: its
// offers, the overlay's and the omnibar's "3 offers" stay.
TEST_F(ShoppingFlowTest, WatchThisPageKeepsTheFinishedSearch) {
  Start(kKettle);
  ASSERT_TRUE(WindowTitled(kKettleTitle)) << Log();
  ASSERT_TRUE(ShowsFinishedSearch(kKettleTitle)) << Log();

  // The sidebar on its Watching view, so that the product view Ctrl+D opens
  // is seen from its first picture on.
  ASSERT_TRUE(ClickIn(kKettleTitle, kPageX, kPageY));
  ASSERT_TRUE(Keys("ctrl+shift+s"));
  ASSERT_TRUE(WaitFor([&] {
    return !See(kKettleTitle).sidebar_button.empty();
  })) << "the sidebar did not show its product view\n"
      << Log();
  ASSERT_TRUE(ClickIn(kKettleTitle, kSidebarWatchingViewX, kSidebarViewsY));
  ASSERT_TRUE(WaitFor([&] { return See(kKettleTitle).sidebar_button.empty(); }))
      << "the sidebar did not show its Watching view";

  ASSERT_TRUE(ClickIn(kKettleTitle, kPageX, kPageY));
  ASSERT_TRUE(Keys("ctrl+d"));
  View view;
  ASSERT_TRUE(WaitFor([&] {
    view = See(kKettleTitle);
    return !view.sidebar_button.empty();
  })) << "Ctrl+D did not open the product view\n"
      << Log();
  EXPECT_GE(100 + view.sidebar_button.y, kButtonTopWithOffers)
      << "the product view lists no offers: the search started again";
  EXPECT_TRUE(view.omnibar_complete) << "the omnibar lost its offers";
  EXPECT_TRUE(view.overlay_complete) << "the overlay lost its offers";
  EXPECT_FALSE(view.overlay_searching) << "the overlay searches again";
}

// A plain page in two colours: yellow all over, with a red band at a fixed
// place of the page (not of the window), 300 px down.
constexpr char kBandPageTitle[] = "Band";
constexpr char kBandPage[] =
    "<html><head><title>Band</title></head>"
    "<body style='margin:0;background:#ffe000;height:2000px'>"
    "<div style='position:absolute;top:300px;left:0;right:0;height:30px;"
    "background:#d01010'></div></body></html>";
constexpr char kPageYellow[] = "#ffe000";
constexpr char kBandRed[] = "#d01010";
// Under the omnibar, where the suggestions open, short of the lane where the
// page's overlay scrollbar shows after the load and fades at its own pace;
// the window's rightmost column of the page area above the band.
constexpr char kUnderOmnibarArea[] = "780x80+0+100";
constexpr char kRightEdgeArea[] = "1x250+799+120";

// The suggestions lie over the page, as in other browsers: while they show,
// the page's band stays where it was.
TEST_F(ShoppingFlowTest, SuggestionsLieOverThePageWhichStaysPut) {
  test_support::ThreadHttpServer server;
  server.Put("/band", kBandPage);
  Start(server.Url("/band"));
  ASSERT_TRUE(WindowTitled(kBandPageTitle)) << Log();
  Box band;
  ASSERT_TRUE(WaitFor([&] {
    band = BoxOf(Shot(kBandPageTitle), kPageArea, kBandRed);
    return !band.empty();
  })) << "the page's band did not show";
  const long yellow_before =
      Pixels(Shot(kBandPageTitle), kUnderOmnibarArea, kPageYellow);

  ASSERT_TRUE(ClickIn(kBandPageTitle, kPageX, kPageY));
  ASSERT_TRUE(Keys("ctrl+l"));
  ASSERT_TRUE(Type("kettle"));
  // The list covers the page under the omnibar.
  std::string shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = Shot(kBandPageTitle);
    return Pixels(shot, kUnderOmnibarArea, kPageYellow) < yellow_before / 2;
  })) << "no suggestions showed\n"
      << Log();
  const Box band_under_list = BoxOf(shot, kPageArea, kBandRed);
  EXPECT_EQ(band.y, band_under_list.y) << "the page moved";
  EXPECT_EQ(band.height, band_under_list.height);

  // Escape takes the list away; the page is all there.
  ASSERT_TRUE(Keys("Escape"));
  EXPECT_TRUE(WaitFor([&] {
    return Pixels(Shot(kBandPageTitle), kUnderOmnibarArea, kPageYellow) ==
           yellow_before;
  }));
}

// A hidden sidebar leaves the page the window's whole width: its rightmost
// column is the page's, at the start and after the sidebar was shown and
// hidden again.
TEST_F(ShoppingFlowTest, AHiddenSidebarLeavesThePageTheWholeWidth) {
  test_support::ThreadHttpServer server;
  server.Put("/band", kBandPage);
  Start(server.Url("/band"));
  ASSERT_TRUE(WindowTitled(kBandPageTitle)) << Log();
  const long column = 250;
  ASSERT_TRUE(WaitFor([&] {
    return Pixels(Shot(kBandPageTitle), kPageArea, kPageYellow) > 0;
  }));
  EXPECT_TRUE(WaitFor([&] {
    return Pixels(Shot(kBandPageTitle), kRightEdgeArea, kPageYellow) == column;
  })) << "the right edge is not the page's at the start";

  ASSERT_TRUE(ClickIn(kBandPageTitle, kPageX, kPageY));
  ASSERT_TRUE(Keys("ctrl+shift+s"));
  ASSERT_TRUE(WaitFor([&] {
    return Pixels(Shot(kBandPageTitle), kRightEdgeArea, kPageYellow) == 0;
  })) << "the sidebar did not show";
  ASSERT_TRUE(Keys("ctrl+shift+s"));
  EXPECT_TRUE(WaitFor([&] {
    return Pixels(Shot(kBandPageTitle), kRightEdgeArea, kPageYellow) == column;
  })) << "the hidden sidebar left a column at the right edge";
}

// Signed out, the watch dialog asks for the sign-in first (as the Watching
// menu says), and the sign-in goes on to the watch dialog of the same
// product; there it takes the target price as a shopper types it: Return
// saves, a decimal comma is a decimal point, and a target no price can be
// (more than a million, also by a cent, or by a seventh digit) is refused
// in words.
TEST_F(ShoppingFlowTest, TheWatchDialogTakesATargetAsAShopperTypesIt) {
  Start(kKettle);
  ASSERT_TRUE(WindowTitled(kKettleTitle)) << Log();
  ASSERT_TRUE(ShowsFinishedSearch(kKettleTitle)) << Log();
  ASSERT_TRUE(ClickIn(kKettleTitle, kPageX, kPageY));
  ASSERT_TRUE(Keys("ctrl+shift+d"));
  ASSERT_TRUE(WindowTitled(kKettleWatchTitle)) << Log();
  // Its "Sign in" button has the keys once the dialog shows it.
  ASSERT_TRUE(WaitFor([&] {
    return Pixels(Shot(kKettleWatchTitle), "450x650+0+0", kFocusRing) >=
           kRingPixels;
  })) << "the dialog did not offer the sign-in";
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowTitled(kSignInTitle)) << Log();
  ASSERT_TRUE(WindowGone(kKettleWatchTitle)) << Log();
  ASSERT_TRUE(SignInThroughTheDialog())
      << "the sign-in did not reach the web application\n"
      << Log();
  ASSERT_TRUE(WindowTitled(kKettleWatchTitle))
      << "the sign-in did not go on to the watch dialog\n"
      << Log();

  for (const std::string refused :
       {std::string(300, '9'), std::string("99999999999"),
        std::string("1000001"), std::string("1000000,01"),
        std::string("12.505")}) {
    ASSERT_TRUE(ClickIntoField(kKettleWatchTitle, kPriceFieldX, kPriceFieldY));
    ASSERT_TRUE(Keys("ctrl+a"));
    ASSERT_TRUE(XdoTool("type --delay 10 -- '" + refused + "'"));
    ASSERT_TRUE(Keys("Return"));
    EXPECT_TRUE(WaitFor([&] {
      return Pixels(Shot(kKettleWatchTitle), "450x650+0+0", kDialogError) >=
             kWordPixels;
    })) << "the dialog did not say what it accepts: "
        << refused.size() << " characters";
    EXPECT_TRUE(WindowTitled(kKettleWatchTitle, seconds(1)));
    EXPECT_FALSE(FileHolds("settings.json", "watching.products"))
        << refused.size() << " characters";
  }

  ASSERT_TRUE(ClickIntoField(kKettleWatchTitle, kPriceFieldX, kPriceFieldY));
  ASSERT_TRUE(Keys("ctrl+a"));
  ASSERT_TRUE(Type("12,50"));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WindowGone(kKettleWatchTitle)) << "Return did not save\n"
                                             << Log();
  EXPECT_TRUE(FileHolds("settings.json", R"(\"targetPrice\":12.5,)"))
      << test_support::ReadFile(DataFile("settings.json"));
  EXPECT_TRUE(FileHolds("settings.json", R"(\"targetPriceText\":\"12,50\")"))
      << test_support::ReadFile(DataFile("settings.json"));
}

// Signed in, with a watched product (a negative price refused on the way),
// then Ctrl+Q and a new start on the start page: before any web page loads
// the Watching menu lists the product and File offers Sign Out, which
// signs out.
TEST_F(ShoppingFlowTest, MenusShowTheSignedInUserAfterARestart) {
  Start();
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(ChooseFromMenu(kStartPageTitle, kFileMenuX, kSignInOutItemX,
                             kSignInOutItemY));
  ASSERT_TRUE(WindowTitled(kSignInTitle)) << Log();
  ASSERT_TRUE(SignInThroughTheDialog())
      << "the sign-in did not reach the web application\n"
      << Log();

  ASSERT_TRUE(LoadTheKettleByTyping()) << Log();
  ASSERT_TRUE(OpenTheKettlesWatchDialog()) << Log();

  // "-5" is refused in words, and the dialog stays.
  ASSERT_TRUE(ClickIntoField(kKettleWatchTitle, kPriceFieldX, kPriceFieldY));
  ASSERT_TRUE(Keys("ctrl+a"));
  ASSERT_TRUE(Type("-5"));
  ASSERT_TRUE(ClickIn(kKettleWatchTitle, kSaveX, kSaveY));
  EXPECT_TRUE(WaitFor([&] {
    return Pixels(Shot(kKettleWatchTitle), "450x650+0+0", kDialogError) >=
           kWordPixels;
  })) << "the dialog did not say what it accepts";
  EXPECT_TRUE(WindowTitled(kKettleWatchTitle, seconds(1)));
  EXPECT_FALSE(FileHolds("settings.json", "watching.products"));

  ASSERT_TRUE(ClickIntoField(kKettleWatchTitle, kPriceFieldX, kPriceFieldY));
  ASSERT_TRUE(Keys("ctrl+a"));
  ASSERT_TRUE(Type("19.5"));
  ASSERT_TRUE(ClickIn(kKettleWatchTitle, kSaveX, kSaveY));
  ASSERT_TRUE(WindowGone(kKettleWatchTitle)) << Log();
  EXPECT_TRUE(FileHolds("settings.json", R"(\"targetPrice\":19.5)"));
  ASSERT_TRUE(WaitFor([&] {
    return FileHolds("watching.json", "products/tests-kettle");
  })) << "the browser kept no copy of the watched items\n"
      << Log();

  ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
  ASSERT_NO_FATAL_FAILURE(ExpectTheWatchingMenuListsTheKettle());

  EXPECT_TRUE(SignOutThroughTheFileMenu("Default"))
      << "File did not offer Sign Out, or it did not sign out\n"
      << Log();
  EXPECT_FALSE(XdoTool("search --onlyvisible --name '^" +
                       std::string(kSignInTitle) + "$'"));
}

// Three profiles, each a person: Alice signs in and watches the kettle in
// her window, Bob signs in in his; then the browser quits and starts again.
// What each profile sees after the restart is a test of its own, so that
// each stays short on a busy machine.
class ProfileAccountsTest : public ShoppingFlowTest {
 protected:
  static constexpr int kAlice = 1;
  static constexpr int kBob = 2;
  static constexpr int kCarol = 3;

  // Alice and Bob sign in, Alice watches the kettle; each profile's account
  // lands in its own folder, Default's and Carol's stay as they were. Then
  // the restart.
  void SignInAliceAndBobThenRestart() {
    const std::filesystem::path app_support =
        home_ / "Library/Application Support/Pennyloom";
    for (const char* profile : {"Default", "Alice", "Bob", "Carol"}) {
      std::filesystem::create_directories(app_support / profile);
    }
    test_support::WriteFile(app_support / "profiles.json", R"({"profiles": [
      {"name": "Default", "display_name": "Default", "is_default": true,
       "created_time": 1700000000000},
      {"name": "Alice", "display_name": "Alice", "created_time": 1700000000001},
      {"name": "Bob", "display_name": "Bob", "created_time": 1700000000002},
      {"name": "Carol", "display_name": "Carol", "created_time": 1700000000003}
    ]})");

    Start();
    ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
    ASSERT_TRUE(SwitchToProfile(kStartPageTitle, kAlice)) << Log();
    ASSERT_TRUE(ChooseFromMenu(kStartPageTitle, kFileMenuX, kSignInOutItemX,
                               kSignInOutItemY));
    ASSERT_TRUE(WindowTitled(kSignInTitle)) << Log();
    ASSERT_TRUE(SignInThroughTheDialog("alice@example.com", "Alice"))
        << SettingsFiles() << Log();
    ASSERT_TRUE(LoadTheKettleByTyping()) << Log();
    ASSERT_TRUE(OpenTheKettlesWatchDialog()) << Log();
    ASSERT_TRUE(ClickIntoField(kKettleWatchTitle, kPriceFieldX, kPriceFieldY));
    ASSERT_TRUE(Keys("Return"));
    ASSERT_TRUE(WindowGone(kKettleWatchTitle)) << Log();
    ASSERT_TRUE(WaitFor([&] {
      return FileHolds("watching.json", "products/tests-kettle", "Alice");
    })) << Log();

    ASSERT_TRUE(SwitchToProfile(kKettleTitle, kBob)) << Log();
    ASSERT_TRUE(ChooseFromMenu(kStartPageTitle, kFileMenuX, kSignInOutItemX,
                               kSignInOutItemY));
    ASSERT_TRUE(WindowTitled(kSignInTitle)) << Log();
    ASSERT_TRUE(SignInThroughTheDialog("bob@example.com", "Bob"))
        << SettingsFiles() << Log();

    const std::string alice =
        test_support::ReadFile(DataFile("settings.json", "Alice"));
    EXPECT_NE(std::string::npos, alice.find(R"("alice@example.com")")) << alice;
    EXPECT_NE(std::string::npos, alice.find("tests-kettle")) << alice;
    const std::string bob =
        test_support::ReadFile(DataFile("settings.json", "Bob"));
    EXPECT_NE(std::string::npos, bob.find(R"("bob@example.com")")) << bob;
    EXPECT_EQ(std::string::npos, bob.find("tests-kettle")) << bob;
    for (const char* profile : {"Default", "Carol"}) {
      EXPECT_FALSE(FileHolds("settings.json", "@example.com", profile))
          << profile;
    }
    ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
  }
};

// After the restart Carol, who never signed in, sees no one's account or
// watched item: her web application runs on a product page and reports her
// account, none, and her File menu offers the sign-in.
TEST_F(ProfileAccountsTest, AProfileThatNeverSignedInSeesNoOnesAccount) {
  ASSERT_NO_FATAL_FAILURE(SignInAliceAndBobThenRestart());
  ASSERT_TRUE(SwitchToProfile(kStartPageTitle, kCarol)) << Log();
  ASSERT_TRUE(LoadTheKettleByTyping()) << Log();
  ASSERT_TRUE(WaitFor([&] {
    return FileHolds("watching.json", R"("isSignedIn":false)", "Carol");
  })) << test_support::ReadFile(DataFile("watching.json", "Carol"));
  EXPECT_FALSE(FileHolds("watching.json", "tests-kettle", "Carol"));
  ASSERT_TRUE(ChooseFromMenu(kKettleTitle, kFileMenuX, kSignInOutItemX,
                             kSignInOutItemY));
  ASSERT_TRUE(WindowTitled(kSignInTitle))
      << "Carol's File menu did not offer the sign-in\n"
      << Log();
  ASSERT_TRUE(Keys("Escape"));
  ASSERT_TRUE(WindowGone(kSignInTitle)) << Log();
}

// After the restart Alice's Watching menu lists her kettle, and her
// sign-out leaves Bob signed in.
TEST_F(ProfileAccountsTest, EachSignedInProfileKeepsItsOwnAccount) {
  ASSERT_NO_FATAL_FAILURE(SignInAliceAndBobThenRestart());
  ASSERT_TRUE(SwitchToProfile(kStartPageTitle, kAlice)) << Log();
  ASSERT_NO_FATAL_FAILURE(ExpectTheWatchingMenuListsTheKettle());
  EXPECT_TRUE(SignOutThroughTheFileMenu("Alice"))
      << "Alice's File menu did not sign her out\n"
      << Log();
  EXPECT_TRUE(FileHolds("settings.json", R"("bob@example.com")", "Bob"));
  EXPECT_TRUE(FileHolds("watching.json", R"("isSignedIn":true)", "Bob"));
}

}  // namespace
