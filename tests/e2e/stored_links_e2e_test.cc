// Stored addresses as a person meets them in the real browser: another
// program's bookmark, closed tab or visit of a script, data, local file,
// source-view or blob address never runs or opens, whether the person
// clicks its row, presses Ctrl+Shift+T or goes to the start page's first
// tile; the web page among them opens.

#include <sqlite3.h>

#include <stdlib.h>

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
// The border colour of the start page's search field and tiles.
constexpr char kBorderColour[] = "#E4DCD2";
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

  // Starts the browser on |url| under a window manager, with the web page
  // "Landed" served; the id of its window once titled |title|, empty when
  // it didn't come.
  std::string Launch(const std::string& url, const std::string& title) {
    if (!display_.StartWindowManager() || !server_.listening()) {
      ADD_FAILURE() << "openbox or the server did not start";
      return std::string();
    }
    server_.Put("/landed", "<!DOCTYPE html><title>Landed</title>Landed");
    pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                       home_, {"--url=" + url, "--disable-gpu"},
                                       home_ / "browser.log");
    return pid_ > 0 ? FindWindow(title) : std::string();
  }

  // Stores rows as another program would, once the browser has made its
  // database: |insert| binds each row's address, title and a time, later
  // for each row than the one before.
  bool StoreRows(
      const std::string& insert,
      const std::vector<std::pair<std::string, std::string>>& url_and_title) {
    const std::string path = (DataFolder() / "Default/History.db").string();
    return WaitFor([&] {
      sqlite3* db = nullptr;
      bool stored = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE,
                                    nullptr) == SQLITE_OK;
      sqlite3_busy_timeout(db, 2000);
      int64_t time = 1000;
      for (const auto& [url, title] : url_and_title) {
        sqlite3_stmt* statement = nullptr;
        stored = stored && sqlite3_prepare_v2(db, insert.c_str(), -1,
                                              &statement, nullptr) == SQLITE_OK;
        if (stored) {
          sqlite3_bind_text(statement, 1, url.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(statement, 2, title.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int64(statement, 3, time++);
          stored = sqlite3_step(statement) == SQLITE_DONE;
        }
        sqlite3_finalize(statement);
      }
      sqlite3_close(db);
      return stored;
    });
  }

  // The bookmarks, the newest listed first.
  bool StoreBookmarks(
      const std::vector<std::pair<std::string, std::string>>& url_and_title) {
    return StoreRows(
        "INSERT INTO bookmarks (url, title, created_time) VALUES (?, ?, ?)",
        url_and_title);
  }

  // The addresses of the closed tabs the browser keeps.
  std::vector<std::string> ClosedTabUrls() {
    const std::string path = (DataFolder() / "Default/History.db").string();
    std::vector<std::string> urls;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT url FROM closed_tabs", -1, &select,
                           nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      while (sqlite3_step(select) == SQLITE_ROW) {
        urls.push_back(
            reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
      }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return urls;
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

  // The pixels of the start page's border colour in |window|: its search
  // field's, and its tiles' once they show.
  long BorderPixels(const std::string& window) {
    return atol(RunOnDisplay("sh -c 'import -window " + window +
                             " png:- | convert - -fill black +opaque \"" +
                             kBorderColour + "\" -fill white -opaque \"" +
                             kBorderColour +
                             "\" -format \"%[fx:round(mean*w*h)]\" info:'")
                    .c_str());
  }

  // Clicks the title of the row whose "Delete" is at |button|: well left of
  // the row's buttons, on the title's line (above the address under it).
  bool ClickTitle(const std::string& window, const Point& button) {
    return XdoTool("windowactivate --sync " + window + " mousemove --window " +
                   window + " " + std::to_string(button.x - 200) + " " +
                   std::to_string(button.y - 9) + " click 1");
  }

  test_support::ThreadHttpServer server_;
};

TEST_F(StoredLinksTest, AScriptBookmarkClickedRunsNothing) {
  const std::string window = Launch("pennyloom://app/bookmarks", "Bookmarks");
  ASSERT_FALSE(window.empty()) << Log();

  // Long titles: the click lands on the title's text.
  ASSERT_TRUE(StoreBookmarks(
      {{server_.Url("/landed"),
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

// Ctrl+Shift+T on closed tabs another program stored: no script, data, local
// file, source-view or blob address opens or runs (a counting server sees
// what would have); the key reopens the newest closed tab a tab may open, a
// web page, and the rows passed over go.
TEST_F(StoredLinksTest, ReopeningStoredClosedTabsOpensOnlyWhatATabMay) {
  server_.Put("/first", "<!DOCTYPE html><title>First</title>First");
  const std::string window = Launch(server_.Url("/first"), "First");
  ASSERT_FALSE(window.empty()) << Log();

  // Oldest first: the web page, then what must never open.
  const std::string ran = server_.Url("/ran");
  ASSERT_TRUE(StoreRows(
      "INSERT INTO closed_tabs (url, title, closed_time) VALUES (?, ?, ?)",
      {{server_.Url("/landed"), "Landed"},
       {"javascript:location='" + ran + "?1'", "Script"},
       {"JavaScript:location='" + ran + "?2'", "Script"},
       {" javascript:location='" + ran + "?3'", "Script"},
       {"java\tscript:location='" + ran + "?4'", "Script"},
       {"\njavascript:location='" + ran + "?5'", "Script"},
       {"data:text/html,<img src=" + ran + "?data>", "Data"},
       {"file:///etc/passwd", "passwd"},
       {"view-source:" + ran + "?source", "Source"},
       {"blob:" + server_.Url("/0b8e4a1c-5a6d-4a3e-9d0f-1c2b3a4d5e6f"),
        "Blob"}}));

  ASSERT_TRUE(XdoTool("windowactivate --sync " + window + " key ctrl+shift+t"));
  ASSERT_TRUE(WindowTitled("Landed")) << Log();
  for (const std::string& path : server_.requested()) {
    EXPECT_FALSE(path.starts_with("/ran")) << path;
  }
  EXPECT_EQ(std::vector<std::string>(), ClosedTabUrls());
}

// The start page's tiles of recent visits offer only web pages: a stored
// script visit, the newest, gets no tile, so the first tile the user reaches
// with the keyboard opens the web page and nothing runs.
TEST_F(StoredLinksTest, TheStartPagesFirstTileOpensOnlyAWebPage) {
  const std::string window = Launch("pennyloom://app/startpage", "Pennyloom");
  ASSERT_FALSE(window.empty()) << Log();
  // The page without tiles, drawn whole.
  long bare = -1;
  ASSERT_TRUE(WaitFor([&] {
    const long before = bare;
    bare = BorderPixels(window);
    return bare > 0 && bare == before;
  }));

  ASSERT_TRUE(StoreRows(
      "INSERT INTO visits (url, title, visit_time) VALUES (?, ?, ?)",
      {{server_.Url("/landed"), "Landed"},
       {"javascript:location='" + server_.Url("/ran") + "'", "Spring sale"}}));
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window + " key F5"));
  // A tile has a border of its own.
  ASSERT_TRUE(WaitFor([&] { return BorderPixels(window) > bare + 200; }))
      << Log();

  // A click in the page's margin, then Tab to the search field and Tab to
  // the first tile, and Return.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window +
                      " 20 400 click 1 key Tab Tab Return"));
  ASSERT_TRUE(WindowTitled("Landed")) << Log();
  EXPECT_EQ(0, server_.Count("GET", "/ran"));
}

}  // namespace
