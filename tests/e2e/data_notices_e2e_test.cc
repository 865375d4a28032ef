// The real browser with damaged data files in its HOME: it starts as usual,
// sets them aside, tells the user, and still quits on Ctrl+Q. And what the
// user saved while another program held History.db is not lost at quit.

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
#include "support/file_util.h"
#include "support/kept_writes_text.h"
#include "support/thread_http_server.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPage[] =
    "<!DOCTYPE html><html><head><title>Notice Page</title></head>"
    "<body>a page</body></html>";

class DataNoticesTest : public test_support::DesktopTest {
 protected:
  DataNoticesTest() : DesktopTest("notices", std::chrono::seconds(30)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    test_support::WriteFile(home_ / "page.html", kPage);
  }

  fs::path DefaultFolder() const {
    return home_ / "Library" / "Application Support" / "Pennyloom" / "Default";
  }

  fs::path HistoryDb() const { return DefaultFolder() / "History.db"; }

  void Start(const std::string& url = std::string()) {
    pid_ = test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=" +
             (url.empty() ? "file://" + (home_ / "page.html").string() : url),
         "--disable-gpu"},
        home_ / "browser.log");
    ASSERT_GT(pid_, 0);
  }

  enum class QuitBy { kCtrlQ, kSigterm };

  // Quits the browser as a user (Ctrl+Q in the window titled |title|) or a
  // logout (SIGTERM) does; it must end, and cleanly.
  void Quit(QuitBy how, const std::string& title) {
    int exit_code = -1;
    bool exited = false;
    if (how == QuitBy::kSigterm) {
      ASSERT_EQ(0, kill(pid_, SIGTERM));
      exited =
          test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_code);
    }
    // A key can be lost while the window takes the focus: pressed again.
    for (int attempt = 0; how == QuitBy::kCtrlQ && attempt < 3 && !exited;
         ++attempt) {
      KeyboardAfter(
          "search --onlyvisible --name '^" + title + "$' windowactivate --sync",
          "key ctrl+q");
      exited =
          test_support::WaitForExit(pid_, std::chrono::seconds(20), &exit_code);
    }
    ASSERT_TRUE(exited) << Log();
    pid_ = -1;
    EXPECT_EQ(0, exit_code) << Log();
  }

  // The browser's peak memory, from its status.
  long PeakKilobytes() {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) {
        return std::stol(line.substr(6));
      }
    }
    return -1;
  }

  void StartWithAVisit(test_support::ThreadHttpServer* server,
                       std::string* window);

  // A bookmark added in the bookmarks page, by clicking its address field
  // and typing, while another program holds History.db's write lock; then
  // the browser quits |how|. After the lock is gone, the next start has it.
  void AddBookmarkUnderLockAndQuit(QuitBy how);

  // Waits until the log holds |text|; an outside process gives no event to
  // wait on, so the file is looked at again at short intervals.
  bool WaitForLog(const std::string& text, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }
};

// A valid settings file of 100 MB is no settings file: set aside at once,
// the user told, and the browser stays responsive and quits on Ctrl+Q.
TEST_F(DataNoticesTest, HugeSettingsFileIsSetAsideAndCtrlQQuits) {
  fs::create_directories(DefaultFolder());
  const fs::path settings = DefaultFolder() / "settings.json";
  {
    FILE* file = fopen(settings.c_str(), "w");
    ASSERT_TRUE(file);
    fputs("{\"filler\":\"", file);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) {
      fwrite(block.data(), 1, block.size(), file);
    }
    fputs("\"}", file);
    fclose(file);
  }
  const auto huge_size = fs::file_size(settings);

  Start();
  ASSERT_FALSE(FindWindow("Notice Page").empty()) << Log();
  ASSERT_TRUE(WaitForLog("Telling the user: Your web application's settings",
                         std::chrono::seconds(60)))
      << Log();
  EXPECT_NE(std::string::npos, Log().find(settings.string() + ".bad"));
  EXPECT_EQ(huge_size, fs::file_size(settings.string() + ".bad"));

  int exit_code = -1;
  bool exited = false;
  // A key can be lost while the window takes the focus: pressed again.
  for (int attempt = 0; attempt < 3 && !exited; ++attempt) {
    KeyboardAfter(
        "search --onlyvisible --name '^Notice Page$' windowactivate --sync",
        "key ctrl+q");
    exited =
        test_support::WaitForExit(pid_, std::chrono::seconds(20), &exit_code);
  }
  ASSERT_TRUE(exited) << Log();
  pid_ = -1;
  EXPECT_EQ(0, exit_code) << Log();
}

// A second program's connection to History.db.
class OtherConnection {
 public:
  explicit OtherConnection(const fs::path& path) {
    EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db_));
    sqlite3_busy_timeout(db_, 30000);
  }
  ~OtherConnection() { sqlite3_close(db_); }

  void Run(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db_, sql, nullptr, nullptr, &error))
        << (error ? error : "");
    sqlite3_free(error);
  }

  std::vector<std::string> Column(const char* sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr))
        << sqlite3_errmsg(db_);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      values.push_back(
          reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return values;
  }

 private:
  sqlite3* db_ = nullptr;
};

constexpr char kBookmarkedAddress[] = "https://shop.example/lamp";

void DataNoticesTest::AddBookmarkUnderLockAndQuit(QuitBy how) {
  Start("pennyloom://app/bookmarks");
  const std::string window = FindWindow("Bookmarks");
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(fs::exists(HistoryDb()));
  {
    OtherConnection holder(HistoryDb());
    holder.Run("BEGIN IMMEDIATE;");

    // The page's address field, below its search field (its place in the
    // window's page, which is laid out the same on every start).
    ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                        " mousemove --window " + window +
                        " 159 308 click 1 sleep 0.3 type --delay 20 '" +
                        kBookmarkedAddress + "'"));
    ASSERT_TRUE(XdoTool("windowactivate --sync " + window + " key Return"));
    ASSERT_TRUE(WaitForLog("PENNYLOOM-BOOKMARKS: Added a bookmark",
                           std::chrono::seconds(60)))
        << Log();
    EXPECT_TRUE(holder.Column("SELECT url FROM bookmarks;").empty());

    ASSERT_NO_FATAL_FAILURE(Quit(how, "Bookmarks"));
    EXPECT_TRUE(fs::is_regular_file(HistoryDb().string() + "-kept")) << Log();
    holder.Run("COMMIT;");
  }

  // The next start, the other program gone.
  Start("pennyloom://app/bookmarks");
  ASSERT_FALSE(FindWindow("Bookmarks").empty()) << Log();
  ASSERT_TRUE(WaitForLog("kept at the last quit are made now",
                         std::chrono::seconds(60)))
      << Log();
  {
    OtherConnection reader(HistoryDb());
    EXPECT_EQ(std::vector<std::string>{kBookmarkedAddress},
              reader.Column("SELECT url FROM bookmarks;"));
  }
  // The kept file goes once what was made from it is on the disk, just
  // after the writes are made.
  EXPECT_TRUE(
      WaitFor([&] { return !fs::exists(HistoryDb().string() + "-kept"); }));

  // A clean quit closes the database: no log is left beside it.
  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "Bookmarks"));
  EXPECT_FALSE(fs::exists(HistoryDb().string() + "-wal"));
  EXPECT_FALSE(fs::exists(HistoryDb().string() + "-shm"));
  OtherConnection reader(HistoryDb());
  EXPECT_EQ(std::vector<std::string>{kBookmarkedAddress},
            reader.Column("SELECT url FROM bookmarks;"));
}

TEST_F(DataNoticesTest, BookmarkAddedUnderALockSurvivesCtrlQ) {
  AddBookmarkUnderLockAndQuit(QuitBy::kCtrlQ);
}

TEST_F(DataNoticesTest, BookmarkAddedUnderALockSurvivesALogout) {
  AddBookmarkUnderLockAndQuit(QuitBy::kSigterm);
}

// A page that asks before it goes once the user has typed into it, and
// then writes what was typed into its address (a visit's new address).
constexpr char kAskingPage[] =
    "<!DOCTYPE html><html><head><title>Asking</title></head>"
    "<body style='margin:0'><input style='width:100%;height:300px' "
    "oninput=\"document.title = 'Asking ' + this.value; "
    "history.replaceState(null, '', '/asking?typed=' + this.value)\">"
    "<script>addEventListener('beforeunload', e => {"
    "  e.preventDefault(); e.returnValue = 'Unsaved'; });</script>"
    "</body></html>";

// A logout (SIGTERM) while a page would ask before it goes, and while a
// write waits for another program's lock: the browser asks nothing and
// ends, keeping the write, which the next start makes.
TEST_F(DataNoticesTest, ALogoutAsksNoPageAndKeepsWhatWaits) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/asking", kAskingPage);
  Start(server.Url("/asking"));
  const std::string window = FindWindow("Asking");
  ASSERT_FALSE(window.empty()) << Log();
  const std::string visit = server.Url("/asking");
  ASSERT_TRUE(WaitFor([&] {
    return OtherConnection(HistoryDb()).Column("SELECT url FROM visits;") ==
           std::vector<std::string>{visit};
  })) << Log();
  {
    OtherConnection holder(HistoryDb());
    holder.Run("BEGIN IMMEDIATE;");
    // The user types into the page (below the window's controls): it may
    // ask now, and its visit's new address waits for the lock. Typed again
    // when the window's controls still took the keys as it showed.
    bool typed = false;
    for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
      ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                          " mousemove --window " + window +
                          " 300 250 click 1 type --delay 30 x"));
      typed = WindowTitled("Asking x+", std::chrono::seconds(20));
    }
    ASSERT_TRUE(typed) << Log();
    ASSERT_TRUE(
        WaitForLog("History.db is locked by another", std::chrono::seconds(60)))
        << Log();

    // It ends while the lock is still held: a browser that asked the page,
    // or waited until the lock was released, would not. (A busy machine
    // can take many seconds to close its windows; a logout waits longer.)
    ASSERT_EQ(0, kill(pid_, SIGTERM));
    int exit_code = -1;
    ASSERT_TRUE(
        test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_code))
        << "still running 60 s after SIGTERM" << Log();
    pid_ = -1;
    EXPECT_EQ(0, exit_code) << Log();
    EXPECT_TRUE(fs::is_regular_file(HistoryDb().string() + "-kept")) << Log();
    holder.Run("COMMIT;");
  }

  // The next start, the other program gone, makes the kept write.
  Start(server.Url("/asking"));
  ASSERT_FALSE(FindWindow("Asking").empty()) << Log();
  ASSERT_TRUE(WaitForLog("kept at the last quit are made now",
                         std::chrono::seconds(60)))
      << Log();
  const std::vector<std::string> visits =
      OtherConnection(HistoryDb()).Column("SELECT url FROM visits;");
  const std::string typed_visit = server.Url("/asking?typed=x");
  EXPECT_NE(visits.end(), std::find_if(visits.begin(), visits.end(),
                                       [&](const std::string& url) {
                                         return url.starts_with(typed_visit);
                                       }))
      << testing::PrintToString(visits);
  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kSigterm, "Asking"));
}

// Writes noise over the pages of History.db's visits table (never page 1,
// the header's), as a failing disk would.
void GarbleVisitsPages(const fs::path& db) {
  std::vector<std::string> pages;
  {
    OtherConnection reader(db);
    pages = reader.Column(
        "SELECT pageno FROM dbstat WHERE name = 'visits' AND pageno > 1;");
  }
  ASSERT_FALSE(pages.empty());
  FILE* file = fopen(db.c_str(), "r+b");
  ASSERT_TRUE(file);
  std::string noise(4096, '\0');
  for (size_t i = 0; i < noise.size(); ++i) {
    noise[i] = static_cast<char>(i * 131 + 7);
  }
  for (const std::string& page : pages) {
    ASSERT_EQ(0, fseek(file, (std::stol(page) - 1) * 4096L, SEEK_SET));
    ASSERT_EQ(noise.size(), fwrite(noise.data(), 1, noise.size(), file));
  }
  fclose(file);
}

// Serves the pages "First" and "Second", starts the browser on the first
// and waits until its visit is in History.db; |*window| is the window.
void DataNoticesTest::StartWithAVisit(test_support::ThreadHttpServer* server,
                                      std::string* window) {
  ASSERT_TRUE(server->listening());
  server->Put("/first", "<!DOCTYPE html><title>First</title><body>first");
  server->Put("/second", "<!DOCTYPE html><title>Second</title><body>second");
  Start(server->Url("/first"));
  *window = FindWindow("First");
  ASSERT_FALSE(window->empty()) << Log();
  ASSERT_TRUE(WaitFor([&] {
    return !OtherConnection(HistoryDb())
                .Column("SELECT url FROM visits;")
                .empty();
  })) << Log();
}

// A visit kept at the last quit, in the kept file's own words.
std::string KeptVisit(int number, const std::string& url) {
  return "write 0123456789abcdef0123456789abcdef " + std::to_string(number) +
         " visit.add\nid int " + std::to_string(1000 + number) + "\nurl text " +
         std::to_string(url.size()) + "\n" + url +
         "\ntitle text 4\nKept\ntime int 1700000000000\n";
}

// History.db's visits garbled between two starts, its header intact, and two
// visits kept at the last quit: the window says so in its notice bar, with
// where the old file is; the kept visits and the new page's are in the new
// History.db, and the kept file is gone once they are.
TEST_F(DataNoticesTest, DamagedHistoryIsToldAndWhatWaitedIsKept) {
  test_support::ThreadHttpServer server;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartWithAVisit(&server, &window));
  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "First"));

  ASSERT_NO_FATAL_FAILURE(GarbleVisitsPages(HistoryDb()));
  const std::string damaged = test_support::ReadFile(HistoryDb());
  test_support::WriteFile(
      HistoryDb().string() + "-kept",
      test_support::KeptWritesText("pennyloom kept history writes 2",
                                   KeptVisit(1, "https://kept.example/1") +
                                       KeptVisit(2, "https://kept.example/2"),
                                   2));

  Start(server.Url("/second"));
  window = FindWindow("Second");
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_TRUE(WaitFor([&] { return NoticeBarPixels(window) > 5000; }))
      << "no notice in the window\n"
      << Log();
  ASSERT_TRUE(
      WaitForLog("Telling the user: Your history and bookmarks "
                 "(History.db) could not be read",
                 std::chrono::seconds(60)))
      << Log();
  EXPECT_NE(std::string::npos, Log().find(HistoryDb().string() + ".bad"));
  ASSERT_TRUE(WaitForLog("kept at the last quit are made now",
                         std::chrono::seconds(60)))
      << Log();

  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "Second"));
  EXPECT_EQ(damaged, test_support::ReadFile(HistoryDb().string() + ".bad"));
  EXPECT_FALSE(fs::exists(HistoryDb().string() + "-kept"));
  std::vector<std::string> visits =
      OtherConnection(HistoryDb()).Column("SELECT url FROM visits;");
  std::sort(visits.begin(), visits.end());
  std::vector<std::string> expected = {"https://kept.example/1",
                                       "https://kept.example/2",
                                       server.Url("/second")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, visits);
}

// History.db garbled while the browser runs, and the visit of a page the
// user opened waits for another program's lock: when the lock goes, the
// browser finds the damage, tells so in the window and keeps the visit in a
// new History.db.
TEST_F(DataNoticesTest, DamageFoundWhileRunningKeepsTheWaitingVisit) {
  test_support::ThreadHttpServer server;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartWithAVisit(&server, &window));
  {
    OtherConnection holder(HistoryDb());
    holder.Run("PRAGMA wal_checkpoint(TRUNCATE);");
    holder.Run("BEGIN IMMEDIATE;");
    // The user opens another page: its visit waits for the lock.
    ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                        " key ctrl+l sleep 0.3 type --delay 20 '" +
                        server.Url("/second") + "'"));
    ASSERT_TRUE(XdoTool("windowactivate --sync " + window + " key Return"));
    ASSERT_TRUE(WindowTitled("Second")) << Log();
    ASSERT_TRUE(
        WaitForLog("History.db is locked by another", std::chrono::seconds(60)))
        << Log();

    ASSERT_NO_FATAL_FAILURE(GarbleVisitsPages(HistoryDb()));
    // The other program's write makes the browser read the file again.
    holder.Run("PRAGMA user_version = 7; COMMIT;");
  }

  ASSERT_TRUE(
      WaitForLog("Telling the user: Your history and bookmarks "
                 "(History.db) could not be read",
                 std::chrono::seconds(60)))
      << Log();
  EXPECT_TRUE(WaitFor([&] { return NoticeBarPixels(window) > 5000; }))
      << "no notice in the window\n"
      << Log();
  EXPECT_TRUE(WaitFor([&] {
    return OtherConnection(HistoryDb()).Column("SELECT url FROM visits;") ==
           std::vector<std::string>{server.Url("/second")};
  })) << Log();
  EXPECT_TRUE(fs::exists(HistoryDb().string() + ".bad"));
  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "Second"));
}

// The browser is killed while its visit is only in History.db's log, and a
// folder takes History.db's place before the next start. The folder goes
// aside with the log beside it, the window says how much was carried over
// and where the old files are, and the killed run's visit is in the new
// History.db, before the new start's own.
TEST_F(DataNoticesTest, WhatTheLogOfAFolderedHistoryDbHoldsIsCarriedOver) {
  test_support::ThreadHttpServer server;
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartWithAVisit(&server, &window));
  ASSERT_EQ(0, kill(pid_, SIGKILL));
  int exit_code = 0;
  ASSERT_TRUE(
      test_support::WaitForExit(pid_, std::chrono::seconds(60), &exit_code));
  pid_ = -1;
  const std::string log = test_support::ReadFile(HistoryDb().string() + "-wal");
  ASSERT_FALSE(log.empty());
  fs::remove(HistoryDb());
  fs::create_directories(HistoryDb() / "inside");

  Start(server.Url("/second"));
  window = FindWindow("Second");
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(
      WaitForLog("Telling the user: Your history and bookmarks "
                 "(History.db) could not be read in full: what still "
                 "read of it was carried over into a new History.db "
                 "(1 visit); what no longer read is lost. The old "
                 "file is kept at " +
                     HistoryDb().string() + ".bad.",
                 std::chrono::seconds(60)))
      << Log();
  EXPECT_TRUE(WaitFor([&] { return NoticeBarPixels(window) > 5000; }))
      << "no notice in the window\n"
      << Log();
  EXPECT_TRUE(WaitFor([&] {
    return OtherConnection(HistoryDb()).Column("SELECT url FROM visits;") ==
           std::vector<std::string>{server.Url("/first"),
                                    server.Url("/second")};
  })) << Log();

  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "Second"));
  EXPECT_TRUE(fs::is_directory(HistoryDb().string() + ".bad"));
  EXPECT_EQ(log, test_support::ReadFile(HistoryDb().string() + ".bad-wal"));
}

// Data files that are no files: settings.json a link to /dev/zero (a device
// that never ends), blocker-settings.json, profiles.json and History.db FIFOs
// nobody writes. The window opens, the browser doesn't grow, each is set
// aside with the notice, history is kept afresh, and Ctrl+Q quits.
TEST_F(DataNoticesTest, DataFilesOfAnyKindNeitherHangNorGrowTheBrowser) {
  fs::create_directories(DefaultFolder());
  fs::create_symlink("/dev/zero", DefaultFolder() / "settings.json");
  ASSERT_EQ(0,
            mkfifo((DefaultFolder() / "blocker-settings.json").c_str(), 0600));
  ASSERT_EQ(0, mkfifo((DefaultFolder().parent_path() / "profiles.json").c_str(),
                      0600));
  ASSERT_EQ(0, mkfifo(HistoryDb().c_str(), 0600));

  Start();
  ASSERT_FALSE(FindWindow("Notice Page").empty()) << Log();
  for (const char* what :
       {"Telling the user: Your content blocker settings",
        "Telling the user: Your profile list",
        "Telling the user: Your web application's settings",
        "Telling the user: Your history and bookmarks (History.db)"}) {
    EXPECT_TRUE(WaitForLog(what, std::chrono::seconds(60))) << what << Log();
  }
  EXPECT_EQ(fs::file_type::fifo,
            fs::symlink_status(HistoryDb().string() + ".bad").type());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(HistoryDb())));
  // The bare browser peaks at a few hundred megabytes; reading /dev/zero
  // took gigabytes.
  EXPECT_LT(PeakKilobytes(), 1536 * 1024);
  for (const char* file : {"settings.json", "blocker-settings.json"}) {
    EXPECT_TRUE(fs::exists(
        fs::symlink_status(DefaultFolder() / (std::string(file) + ".bad"))))
        << file;
  }

  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "Notice Page"));
}

// A profile list naming profiles by what is no plain folder name: the
// application's own folder, its parent, a path. None of them is used (no
// cache goes to the application's folder or beyond it), the list is set
// aside with the notice, and the browser runs on its profiles.
TEST_F(DataNoticesTest, ProfileNamesThatAreNoFolderNamesAreSetAside) {
  const fs::path app_folder = DefaultFolder().parent_path();
  const std::string profiles = R"({"profiles": [
      {"name": ".", "display_name": "Here", "created_time": 1},
      {"name": "Default", "display_name": "Default", "is_default": true,
       "created_time": 2},
      {"name": "..", "display_name": "Up", "created_time": 3},
      {"name": "a/b", "display_name": "Path", "created_time": 4}
    ]})";
  test_support::WriteFile(app_folder / "profiles.json", profiles);

  Start();
  ASSERT_FALSE(FindWindow("Notice Page").empty()) << Log();
  ASSERT_TRUE(WaitForLog("Telling the user: Your profile list",
                         std::chrono::seconds(60)))
      << Log();
  EXPECT_EQ(profiles, test_support::ReadFile(app_folder / "profiles.json.bad"));
  const std::string kept = test_support::ReadFile(app_folder / "profiles.json");
  EXPECT_NE(std::string::npos, kept.find("\"Default\"")) << kept;
  for (const char* name : {"\".\"", "\"..\"", "\"a/b\""}) {
    EXPECT_EQ(std::string::npos, kept.find(name)) << kept;
  }

  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "Notice Page"));
  EXPECT_FALSE(fs::exists(app_folder / "cache"));
  EXPECT_FALSE(fs::exists(app_folder.parent_path() / "cache"));
}

// A kept-writes file an older version left, of SQL statements, checksum and
// all, that empties the bookmarks: the browser sets it aside with the notice
// and never runs it; the bookmarks stay.
TEST_F(DataNoticesTest, KeptStatementsOfAnOlderVersionAreNeverRun) {
  fs::create_directories(DefaultFolder());
  {
    OtherConnection history(HistoryDb());
    history.Run(
        "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "url TEXT NOT NULL UNIQUE, title TEXT, created_time INTEGER NOT NULL, "
        "visit_count INTEGER DEFAULT 0);"
        "INSERT INTO bookmarks (url, title, created_time) "
        "VALUES ('https://shop.example/lamp', 'Lamp', 1);");
  }
  const fs::path kept = HistoryDb().string() + "-kept";
  test_support::WriteFile(kept, test_support::KeptStatementsText());

  Start("pennyloom://app/bookmarks");
  ASSERT_FALSE(FindWindow("Bookmarks").empty()) << Log();
  ASSERT_TRUE(WaitForLog("Telling the user: History and bookmarks that waited",
                         std::chrono::seconds(60)))
      << Log();
  EXPECT_NE(std::string::npos, Log().find(kept.string() + ".bad"));

  ASSERT_NO_FATAL_FAILURE(Quit(QuitBy::kCtrlQ, "Bookmarks"));
  EXPECT_EQ(test_support::KeptStatementsText(),
            test_support::ReadFile(kept.string() + ".bad"));
  EXPECT_FALSE(fs::exists(kept));
  OtherConnection reader(HistoryDb());
  EXPECT_EQ(std::vector<std::string>{"https://shop.example/lamp"},
            reader.Column("SELECT url FROM bookmarks;"));
}

}  // namespace
