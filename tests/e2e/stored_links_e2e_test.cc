// A stored "javascript:" bookmark as a person meets it in the real browser:
// the bookmarks page shows its row, the person clicks the row's title, and
// nothing runs (as a link, the script would run with the page's full bridge
// rights and, here, create a profile). A web bookmark's row, clicked next,
// opens its page.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

// The text colour of the rows' "Delete" buttons.
constexpr char kDeleteColour[] = "#A8322D";
// What a click on the bookmark would run: a profile made through the bridge
// and a new title, the page staying as it is.
constexpr char kScript[] =
    "javascript:window.cefQuery({request:JSON.stringify({action:"
    "'createProfile',name:'Ran'})});document.title='Ran';void 0";

struct Point {
  int x = -1;
  int y = -1;
};

class StoredLinksTest : public test_support::DesktopTest {
 protected:
  StoredLinksTest() : DesktopTest("stored-links", std::chrono::seconds(40)) {}

  std::filesystem::path DataFolder() const {
    return home_ / "Library/Application Support/Pennyloom";
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  // Stores the bookmarks as another program would, once the browser has
  // made its database: the newest is listed first.
  bool StoreBookmarks(
      const std::vector<std::pair<std::string, std::string>>& url_and_title) {
    const std::string path = (DataFolder() / "Default/History.db").string();
    return WaitFor([&] {
      sqlite3* db = nullptr;
      bool stored = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE,
                                    nullptr) == SQLITE_OK;
      sqlite3_busy_timeout(db, 2000);
      int64_t time = 1000;
      for (const auto& [url, title] : url_and_title) {
        sqlite3_stmt* insert = nullptr;
        stored =
            stored && sqlite3_prepare_v2(db,
                                         "INSERT INTO bookmarks (url, title, "
                                         "created_time) VALUES (?, ?, ?)",
                                         -1, &insert, nullptr) == SQLITE_OK;
        if (stored) {
          sqlite3_bind_text(insert, 1, url.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int64(insert, 3, time++);
          stored = sqlite3_step(insert) == SQLITE_DONE;
        }
        sqlite3_finalize(insert);
      }
      sqlite3_close(db);
      return stored;
    });
  }

  // Where each row's "Delete" shows, top row first: the left end and the
  // middle of its text, from the window's pixels of that colour. Only those
  // pixels are written out ("x,y,colour" each): listing every pixel of the
  // window took longer than a tool may on a busy machine.
  std::vector<Point> DeleteButtons(const std::string& window) {
    std::vector<Point> pixels;
    std::istringstream words(
        RunOnDisplay("sh -c 'import -window " + window +
                     " png:- | convert - -fill black +opaque \"" +
                     kDeleteColour + "\" -transparent black sparse-color:-'"));
    std::string word;
    while (words >> word) {
      const size_t comma = word.find(',');
      if (comma != std::string::npos) {
        pixels.push_back({std::stoi(word.substr(0, comma)),
                          std::stoi(word.substr(comma + 1))});
      }
    }
    std::sort(pixels.begin(), pixels.end(),
              [](const Point& a, const Point& b) { return a.y < b.y; });
    // A text is less than 20 pixels tall; the rows lie further apart.
    std::vector<Point> buttons;
    int top = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i == 0 || pixels[i].y - pixels[i - 1].y >= 20) {
        buttons.push_back(pixels[i]);
        top = pixels[i].y;
      }
      buttons.back().x = std::min(buttons.back().x, pixels[i].x);
      buttons.back().y = (top + pixels[i].y) / 2;
    }
    return buttons;
  }

  // Clicks the title of the row whose "Delete" is at |button|: well left of
  // the row's buttons, on the title's line (above the address under it).
  bool ClickTitle(const std::string& window, const Point& button) {
    return XdoTool("windowactivate --sync " + window + " mousemove --window " +
                   window + " " + std::to_string(button.x - 200) + " " +
                   std::to_string(button.y - 9) + " click 1");
  }
};

TEST_F(StoredLinksTest, AScriptBookmarkClickedRunsNothing) {
  ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/landed", "<!DOCTYPE html><title>Landed</title>Landed");
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=pennyloom://app/bookmarks", "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const std::string window = FindWindow("Bookmarks");
  ASSERT_FALSE(window.empty()) << Log();

  // Long titles: the click lands on the title's text.
  ASSERT_TRUE(StoreBookmarks(
      {{server.Url("/landed"),
        "Landed: the shop's page, with a title as long as a row is wide, "
        "reaching under the buttons of its row"},
       {kScript,
        "Spring sale: click here for the whole catalogue of this season, "
        "every lamp, kettle and teapot in the shop"}}));
  // The page lists them once loaded again. Each reload is given the time a
  // busy machine takes to show the page: reloading again before then starts
  // the page over and never lets it show. F5 is pressed again only when the
  // first press went nowhere.
  std::vector<Point> rows;
  bool listed = false;
  for (int press = 0; press < 3 && !listed; ++press) {
    ASSERT_TRUE(XdoTool("windowactivate --sync " + window + " key F5"));
    listed = WaitFor([&] {
      rows = DeleteButtons(window);
      return rows.size() == 2;
    });
  }
  ASSERT_TRUE(listed) << Log();

  ASSERT_TRUE(ClickTitle(window, rows[0]));
  // The next click opens the web bookmark's page: the first one's was taken
  // by then.
  ASSERT_TRUE(ClickTitle(window, rows[1]));
  ASSERT_TRUE(WindowTitled("Landed")) << Log();

  const std::string profiles =
      test_support::ReadFile(DataFolder() / "profiles.json");
  EXPECT_EQ(std::string::npos, profiles.find("Ran")) << profiles;
  EXPECT_FALSE(std::filesystem::exists(DataFolder() / "Ran"));
}

}  // namespace
