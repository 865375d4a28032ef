// A person's way through the tabs of the real browser: new tab, switching,
// closing and reopening with the keyboard, the window title following the
// active tab.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// A test-origin page that history records (file: pages it does not).
constexpr char kFirstPage[] = "https://tests/other_tests";
constexpr char kFirstTitle[] = "Other Tests";
constexpr char kStartPageTitle[] = "Pennyloom";

class TabsEndToEndTest : public test_support::DesktopTest {
 protected:
  TabsEndToEndTest() : DesktopTest("tabs", std::chrono::seconds(40)) {}

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // The icon |window| gives the desktop for its title bar and task list
  // (_NET_WM_ICON): its first image as width, height and ARGB pixels;
  // empty when the window has none.
  std::vector<uint32_t> DesktopIcon(const std::string& window);

  // Waits until the browser has |expected| renderers: the process of a page
  // just left goes away a little after the next page shows.
  bool RenderersBecome(int expected);

  // Waits until |count| sidebar pages have reported their web application
  // ready (each has its renderer by then).
  bool SidebarsReady(size_t count) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (Occurrences(Log(), "The sidebar of tab ") < count) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  static size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
      ++count;
    }
    return count;
  }

  // Opens a tab as a person does: Ctrl+T, the address typed into the
  // omnibar, Return; true once the window shows |title|.
  bool OpenTab(const std::string& url, const std::string& title) {
    return XdoTool("key ctrl+t") && WindowTitled(kStartPageTitle) &&
           XdoTool("key ctrl+l") && XdoTool("type --delay 5 '" + url + "'") &&
           XdoTool("key Return") && WindowTitled(title);
  }
};

// Serves one page to every request on 127.0.0.1, on a thread of its own: a
// site other than the test origin.
class OnePageServer {
 public:
  explicit OnePageServer(const std::string& page) : page_(page) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OnePageServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/other";
  }
  bool started() const { return port_ != 0; }

 private:
  void Serve() {
    while (!stopping_) {
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) {
        continue;
      }
      std::string request;
      char buffer[4096];
      ssize_t got;
      while (request.find("\r\n\r\n") == std::string::npos &&
             (got = read(connection, buffer, sizeof(buffer))) > 0) {
        request.append(buffer, static_cast<size_t>(got));
      }
      const std::string answer =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
          std::to_string(page_.size()) + "\r\nConnection: close\r\n\r\n" +
          page_;
      write(connection, answer.data(), answer.size());
      close(connection);
    }
  }

  const std::string page_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The renderer processes among the browser's descendants: those the
// engine's zygote forked (they keep its command line).
int RendererCount(pid_t browser) {
  std::multimap<pid_t, pid_t> children;
  std::map<pid_t, std::string> command_lines;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const pid_t pid = std::stoi(name);
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    char state = 0;
    pid_t parent = 0;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2) {
      children.emplace(parent, pid);
    }
    command_lines[pid] = test_support::ReadFile(entry.path() / "cmdline");
  }
  // The zygote rewrites its process title: its command line reads as
  // separate arguments, or as one line with spaces where the rewritten
  // title reached into the room of the environment (how much room there
  // is depends on the environment's size).
  const auto is_zygote = [&](pid_t pid) {
    const std::string& line = command_lines[pid];
    for (size_t at = line.find("--type=zygote"); at != std::string::npos;
         at = line.find("--type=zygote", at + 1)) {
      const size_t end = at + std::string("--type=zygote").size();
      if (end == line.size() || line[end] == '\0' || line[end] == ' ') {
        return true;
      }
    }
    return false;
  };
  int renderers = 0;
  std::vector<pid_t> pending = {browser};
  while (!pending.empty()) {
    const pid_t current = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(current);
    for (auto it = first; it != last; ++it) {
      if (is_zygote(current)) {
        ++renderers;
      }
      pending.push_back(it->second);
    }
  }
  return renderers;
}

TEST_F(TabsEndToEndTest, KeysOpenSwitchCloseAndReopenTabs) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {std::string("--url=") + kFirstPage, "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WindowTitled(kFirstTitle)) << Log();
  // Keys go to the window under the pointer (the display has no window
  // manager): a click in the page gives it the keyboard.
  ASSERT_TRUE(XdoTool("search --name '^" + std::string(kFirstTitle) +
                      "$' mousemove --window %1 400 400 click 1"))
      << Log();

  ASSERT_TRUE(XdoTool("key ctrl+t"));
  EXPECT_TRUE(WindowTitled(kStartPageTitle)) << "Ctrl+T\n" << Log();

  ASSERT_TRUE(XdoTool("key ctrl+1"));
  EXPECT_TRUE(WindowTitled(kFirstTitle)) << "Ctrl+1\n" << Log();

  ASSERT_TRUE(XdoTool("key ctrl+w"));
  EXPECT_TRUE(WindowTitled(kStartPageTitle)) << "Ctrl+W\n" << Log();

  ASSERT_TRUE(XdoTool("key ctrl+shift+t"));
  EXPECT_TRUE(WindowTitled(kFirstTitle)) << "Ctrl+Shift+T\n" << Log();

  kill(pid_, SIGTERM);
  int exit_status = -1;
  ASSERT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_status))
      << Log();
  pid_ = -1;
  EXPECT_EQ(0, exit_status) << Log();
}

// A tab closed and reopened with Ctrl+Shift+T keeps its Back list: Back
// goes to the page the tab showed before, Forward again to the last. The
// demo shop answers only requests that passed the browser's request path,
// as every page's must, reopened or not.
TEST_F(TabsEndToEndTest, AReopenedTabKeepsItsBackList) {
  constexpr char kFirst[] = "Brightwater Electric Kettle 1.7 L";
  constexpr char kSecond[] = "Stoneleaf Ceramic Teapot";
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=https://tests/product/kettle.html", "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WindowTitled(kFirst)) << Log();
  ASSERT_TRUE(XdoTool("search --name '^" + std::string(kFirst) +
                      "$' mousemove --window %1 400 400 click 1"));
  ASSERT_TRUE(XdoTool("key ctrl+l") &&
              XdoTool("type --delay 5 'https://tests/product/teapot.html'") &&
              XdoTool("key Return"));
  ASSERT_TRUE(WindowTitled(kSecond)) << Log();
  ASSERT_TRUE(XdoTool("key ctrl+t"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();
  ASSERT_TRUE(XdoTool("key ctrl+1"));
  ASSERT_TRUE(WindowTitled(kSecond)) << Log();
  ASSERT_TRUE(XdoTool("key ctrl+w"));
  ASSERT_TRUE(WindowTitled(kStartPageTitle)) << Log();

  ASSERT_TRUE(XdoTool("key ctrl+shift+t"));
  ASSERT_TRUE(WindowTitled(kSecond)) << "Ctrl+Shift+T\n" << Log();
  ASSERT_TRUE(XdoTool("key alt+Left"));
  EXPECT_TRUE(WindowTitled(kFirst, std::chrono::seconds(30)))
      << "Back did not go to the tab's earlier page\n"
      << Log();
  ASSERT_TRUE(XdoTool("key alt+Right"));
  EXPECT_TRUE(WindowTitled(kSecond, std::chrono::seconds(30)))
      << "Forward did not come back\n"
      << Log();
}

bool TabsEndToEndTest::RenderersBecome(int expected) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (RendererCount(pid_) != expected) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << RendererCount(pid_) << " renderers, expected "
                    << expected;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// A tab of a web page brings two renderers, its page's and its hidden
// sidebar's, whose web application has to see the page (a window test
// checks that a tab on an internal page or in the background has none).
TEST_F(TabsEndToEndTest, AWebPagesTabBringsItsPageAndItsSidebarsRenderers) {
  OnePageServer other_site(
      "<!doctype html><title>Other site</title><p>Another site.</p>");
  ASSERT_TRUE(other_site.started());
  // Without the spare renderer Chromium keeps for the next navigation, which
  // a new page takes and which comes back later, the counts are exact.
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {std::string("--url=") + kFirstPage, "--disable-gpu",
       "--disable-features=SpareRendererForSitePerProcess"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WindowTitled(kFirstTitle)) << Log();
  // The active tab's sidebar is made once its page has loaded; a tab the
  // user has already left by then makes it only when shown again.
  ASSERT_TRUE(SidebarsReady(1)) << Log();
  ASSERT_TRUE(XdoTool("search --name '^" + std::string(kFirstTitle) +
                      "$' mousemove --window %1 400 400 click 1"))
      << Log();
  // The count is taken once a tab has been opened through the omnibar, so
  // every page of the window's own (its dropdown included) has its renderer
  // by then, however late a loaded machine started them.
  ASSERT_TRUE(OpenTab(std::string(kFirstPage) + "?second", kFirstTitle))
      << Log();
  ASSERT_TRUE(SidebarsReady(2)) << Log();
  const int renderers = RendererCount(pid_);
  // The window's own pages, the two tabs' pages and the active tab's sidebar.
  EXPECT_GE(renderers, 4);

  ASSERT_TRUE(OpenTab(other_site.Url(), "Other site")) << Log();
  ASSERT_TRUE(SidebarsReady(3)) << Log();
  EXPECT_TRUE(RenderersBecome(renderers + 2));
  // The same server under another host name is a third site.
  std::string third_site = other_site.Url();
  third_site.replace(third_site.find("127.0.0.1"), 9, "localhost");
  ASSERT_TRUE(OpenTab(third_site, "Other site")) << Log();
  ASSERT_TRUE(SidebarsReady(4)) << Log();
  EXPECT_TRUE(RenderersBecome(renderers + 4));

  kill(pid_, SIGTERM);
  int exit_status = -1;
  ASSERT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_status))
      << Log();
  pid_ = -1;
}

std::vector<uint32_t> TabsEndToEndTest::DesktopIcon(const std::string& window) {
  const std::string text =
      RunOnDisplay("xprop -id " + window + " -notype 32c _NET_WM_ICON");
  std::vector<uint32_t> values;
  const size_t equals = text.find('=');
  if (equals == std::string::npos) {
    return values;
  }
  std::istringstream numbers(text.substr(equals + 1));
  std::string number;
  while (std::getline(numbers, number, ',')) {
    values.push_back(static_cast<uint32_t>(std::stoul(number)));
  }
  if (values.size() < 2 || values.size() < 2 + values[0] * values[1]) {
    return {};
  }
  values.resize(2 + values[0] * values[1]);
  return values;
}

// A tab without an icon of its site shows the browser's own icon in the
// window's title bar, drawn (a round shape: opaque middle, clear corners)
// and the same for every such page; a tab with one shows the site's.
TEST_F(TabsEndToEndTest, ATabWithoutASiteIconShowsTheBrowsersOwn) {
  const std::filesystem::path png = home_ / "red.png";
  ASSERT_FALSE(RunOnDisplay("convert -size 16x16 xc:'#d02020' png:'" +
                            png.string() + "' && echo ok")
                   .empty());
  test_support::ThreadHttpServer server;
  server.Put("/red.png", test_support::ReadFile(png), "image/png");
  server.Put("/shop",
             "<html><head><title>Shop</title><link rel=icon href=/red.png>"
             "</head><body>shop</body></html>");
  server.Put("/plain", "<html><head><title>Plain</title></head>plain</html>");
  server.Put("/other", "<html><head><title>Other</title></head>other</html>");
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + server.Url("/shop"), "--disable-gpu"}, home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  constexpr uint32_t kRed = 0xffd02020;
  // The icon of the window titled |title| once |shows| holds for it.
  std::vector<uint32_t> icon;
  auto icon_of = [&](const std::string& title, auto shows) {
    return WaitFor([&] {
      const std::string window = FindWindow(title);
      icon = window.empty() ? std::vector<uint32_t>() : DesktopIcon(window);
      return !icon.empty() && shows();
    });
  };
  auto pixel = [&](uint32_t x, uint32_t y) {
    return icon[2 + y * icon[0] + x];
  };
  auto middle = [&] { return pixel(icon[0] / 2, icon[1] / 2); };
  ASSERT_TRUE(icon_of("Shop", [&] { return middle() == kRed; }))
      << "the site's icon did not show\n"
      << Log();

  ASSERT_TRUE(
      XdoTool("search --name '^Shop$' mousemove --window %1 400 400 "
              "click 1"));
  ASSERT_TRUE(OpenTab(server.Url("/plain"), "Plain")) << Log();
  ASSERT_TRUE(icon_of("Plain", [&] { return middle() != kRed; }))
      << "the site's icon stayed\n"
      << Log();
  const std::vector<uint32_t> own = icon;
  EXPECT_EQ(0xffu, middle() >> 24) << "no icon drawn";
  EXPECT_EQ(0u, pixel(0, 0) >> 24) << "not round";
  EXPECT_NE(middle(), pixel(0, icon[1] / 2)) << "no edge drawn";

  ASSERT_TRUE(XdoTool("key ctrl+1"));
  EXPECT_TRUE(icon_of("Shop", [&] { return middle() == kRed; }));
  ASSERT_TRUE(OpenTab(server.Url("/other"), "Other")) << Log();
  EXPECT_TRUE(icon_of("Other", [&] { return icon == own; }))
      << "another page without an icon shows another";
}

}  // namespace
