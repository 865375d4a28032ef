// Starts the real browser on a private X display and checks what a person
// would see: a window titled after the page, showing the page.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::WaitForExit;

constexpr char kPageTitle[] = "Pennyloom end-to-end page";
// The page fills its viewport with this colour, so a screenshot that shows
// the page contains it.
constexpr char kPageColor[] = "#1E90FF";
constexpr char kSecondPageTitle[] = "Pennyloom second page";

// Runs a command through the shell and returns its standard output; |status|
// receives the exit status.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) {
      *status = -1;
    }
    return output;
  }
  char buffer[4096];
  size_t read;
  while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    output.append(buffer, read);
  }
  const int rc = pclose(pipe);
  if (status) {
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  return output;
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// The browser the test starts is its |pid_|.
class BrowserWindowEndToEndTest : public test_support::DesktopTest {
 protected:
  BrowserWindowEndToEndTest() : DesktopTest("e2e", std::chrono::seconds(30)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());

    page_path_ = home_ / "page.html";
    std::ofstream page(page_path_);
    page << "<!DOCTYPE html><html><head><title>" << kPageTitle
         << "</title><style>html,body{margin:0;height:100%;background:"
         << kPageColor << "}</style></head><body></body></html>";
    page.close();

    second_page_path_ = home_ / "second.html";
    std::ofstream second(second_page_path_);
    second << "<!DOCTYPE html><html><head><title>" << kSecondPageTitle
           << "</title></head><body>second</body></html>";
    second.close();
  }

  std::string Env() const {
    return "DISPLAY=" + display_.name() + " HOME=" + home_.string() + " ";
  }

  // Most of these tests mean the window's own browser; |with_tabs| starts
  // the tabbed window with its omnibar.
  void StartBrowser(const std::vector<std::string>& extra_args = {},
                    bool with_tabs = false) {
    log_path_ = home_ / "browser.log";
    std::vector<std::string> args = {"--url=file://" + page_path_.string(),
                                     "--disable-gpu"};
    if (!with_tabs) {
      args.push_back("--disable-tabs");
    }
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, args, log_path_);
    ASSERT_GT(pid_, 0);
  }

  // Width and height of |window_id|.
  std::pair<int, int> WindowSize(const std::string& window_id) {
    const std::string geometry =
        RunCommand(Env() + "xdotool getwindowgeometry --shell " + window_id);
    int width = 0;
    int height = 0;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("WIDTH=")) {
        width = std::atoi(line.c_str() + 6);
      } else if (line.starts_with("HEIGHT=")) {
        height = std::atoi(line.c_str() + 7);
      }
    }
    return {width, height};
  }

  // Ends the browser with SIGTERM and expects a clean exit.
  void ExpectCleanQuitOnTerminate() {
    kill(pid_, SIGTERM);
    int exit_status = -1;
    ASSERT_TRUE(WaitForExit(pid_, std::chrono::seconds(60), &exit_status))
        << "the browser did not quit\n"
        << BrowserLog();
    pid_ = -1;
    EXPECT_EQ(0, exit_status) << BrowserLog();
  }

  std::string BrowserLog() const { return test_support::ReadFile(log_path_); }

  // The id of the visible window titled |title|; waits for it.
  std::string WaitForWindowTitled(const std::string& title) {
    // A search ends at once with an X error when a window it looks at goes
    // away meanwhile (the browser makes and drops helper windows): look again.
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    std::string id;
    while (id.empty() && Clock::now() < deadline) {
      id = Trim(RunCommand(Env() + "timeout 90 xdotool search --sync " +
                           "--onlyvisible --name '^" + title + "$' " +
                           "2>/dev/null | head -n 1"));
    }
    return id;
  }
  std::string WaitForPageWindow() { return WaitForWindowTitled(kPageTitle); }

  // Sends X key and text input to the browser as a person would type it.
  void Xdotool(const std::string& arguments) {
    int status = -1;
    RunCommand(Env() + "xdotool " + arguments, &status);
    ASSERT_EQ(0, status) << "xdotool " << arguments;
  }

  // Counts the page-coloured pixels in a screenshot of |window_id|, waiting
  // until the page has been painted or the deadline passes.
  long WaitForPagePixels(const std::string& window_id) {
    const fs::path shot = home_ / "window.png";
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    long count = 0;
    do {
      RunCommand(Env() + "import -window " + window_id + " " + shot.string() +
                 " 2>/dev/null");
      const std::string pixels =
          RunCommand("convert " + shot.string() + " -fill black +opaque '" +
                     kPageColor + "' -fill white -opaque '" + kPageColor +
                     "' -format '%[fx:mean*w*h]' info: 2>/dev/null");
      count = std::atol(pixels.c_str());
      if (count > 0) {
        break;
      }
      // Painting has no event to await from outside the process.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (Clock::now() < deadline);
    return count;
  }

  fs::path page_path_;
  fs::path second_page_path_;
  fs::path log_path_;
};

TEST_F(BrowserWindowEndToEndTest, ShowsThePageAndQuitsWhenItsWindowCloses) {
  StartBrowser();

  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty())
      << "no window titled \"" << kPageTitle << "\"\n"
      << BrowserLog();

  // The page fills most of the window: more than a quarter of its pixels.
  const auto [width, height] = WindowSize(window_id);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const long page_pixels = WaitForPagePixels(window_id);
  EXPECT_GT(page_pixels, static_cast<long>(width) * height / 4)
      << "the window does not show the page\n"
      << BrowserLog();

  // Closing the only window quits the browser cleanly.
  ExpectCleanQuitOnTerminate();
}

TEST_F(BrowserWindowEndToEndTest, BrowsesWithTheLocationBarAndShortcuts) {
  StartBrowser();
  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty()) << BrowserLog();

  // Keys go to the window under the pointer (the display has no window
  // manager). Ctrl+L selects the address; the typed one replaces it.
  Xdotool("mousemove --window " + window_id + " 400 300 click 1");
  Xdotool("key ctrl+l");
  Xdotool("type --delay 5 '" + second_page_path_.string() + "'");
  Xdotool("key Return");
  EXPECT_FALSE(WaitForWindowTitled(kSecondPageTitle).empty())
      << "the typed address did not load\n"
      << BrowserLog();

  // Ctrl+[ goes back, Ctrl+] forward again.
  Xdotool("key ctrl+bracketleft");
  EXPECT_FALSE(WaitForWindowTitled(kPageTitle).empty()) << BrowserLog();
  Xdotool("key ctrl+bracketright");
  EXPECT_FALSE(WaitForWindowTitled(kSecondPageTitle).empty()) << BrowserLog();

  // Ctrl+W closes the only window, which quits the browser.
  Xdotool("key ctrl+w");
  int exit_status = -1;
  ASSERT_TRUE(WaitForExit(pid_, std::chrono::seconds(60), &exit_status))
      << "the browser did not quit\n"
      << BrowserLog();
  pid_ = -1;
  EXPECT_EQ(0, exit_status) << BrowserLog();
}

TEST_F(BrowserWindowEndToEndTest, TheOmnibarLoadsAddressesAndSearchesWords) {
  StartBrowser({}, /*with_tabs=*/true);
  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty()) << BrowserLog();

  // The window shows what its active tab shows: its title is the page's.
  auto wait_for_title = [&](const std::string& title,
                            std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    auto shown = [&] {
      return !Trim(RunCommand(Env() + "xdotool search --onlyvisible --name '^" +
                              title + "$' 2>/dev/null"))
                  .empty();
    };
    while (!shown() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return shown();
  };
  // Ctrl+L hands the keys to the omnibar page; keys typed before that page
  // has the focus go elsewhere, so the whole entry goes again (Ctrl+L
  // selects what a lost try left) until the browser navigates.
  auto enter_in_omnibar = [&](const std::string& typed,
                              const std::string& title) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      Xdotool("key ctrl+l");
      Xdotool("type --delay 5 '" + typed + "'");
      Xdotool("key Return");
      if (wait_for_title(title, std::chrono::seconds(15))) {
        return true;
      }
    }
    return false;
  };
  Xdotool("mousemove --window " + window_id + " 400 300 click 1");
  EXPECT_TRUE(enter_in_omnibar("file://" + second_page_path_.string(),
                               kSecondPageTitle))
      << "the typed address did not load\n"
      << BrowserLog();

  // Words are searched for on the product's search page.
  EXPECT_TRUE(enter_in_omnibar("red shoes", "red shoes - Search"))
      << "the search page did not load\n"
      << BrowserLog();

  ExpectCleanQuitOnTerminate();
}

TEST_F(BrowserWindowEndToEndTest, NativeWindowHasAToolbarAndBrowses) {
  StartBrowser({"--use-native"});
  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty()) << BrowserLog();
  const auto [width, height] = WindowSize(window_id);
  EXPECT_GT(WaitForPagePixels(window_id),
            static_cast<long>(width) * (height - 32) / 2)
      << "the native window does not show the page\n"
      << BrowserLog();

  // The toolbar's address field (right of the four buttons) loads what is
  // typed into it.
  Xdotool("mousemove --window " + window_id + " 500 15 click --repeat 3 1");
  Xdotool("type --delay 5 'file://" + second_page_path_.string() + "'");
  Xdotool("key Return");
  EXPECT_FALSE(WaitForWindowTitled(kSecondPageTitle).empty())
      << "the typed address did not load\n"
      << BrowserLog();
  // Back, the toolbar's first button, returns to the first page.
  Xdotool("mousemove --window " + window_id + " 40 15 click 1");
  EXPECT_FALSE(WaitForWindowTitled(kPageTitle).empty()) << BrowserLog();

  ExpectCleanQuitOnTerminate();
}

// Counts the lines of |text| that contain |needle|.
int CountLines(const std::string& text, const std::string& needle) {
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

TEST_F(BrowserWindowEndToEndTest, MenuBarShowsAndReopensAClosedTabOnce) {
  // Closed tabs are remembered for web addresses: the page comes from a
  // plain HTTP server on loopback, on a port free now.
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/page.html", test_support::ReadFile(page_path_));
  const std::string page_url = server.Url("/page.html");

  log_path_ = home_ / "browser.log";
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + page_url, "--disable-gpu"}, log_path_);
  ASSERT_GT(pid_, 0);
  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty()) << BrowserLog();
  // Each tab made says so in the log (without its address).
  const std::string kTabCreated = "PennyloomTabManager: Created a tab";

  // The visible windows on the display: the browser's, and its menu while
  // one is open.
  auto visible_windows = [&] {
    return CountLines(
        RunCommand(Env() +
                   "xdotool search --onlyvisible --class . 2>/dev/null"),
        "\n");
  };
  auto wait_until = [&](const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!done() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  };
  const int windows = visible_windows();

  // The menu bar stands at the window's top: "File" opens its menu.
  Xdotool("mousemove --window " + window_id + " 100 8 click 1");
  EXPECT_TRUE(wait_until([&] { return visible_windows() > windows; }))
      << "the File menu did not open\n"
      << BrowserLog();
  Xdotool("key Escape");
  EXPECT_TRUE(wait_until([&] { return visible_windows() == windows; }))
      << "the File menu did not close";

  // A second tab, then back to the first and close it: the page is a
  // closed tab now.
  Xdotool("mousemove --window " + window_id + " 400 400 click 1");
  Xdotool("key ctrl+t");
  // The window's title follows its active tab: the start page's, then the
  // page's again after Ctrl+1 (pressed again if the key was lost while the
  // new tab took the focus).
  auto page_shown = [&] {
    return !Trim(RunCommand(Env() + "xdotool search --onlyvisible --name '^" +
                            kPageTitle + "$' 2>/dev/null"))
                .empty();
  };
  ASSERT_TRUE(wait_until([&] { return !page_shown(); })) << BrowserLog();
  bool back_on_page = false;
  for (int attempt = 0; attempt < 3 && !back_on_page; ++attempt) {
    Xdotool("key ctrl+1");
    back_on_page = wait_until(page_shown);
  }
  ASSERT_TRUE(back_on_page) << BrowserLog();
  Xdotool("key ctrl+w");
  // The window shows the other tab's page once the page's tab has closed.
  ASSERT_TRUE(wait_until([&] { return !page_shown(); })) << BrowserLog();

  // Ctrl+Shift+T, which the menu and the window both define, reopens it
  // once, through the menu. Only one tab was closed, so pressing it again
  // when the first press was lost can't open a second copy.
  const int page_tabs = CountLines(BrowserLog(), kTabCreated);
  bool reopened = false;
  for (int attempt = 0; attempt < 3 && !reopened; ++attempt) {
    Xdotool("key ctrl+shift+t");
    reopened = wait_until(
        [&] { return CountLines(BrowserLog(), kTabCreated) > page_tabs; });
  }
  EXPECT_TRUE(reopened) << "the closed tab did not reopen\n" << BrowserLog();
  EXPECT_FALSE(WaitForPageWindow().empty()) << BrowserLog();
  // A second copy would come from the same key press right after the
  // first: the reopened page's window has been shown by now.
  const std::string log = BrowserLog();
  EXPECT_EQ(page_tabs + 1, CountLines(log, kTabCreated)) << log;

  ExpectCleanQuitOnTerminate();
}

TEST_F(BrowserWindowEndToEndTest, OffScreenWindowDrawsThePageWithOpenGL) {
  // The page shows the typed key in its title.
  page_path_ = home_ / "osr.html";
  std::ofstream page(page_path_);
  page << "<!DOCTYPE html><html><head><title>" << kPageTitle
       << "</title><style>html,body{margin:0;height:100%;background:"
       << kPageColor << "}</style><script>onkeydown = (e) => "
       << "document.title = 'typed ' + e.key;</script></head><body></body>"
       << "</html>";
  page.close();
  StartBrowser({"--off-screen-rendering-enabled"});
  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty()) << BrowserLog();
  // The page reaches the window only through the engine's frames, drawn
  // with OpenGL into the view below the toolbar.
  const auto [width, height] = WindowSize(window_id);
  EXPECT_GT(WaitForPagePixels(window_id),
            static_cast<long>(width) * (height - 32) / 2)
      << "the OpenGL view does not show the page\n"
      << BrowserLog();

  // A click and typing reach the page through the view.
  Xdotool("mousemove --window " + window_id + " 400 300 click 1");
  Xdotool("type --delay 20 'x'");
  EXPECT_FALSE(WaitForWindowTitled("typed x").empty())
      << "typed text did not reach the page\n"
      << BrowserLog();

  ExpectCleanQuitOnTerminate();
}

// Sets an environment variable of the browsers a test starts, for the
// test's length.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() { unsetenv(name_); }

 private:
  const char* name_;
};

TEST_F(BrowserWindowEndToEndTest, OffScreenWindowCarriesADragOfThePage) {
  // An item the page lets drag, and a place it takes drops on.
  page_path_ = home_ / "drag.html";
  std::ofstream page(page_path_);
  page << "<!DOCTYPE html><html><head><title>" << kPageTitle
       << "</title><style>html,body{margin:0;height:100%;background:"
       << kPageColor << "}#item{position:absolute;left:40px;top:60px;"
       << "width:160px;height:60px;background:yellow}#zone{position:absolute;"
       << "left:400px;top:60px;width:300px;height:300px;background:green}"
       << "</style></head><body><div id=item draggable=true "
       << "ondragstart=\"event.dataTransfer.setData('text/plain', 'cart item');"
       << " document.title = 'drag started'\">item</div><div id=zone "
       << "ondragover='event.preventDefault()' ondrop=\"event.preventDefault();"
       << " drops++; document.title = 'dropped ' + drops + ' ' + "
       << "event.dataTransfer.getData('text/plain')\"></div><script>"
       << "let drops = 0;</script></body></html>";
  page.close();
  StartBrowser({"--off-screen-rendering-enabled"});
  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty()) << BrowserLog();
  ASSERT_GT(WaitForPagePixels(window_id), 0) << BrowserLog();

  // The view starts below the toolbar.
  const int top = 32;
  Xdotool("mousemove --window " + window_id + " 100 " +
          std::to_string(top + 90) + " mousedown 1");
  for (int step = 1; step <= 6; ++step) {
    Xdotool("mousemove --window " + window_id + " " +
            std::to_string(100 + step * 8) + " " + std::to_string(top + 90));
  }
  ASSERT_FALSE(WaitForWindowTitled("drag started").empty()) << BrowserLog();
  for (int step = 1; step <= 10; ++step) {
    Xdotool("mousemove --window " + window_id + " " +
            std::to_string(150 + step * 40) + " " +
            std::to_string(top + 90 + step * 10));
  }
  Xdotool("mouseup 1");
  EXPECT_FALSE(WaitForWindowTitled("dropped 1 cart item").empty())
      << "the drop did not reach the page once\n"
      << BrowserLog();
  ExpectCleanQuitOnTerminate();
}

TEST_F(BrowserWindowEndToEndTest, OffScreenWindowShowsThePageAtEachScale) {
  // A magenta box of 60 by 60 page pixels at the page's top-left corner.
  page_path_ = home_ / "osr-scale.html";
  std::ofstream page(page_path_);
  page << "<!DOCTYPE html><html><head><title>" << kPageTitle
       << "</title><style>html,body{margin:0;height:100%;background:"
       << kPageColor << "}#box{position:fixed;left:0;top:0;width:60px;"
       << "height:60px;background:#FF00FF}</style></head><body>"
       << "<div id=box></div></body></html>";
  page.close();
  for (const char* scale : {"1", "1.5", "2"}) {
    ScopedEnvironment scale_factor("QT_SCALE_FACTOR", scale);
    StartBrowser({"--off-screen-rendering-enabled"});
    const std::string window_id = WaitForPageWindow();
    ASSERT_FALSE(window_id.empty()) << BrowserLog();
    ASSERT_GT(WaitForPagePixels(window_id), 0) << BrowserLog();
    // The box covers its size times the scale squared in screen pixels; a
    // view showing a magnified corner shows it larger.
    const double side = 60 * std::atof(scale);
    const fs::path shot = home_ / "scale.png";
    long box_pixels = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    do {
      RunCommand(Env() + "import -window " + window_id + " " + shot.string() +
                 " 2>/dev/null");
      box_pixels = std::atol(
          RunCommand("convert " + shot.string() +
                     " -fill black -fuzz 10% +opaque '#FF00FF' -fill white "
                     "-opaque '#FF00FF' -format '%[fx:mean*w*h]' info: "
                     "2>/dev/null")
              .c_str());
      if (box_pixels > 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (Clock::now() < deadline);
    EXPECT_GT(box_pixels, side * side * 0.8) << "scale " << scale;
    EXPECT_LT(box_pixels, side * side * 1.2) << "scale " << scale;
    ExpectCleanQuitOnTerminate();
  }
}

TEST_F(BrowserWindowEndToEndTest, MenuKeysWorkInANativeWindow) {
  StartBrowser({"--use-native"});
  const std::string window_id = WaitForPageWindow();
  ASSERT_FALSE(window_id.empty()) << BrowserLog();
  auto visible_windows = [&] {
    return std::atoi(RunCommand(Env() + "xdotool search --onlyvisible --pid " +
                                std::to_string(pid_) + " 2>/dev/null | wc -l")
                         .c_str());
  };
  // New Window and New Private Window each open a window.
  for (const char* keys : {"ctrl+n", "ctrl+shift+n"}) {
    const int before = visible_windows();
    Xdotool("mousemove --window " + window_id + " 400 300 click 1");
    Xdotool(std::string("key ") + keys);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (visible_windows() <= before && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_GT(visible_windows(), before) << keys << "\n" << BrowserLog();
  }
  ExpectCleanQuitOnTerminate();
}

}  // namespace
