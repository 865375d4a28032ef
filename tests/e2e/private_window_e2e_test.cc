// A private window of the real browser, used as a person would: addresses
// typed into its omnibar, pages visited, a tab closed, a product page
// looked at. None of it may reach a file of the data folder, and the
// window must look unlike a normal one.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

namespace fs = std::filesystem;

constexpr char kShopPage[] = R"html(<!DOCTYPE html>
<html><head><title>Shop</title></head><body>shop</body></html>)html";
// All link: a click anywhere opens the other page in a new tab.
constexpr char kSecretPage[] = R"html(<!DOCTYPE html>
<html><head><title>Secret Page</title></head><body style="margin:0">
<a href="/other" target="_blank" style="display:block;height:100vh">other</a>
</body></html>)html";
constexpr char kOtherPage[] = R"html(<!DOCTYPE html>
<html><head><title>Other Page</title></head><body>other</body></html>)html";
// What the person types into a private window; neither may reach a log.
constexpr char kHiddenPath[] = "/hidden-address-k7q";
constexpr char kHiddenSearch[] = "quartz zebra kettle";
constexpr char kProductPage[] = "https://tests/product/kettle";
constexpr char kProductTitle[] = "Brightwater Electric Kettle 1.7 L";

// Every file under |folder| with its contents.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_regular_file(error))
      files[it->path().string()] = test_support::ReadFile(it->path());
  }
  return files;
}

// The lines of |after| that |before| does not have.
std::string NewLines(const std::string& before, const std::string& after) {
  std::istringstream lines(after);
  std::string line;
  std::string added;
  while (std::getline(lines, line)) {
    if (before.find(line) == std::string::npos)
      added += "  + " + line + "\n";
  }
  return added;
}

// What changed between two listings, one line per file.
std::string Changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  std::ostringstream changes;
  for (const auto& [path, contents] : after) {
    auto old = before.find(path);
    if (old == before.end())
      changes << "added " << path << "\n";
    else if (old->second != contents)
      changes << "changed " << path << "\n" << NewLines(old->second, contents);
  }
  for (const auto& [path, contents] : before) {
    if (!after.count(path))
      changes << "removed " << path << "\n";
  }
  return changes.str();
}

class PrivateWindowTest : public test_support::DesktopTest {
 protected:
  PrivateWindowTest() : DesktopTest("private", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    server_.Put("/", kShopPage);
    server_.Put("/secret", kSecretPage);
    server_.Put("/other", kOtherPage);
    server_.Put(kHiddenPath, kSecretPage);
  }

  // The data folder: the application's files and the engine's own. A
  // database counts by what it holds: merely reading it in write-ahead
  // mode touches its shared-memory index, and its log is folded into it
  // whenever SQLite likes.
  std::map<std::string, std::string> DataFiles() {
    std::map<std::string, std::string> files;
    for (const char* folder : {"Library", ".local", ".config", ".cache"}) {
      files.merge(FilesUnder(home_ / folder));
    }
    for (auto it = files.begin(); it != files.end();) {
      const std::string& path = it->first;
      if (path.ends_with(".db-wal") || path.ends_with(".db-shm")) {
        it = files.erase(it);
        continue;
      }
      if (path.ends_with(".db"))
        it->second = RunOnDisplay("sqlite3 -readonly '" + path + "' .dump");
      ++it;
    }
    return files;
  }

  // The data files once nothing has changed for a while: the normal
  // window's own page is still being recorded when its title shows.
  std::map<std::string, std::string> SettledDataFiles() {
    std::map<std::string, std::string> files = DataFiles();
    for (int look = 0; look < 60; ++look) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      std::map<std::string, std::string> again = DataFiles();
      if (again == files)
        return files;
      files = std::move(again);
    }
    return files;
  }

  // Waits until the visit of |url| in |database| carries the web
  // application's judgement of the page (its miner id, empty for a page
  // that is no product page).
  bool VisitJudged(const std::string& database, const std::string& url) {
    const std::string query = "sqlite3 -readonly '" + database +
                              "' \"SELECT count(*) FROM visits WHERE url = '" +
                              url + "' AND miner_id IS NOT NULL\"";
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      if (RunOnDisplay(query).starts_with("1"))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
  }

  // A visible window titled |title| that is not |known|; empty when none
  // comes.
  std::string OtherWindowNamed(const std::string& title,
                               const std::string& known) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::istringstream ids(RunOnDisplay(
          "xdotool search --onlyvisible --name '^" + title + "$'"));
      std::string id;
      while (std::getline(ids, id)) {
        if (!id.empty() && id != known)
          return id;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::string();
  }

  bool WaitUntilGone(const std::string& title) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (RunOnDisplay("xdotool search --onlyvisible --name '^" + title + "$'")
              .empty()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Whether a visible window titled |title| shows up within |timeout|.
  bool WindowShowsUp(const std::string& title, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!RunOnDisplay("xdotool search --onlyvisible --name '^" + title + "$'")
               .empty()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // Types |text| into the omnibar of |window|, presses Enter and waits for
  // the page titled |title|. A page still loading can take the focus from
  // the omnibar while the keys arrive: then the person types again.
  bool VisitByTyping(const std::string& window,
                     const std::string& text,
                     const std::string& title) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (XdoTool("windowactivate --sync " + window + " key ctrl+l") &&
          XdoTool("windowactivate --sync " + window + " type --delay 20 '" +
                  text + "'") &&
          XdoTool("windowactivate --sync " + window + " key Return") &&
          WindowShowsUp(title, std::chrono::seconds(20))) {
        return true;
      }
    }
    return false;
  }

  // The colour of the pixel |x| pixels from the right edge and |y| from the
  // top of |window|, as "#RRGGBB"; empty when it can't be read.
  std::string PixelFromTopRight(const std::string& window, int x, int y) {
    const std::string text =
        RunOnDisplay("sh -c 'import -window " + window +
                     " png:- | convert - -gravity NorthEast -crop 1x1+" +
                     std::to_string(x) + "+" + std::to_string(y) + " txt:-'");
    // The first line is a comment; the pixel's line holds "#RRGGBB".
    const size_t hash = text.find(" #", text.find('\n'));
    return hash == std::string::npos ? std::string() : text.substr(hash + 1, 7);
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  test_support::ThreadHttpServer server_;
};

TEST_F(PrivateWindowTest, PrivateSessionWritesNothingAndLooksDifferent) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + server_.Url("/"), "--disable-gpu"}, home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const std::string normal = FindWindow("Shop");
  ASSERT_FALSE(normal.empty()) << Log();
  // The normal window's visit is in the history, as the database reads,
  // once the sidebar's application has said whether it is a product page:
  // on a busy machine that comes well after the page.
  const std::string history_db =
      (home_ / "Library/Application Support/Pennyloom/Default/History.db")
          .string();
  ASSERT_TRUE(VisitJudged(history_db, server_.Url("/"))) << Log();
  const std::map<std::string, std::string> before = SettledDataFiles();
  ASSERT_TRUE(before.count(history_db)) << Log();
  ASSERT_NE(std::string::npos, before.at(history_db).find(server_.Url("/")))
      << before.at(history_db);

  // The new window opens on the address the browser was started with.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + normal + " key ctrl+shift+n"));
  const std::string private_window = OtherWindowNamed("Shop", normal);
  ASSERT_FALSE(private_window.empty()) << Log();

  // An address typed, a page visited.
  ASSERT_TRUE(
      VisitByTyping(private_window, server_.Url("/secret"), "Secret Page"))
      << Log();
  // A second tab from a link, closed again.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + private_window +
                      " mousemove --window " + private_window +
                      " 300 300 click 1"));
  ASSERT_FALSE(FindWindow("Other Page").empty()) << Log();
  ASSERT_TRUE(
      XdoTool("windowactivate --sync " + private_window + " key ctrl+w"));
  ASSERT_FALSE(FindWindow("Secret Page").empty()) << Log();
  // A product page, which the sidebar's application learns about.
  ASSERT_TRUE(VisitByTyping(private_window, kProductPage, kProductTitle))
      << Log();

  // The private window's tab strip is not the normal window's colour.
  const std::string private_strip = PixelFromTopRight(private_window, 3, 3);
  const std::string normal_strip = PixelFromTopRight(normal, 3, 3);
  ASSERT_FALSE(private_strip.empty());
  EXPECT_NE(normal_strip, private_strip);

  ASSERT_TRUE(
      XdoTool("windowactivate --sync " + private_window + " key ctrl+shift+w"));
  EXPECT_TRUE(WaitUntilGone(kProductTitle)) << Log();
  ASSERT_FALSE(FindWindow("Shop").empty()) << Log();
  EXPECT_EQ("", Changes(before, SettledDataFiles())) << Log();
}

// The addresses and searches typed into a private window appear in no log:
// neither in what the browser prints nor in the console file.
TEST_F(PrivateWindowTest, PrivateAddressesAndSearchesStayOutOfTheLogs) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + server_.Url("/"), "--disable-gpu"}, home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const std::string normal = FindWindow("Shop");
  ASSERT_FALSE(normal.empty()) << Log();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + normal + " key ctrl+shift+n"));
  const std::string private_window = OtherWindowNamed("Shop", normal);
  ASSERT_FALSE(private_window.empty()) << Log();

  ASSERT_TRUE(
      VisitByTyping(private_window, server_.Url(kHiddenPath), "Secret Page"))
      << Log();
  // A search: the page changes from the one typed before.
  ASSERT_TRUE(
      XdoTool("windowactivate --sync " + private_window + " key ctrl+l"));
  ASSERT_TRUE(XdoTool("windowactivate --sync " + private_window +
                      " type --delay 20 '" + kHiddenSearch + "'"));
  ASSERT_TRUE(
      XdoTool("windowactivate --sync " + private_window + " key Return"));
  EXPECT_TRUE(WaitUntilGone("Secret Page")) << Log();

  // Quit as the desktop asks, so that everything the process had to say
  // has been said.
  kill(pid_, SIGTERM);
  int exit_code = -1;
  ASSERT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_code))
      << Log();
  pid_ = -1;

  std::string logs = Log();
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(home_, error);
       !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->path().filename().string().starts_with("console.log"))
      logs += test_support::ReadFile(it->path());
  }
  const std::string search_word = std::string(kHiddenSearch).substr(0, 6);
  for (const std::string& secret :
       {std::string(kHiddenPath + 1), search_word}) {
    EXPECT_EQ(std::string::npos, logs.find(secret))
        << secret << " is in the logs:\n"
        << logs;
  }
}

}  // namespace
