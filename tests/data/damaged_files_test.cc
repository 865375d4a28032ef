// Data files found damaged at start: each is set aside as "<name>.bad", the
// user is told once what was set aside and where the copy is, and a whole
// JSON value followed by junk is still used.

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/damaged_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// What stands where a data file should be and is no regular file.
struct OtherKindOfFile {
  const char* what;
  void (*make)(const fs::path& path);
  fs::file_type kind;
};
const OtherKindOfFile kOtherKindsOfFile[] = {
    {"a FIFO", [](const fs::path& path) { mkfifo(path.c_str(), 0600); },
     fs::file_type::fifo},
    {"a folder",
     [](const fs::path& path) { fs::create_directories(path / "inside"); },
     fs::file_type::directory},
};

class DamagedFilesTest : public TempHomeTest {
 protected:
  fs::path DefaultDir() const { return AppSupportDir() / "Default"; }

  // The database closed, nothing told yet, and an empty Default folder.
  void StartWithAnEmptyProfile() {
    PennyloomStorageManager::GetInstance()->Close();
    data_notices::ResetForTesting();
    fs::remove_all(AppSupportDir());
    ASSERT_TRUE(fs::create_directories(DefaultDir()));
  }

  // The one notice told so far; it names the file and its copy.
  void ExpectOneNoticeAbout(const fs::path& file, bool kept) {
    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0], HasSubstr(file.filename().string()));
    EXPECT_THAT(notices[0], HasSubstr(file.string() + ".bad"));
    EXPECT_THAT(notices[0], HasSubstr("Nothing else was changed."));
    EXPECT_THAT(notices[0], HasSubstr(kept ? "its readable part is kept"
                                           : "it starts afresh"));
  }

  // Writes |sql| into a new database at |path|.
  static void WriteDatabase(const fs::path& path, const std::string& sql) {
    fs::create_directories(path.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Every kind of write the browser makes goes through.
  static void ExpectHistoryKept() {
    auto* history = PennyloomHistoryManager::GetInstance();
    EXPECT_TRUE(history->AddVisit("https://new.example/", "New"));
    EXPECT_TRUE(history->AddClosedTab("https://closed.example/", "Closed"));
    EXPECT_TRUE(history->AddOmnibarInput("shoes", "search", ""));
    EXPECT_TRUE(PennyloomBookmarksManager::GetInstance()->AddBookmark(
        "https://new.example/", "New"));
    EXPECT_EQ(history->GetRecentVisits(10).size(), 1u);
    EXPECT_EQ(history->GetRecentOmnibarInputs("", 10).size(), 1u);
    EXPECT_EQ(
        PennyloomBookmarksManager::GetInstance()->GetRecentBookmarks(10).size(),
        1u);
  }
};

TEST_F(DamagedFilesTest, LeadingJsonValueIsFoundOnlyBeforeJunk) {
  EXPECT_EQ(damaged_file::LeadingJsonValue(R"({"a": [1, "}"]}junk)"),
            R"({"a": [1, "}"]})");
  EXPECT_EQ(damaged_file::LeadingJsonValue("{\"a\": 1}\n\n{\"b\": 2}"),
            "{\"a\": 1}");
  EXPECT_EQ(damaged_file::LeadingJsonValue("{\"a\": 1}\n  "), "");
  EXPECT_EQ(damaged_file::LeadingJsonValue("{\"a\": 1"), "");
  EXPECT_EQ(damaged_file::LeadingJsonValue("garbage"), "");
  EXPECT_EQ(damaged_file::LeadingJsonValue(""), "");
}

TEST_F(DamagedFilesTest, SettingsFileIsSetAsideAndItsReadablePartKept) {
  struct Case {
    const char* what;
    std::string contents;
    std::string read;
  };
  const Case cases[] = {
      {"garbage", "\x01garbage{", "{}"},
      {"a whole object and junk", R"({"token":"abc","watch":[1]}%%junk)",
       R"({"token":"abc","watch":[1]})"},
      {"too large to be settings",
       "{\"filler\":\"" + std::string(3 * 1024 * 1024, 'x') + "\"}", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_notices::ResetForTesting();
    fs::remove_all(AppSupportDir());
    const fs::path file = DefaultDir() / "settings.json";
    WriteFile(file, c.contents);

    EXPECT_EQ(pennyloom_http::ReadSettingsFile(), c.read);

    EXPECT_EQ(ReadFile(file.string() + ".bad"), c.contents);
    ExpectOneNoticeAbout(file, c.read != "{}");
    // What was kept is on disk for the next start.
    if (c.read != "{}") {
      EXPECT_EQ(ReadFile(file), c.read);
    }
    // Read once: later reads tell nothing new.
    EXPECT_EQ(pennyloom_http::ReadSettingsFile(), c.read);
    EXPECT_THAT(data_notices::TakePending(), IsEmpty());
  }
}

TEST_F(DamagedFilesTest, ProfileListFollowedByJunkKeepsEveryProfile) {
  const fs::path file = AppSupportDir() / "profiles.json";
  const std::string whole = R"({"profiles": [
      {"name": "Default", "display_name": "Default", "is_default": true,
       "created_time": 1700000000000},
      {"name": "Work", "display_name": "Work", "created_time": 1700000000001}
    ]})";
  WriteFile(file, whole + "\n}garbage from an interrupted copy");
  PennyloomProfileManager::ResetForTesting();

  const std::vector<ProfileInfo> profiles =
      PennyloomProfileManager::GetInstance()->GetAvailableProfiles();

  ASSERT_THAT(profiles, SizeIs(2));
  EXPECT_EQ(profiles[0].name, "Default");
  EXPECT_EQ(profiles[0].created_time, 1700000000000);
  EXPECT_EQ(profiles[1].name, "Work");
  EXPECT_EQ(ReadFile(file.string() + ".bad"),
            whole + "\n}garbage from an interrupted copy");
  ExpectOneNoticeAbout(file, /*kept=*/true);
  // The kept profiles were written back whole.
  PennyloomProfileManager::ResetForTesting();
  EXPECT_THAT(PennyloomProfileManager::GetInstance()->GetAvailableProfiles(),
              SizeIs(2));
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
}

TEST_F(DamagedFilesTest, DamagedHistoryDatabaseIsToldAbout) {
  fs::create_directories(DefaultDir());
  WriteFile(HistoryDbPath(), std::string(4096, 'x'));

  ASSERT_TRUE(
      PennyloomStorageManager::GetInstance()->InitializeForProfile("Default"));

  ExpectOneNoticeAbout(HistoryDbPath(), /*kept=*/false);
}

// A database SQLite reads well, whose tables are not History.db's: history
// would stay off. It is set aside as damaged, with the notice, and history
// starts afresh with the rows of it that fit History.db's tables.
TEST_F(DamagedFilesTest, HistoryDatabaseOfOtherTablesIsSetAside) {
  const char* kOldVisit =
      "CREATE TABLE visits (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "url TEXT NOT NULL, title TEXT, visit_time INTEGER NOT NULL, "
      "transition_type INTEGER DEFAULT 0);"
      "INSERT INTO visits (url, title, visit_time) "
      "VALUES ('https://old.example/', 'Old page', 1000);";
  struct Case {
    const char* what;
    std::string sql;
    // Whether its visit fits History.db's and is carried over.
    bool visit_carried;
  };
  const Case cases[] = {
      {"an index named as a table",
       std::string(kOldVisit) + "CREATE INDEX omnibar_inputs ON visits(url);",
       true},
      {"visits of other columns",
       "CREATE TABLE visits (page TEXT, seen INTEGER);"
       "INSERT INTO visits VALUES ('https://old.example/', 1);",
       false},
      {"bookmarks without one row per address",
       std::string(kOldVisit) +
           "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, url TEXT, "
           "title TEXT, created_time INTEGER, visit_count INTEGER);",
       true},
      {"another program's tables only where ours go",
       "CREATE TABLE closed_tabs (tab BLOB);", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PennyloomStorageManager::GetInstance()->Close();
    data_notices::ResetForTesting();
    fs::remove_all(AppSupportDir());
    WriteDatabase(HistoryDbPath(), c.sql);

    ASSERT_TRUE(PennyloomStorageManager::GetInstance()->InitializeForProfile(
        "Default"));

    if (c.visit_carried) {
      const std::vector<std::string> notices = data_notices::TakePending();
      ASSERT_THAT(notices, SizeIs(1));
      EXPECT_THAT(notices[0], HasSubstr("(History.db) could not be read in "
                                        "full: what still read of it was "
                                        "carried over into a new History.db "
                                        "(1 visit)"));
      EXPECT_THAT(notices[0], HasSubstr(HistoryDbPath().string() + ".bad"));
      const std::vector<HistoryVisit> visits =
          PennyloomHistoryManager::GetInstance()->GetRecentVisits(10);
      ASSERT_THAT(visits, SizeIs(1));
      EXPECT_EQ(visits[0].url, "https://old.example/");
      EXPECT_EQ(visits[0].title, "Old page");
      EXPECT_EQ(visits[0].visit_time, 1000);
      // The new visit comes after it.
      ASSERT_TRUE(PennyloomHistoryManager::GetInstance()->ClearAllHistory());
    } else {
      ExpectOneNoticeAbout(HistoryDbPath(), /*kept=*/false);
    }
    ExpectHistoryKept();
    // The old file is as it was, for the user.
    sqlite3* aside = nullptr;
    ASSERT_EQ(sqlite3_open((HistoryDbPath().string() + ".bad").c_str(), &aside),
              SQLITE_OK);
    EXPECT_FALSE(QueryColumn(aside, "SELECT name FROM sqlite_master;").empty());
    sqlite3_close(aside);
  }
}

// A History.db that is a symbolic link: its target is not the browser's to
// write. The link is moved aside and the user told, as for a damaged file;
// what it points to stays unchanged.
TEST_F(DamagedFilesTest, LinkedHistoryDatabaseIsSetAsideAndToldAbout) {
  const fs::path target = home() / "elsewhere.db";
  WriteDatabase(target, "CREATE TABLE notes (text TEXT);");
  const std::string before = ReadFile(target);
  fs::create_directories(DefaultDir());
  fs::create_symlink(target, HistoryDbPath());

  ASSERT_TRUE(
      PennyloomStorageManager::GetInstance()->InitializeForProfile("Default"));

  ExpectOneNoticeAbout(HistoryDbPath(), /*kept=*/false);
  EXPECT_TRUE(fs::is_symlink(HistoryDbPath().string() + ".bad"));
  EXPECT_FALSE(fs::is_symlink(HistoryDbPath()));
  ExpectHistoryKept();
  EXPECT_EQ(ReadFile(target), before);
}

// A History.db that is no regular file (a FIFO nobody writes, a folder)
// would keep history off at every start: it is set aside as damage, with
// the notice, and history starts afresh; the next start is quiet. A room
// reserve that is no regular file makes way for a reserve of its own.
TEST_F(DamagedFilesTest, HistoryDatabaseOfAnyKindIsSetAside) {
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  for (const OtherKindOfFile& c : kOtherKindsOfFile) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartWithAnEmptyProfile());
    c.make(HistoryDbPath());
    const fs::path reserve = HistoryDbPath().string() + "-reserve";
    c.make(reserve);

    ASSERT_TRUE(storage->InitializeForProfile("Default"));

    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(2));
    EXPECT_THAT(notices[0], HasSubstr("(History.db) could not be read: it "
                                      "starts afresh"));
    EXPECT_THAT(notices[1], HasSubstr("(History.db-reserve) was no plain "
                                      "file"));
    EXPECT_EQ(fs::symlink_status(HistoryDbPath().string() + ".bad").type(),
              c.kind);
    EXPECT_EQ(fs::symlink_status(reserve.string() + ".bad").type(), c.kind);
    ExpectHistoryKept();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(reserve)));
    EXPECT_EQ(fs::file_size(reserve), 1u << 20);
    storage->Close();
    ASSERT_TRUE(storage->InitializeForProfile("Default"));
    EXPECT_THAT(data_notices::TakePending(), IsEmpty());
    EXPECT_EQ(
        PennyloomHistoryManager::GetInstance()->GetRecentVisits(10).size(), 1u);
  }
}

// The room kept beside a sound History.db that is no regular file (a FIFO,
// a folder) makes way for a room of its own, and the user hears
// of it as of any file set aside: where it went, and that none of their
// data was in it. The next start is quiet.
TEST_F(DamagedFilesTest, ARoomReserveOfAnotherKindIsSetAsideAndToldAbout) {
  PennyloomStorageManager* storage = PennyloomStorageManager::GetInstance();
  for (const OtherKindOfFile& c : kOtherKindsOfFile) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartWithAnEmptyProfile());
    ASSERT_TRUE(storage->InitializeForProfile("Default"));
    storage->Close();
    const fs::path reserve = HistoryDbPath().string() + "-reserve";
    fs::remove(reserve);
    c.make(reserve);
    EXPECT_THAT(data_notices::TakePending(), IsEmpty());

    ASSERT_TRUE(storage->InitializeForProfile("Default"));

    EXPECT_THAT(
        data_notices::TakePending(),
        ElementsAre(
            "The space kept free for your history on a full disk "
            "(History.db-reserve) was no plain file (a folder, a link or a "
            "pipe stood in its place): it is made anew; it held none of your "
            "data. The old file is kept at " +
            reserve.string() + ".bad. Nothing else was changed."));
    EXPECT_EQ(fs::symlink_status(reserve.string() + ".bad").type(), c.kind);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(reserve)));
    EXPECT_EQ(fs::file_size(reserve), 1u << 20);
    storage->Close();
    ASSERT_TRUE(storage->InitializeForProfile("Default"));
    EXPECT_THAT(data_notices::TakePending(), IsEmpty());
  }
}

// A data file that is no regular file (a link to a device that never ends,
// a FIFO nobody writes, a folder) is never read: reading returns at once,
// the process doesn't grow, and the file is set aside as damaged.
TEST_F(DamagedFilesTest, DataFilesOfAnyKindAreSetAsideUnread) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& path);
  };
  const Case cases[] = {
      {"a link to /dev/zero",
       [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
      {"a FIFO", [](const fs::path& path) { mkfifo(path.c_str(), 0600); }},
      {"a folder",
       [](const fs::path& path) { fs::create_directories(path / "inside"); }},
  };
  struct rusage usage;
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  const long peak_kb_before = usage.ru_maxrss;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_notices::ResetForTesting();
    PennyloomProfileManager::ResetForTesting();
    fs::remove_all(AppSupportDir());
    fs::create_directories(DefaultDir());
    const fs::path settings = DefaultDir() / "settings.json";
    const fs::path profiles = AppSupportDir() / "profiles.json";
    c.make(settings);
    c.make(profiles);

    EXPECT_EQ(pennyloom_http::ReadSettingsFile(), "{}");
    const std::vector<ProfileInfo> listed =
        PennyloomProfileManager::GetInstance()->GetAvailableProfiles();

    std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(2));
    EXPECT_THAT(notices[0], HasSubstr("settings.json"));
    EXPECT_THAT(notices[1], HasSubstr("profiles.json"));
    for (const fs::path& file : {settings, profiles}) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(file.string() + ".bad")))
          << file;
    }
    // The settings start afresh and can be saved again.
    EXPECT_TRUE(pennyloom_http::WriteSettingsFile(R"({"a":1})"));
    EXPECT_EQ(pennyloom_http::ReadSettingsFile(), R"({"a":1})");
  }
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss - peak_kb_before, 64 * 1024)
      << "the process grew by " << usage.ru_maxrss - peak_kb_before << " KB";
}

// The notice says what the user is without and what to do, in their words.
TEST_F(DamagedFilesTest, SettingsNoticeSaysWhatWasLost) {
  const fs::path file = DefaultDir() / "settings.json";
  WriteFile(file, "not settings");

  EXPECT_EQ(pennyloom_http::ReadSettingsFile(), "{}");

  const std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0], HasSubstr("products and searches you watch"));
  EXPECT_THAT(notices[0], HasSubstr("sign-in"));
  EXPECT_THAT(notices[0], HasSubstr("Sign in again in the sidebar"));
}

TEST_F(DamagedFilesTest, StorageThatCantBeOpenedIsToldAbout) {
  // The profile's folder is a file: nothing can be kept.
  WriteFile(DefaultDir(), "not a folder");

  EXPECT_FALSE(
      PennyloomStorageManager::GetInstance()->InitializeForProfile("Default"));

  const std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0],
              HasSubstr("History and bookmarks are not being kept"));
  EXPECT_THAT(notices[0], HasSubstr(HistoryDbPath().string()));
  // Told once per start, however often it is tried.
  EXPECT_FALSE(
      PennyloomStorageManager::GetInstance()->InitializeForProfile("Default"));
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
}

}  // namespace
}  // namespace client::testing
