/*
 * Runs the history storage manager against real SQLite files in a temporary home folder. The tests
 * first put files, links or an old database where the manager will look, then call
 * InitializeForProfile(), and check the result through the open connection, the history manager
 * and the file system. Opening is expected to build or upgrade the schema, to set aside what it
 * can't use and start afresh, or to fail leaving no connection. Where a logged message matters,
 * the capture of stderr has to start before the call that logs it.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

using StorageManagerTest = TempHomeTest;

PennyloomStorageManager* Storage() {
  return PennyloomStorageManager::GetInstance();
}

// Builds a database as the first release left it: visits without the added
// columns, holding one row.
void WriteFirstReleaseDatabase(const fs::path& path,
                               const std::string& extra_sql = "") {
  // sqlite3_open() creates a missing file but not missing folders, so the parent has to exist
  // first.
  fs::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // One sqlite3_exec() call runs these statements in order, so |extra_sql| finds the table and its
  // row already there.
  const std::string sql =
      "CREATE TABLE visits (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "url TEXT NOT NULL, title TEXT, visit_time INTEGER NOT NULL, "
      "transition_type INTEGER DEFAULT 0);"
      "INSERT INTO visits (url, title, visit_time) "
      "VALUES ('https://old.example/', 'Old page', 1000);" +
      extra_sql;
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << error;
  // Closed here so that the manager later opens the file with no other connection on it.
  sqlite3_close(db);
}

// Works for files as well as folders: the mask drops the file type bits, so a regular file's
// 0100600 gives 0600. stat() follows symbolic links, so for a link this is the mode of its target.
int FolderMode(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST_F(StorageManagerTest, FirstOpenCreatesFoldersAndSchema) {
  ASSERT_TRUE(Storage()->InitializeForProfile("Default"));

  EXPECT_EQ(Storage()->GetProfileDataDir(),
            (AppSupportDir() / "Default").string());
  EXPECT_TRUE(fs::is_regular_file(HistoryDbPath()));
  // History is private: folders 0700, the database 0600.
  EXPECT_EQ(FolderMode(AppSupportDir()), 0700);
  EXPECT_EQ(FolderMode(AppSupportDir() / "Default"), 0700);
  EXPECT_EQ(FolderMode(HistoryDbPath()), 0600);

  sqlite3* db = Storage()->GetHistoryDb();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(QueryColumn(db, "PRAGMA journal_mode;"),
            std::vector<std::string>{"wal"});
  // Tables and indexes are both rows of sqlite_master, so one query covers them. Further entries,
  // such as those SQLite adds itself, don't fail the test.
  EXPECT_THAT(
      QueryColumn(db, "SELECT name FROM sqlite_master;"),
      IsSupersetOf({"visits", "closed_tabs", "bookmarks", "omnibar_inputs",
                    "idx_visits_time", "idx_bookmarks_created",
                    "idx_visits_product_page", "idx_visits_identifier_product",
                    "idx_omnibar_inputs_time", "idx_omnibar_inputs_unique"}));
}

TEST_F(StorageManagerTest, OldDatabaseGainsAddedColumnsAndKeepsRows) {
  WriteFirstReleaseDatabase(HistoryDbPath());

  ASSERT_TRUE(Storage()->InitializeForProfile("Default"));

  sqlite3* db = Storage()->GetHistoryDb();
  // In SQL, joining NULL with || makes the whole result NULL, hence ifnull() for the two columns
  // expected to be empty. is_product_page goes unwrapped: the old row must read as 0 there, not
  // NULL.
  EXPECT_EQ(QueryColumn(db,
                        "SELECT url || '|' || title || '|' || visit_time || "
                        "'|' || is_product_page || '|' || "
                        "ifnull(miner_id, 'NULL') || '|' || "
                        "ifnull(identifier_product, 'NULL') FROM visits;"),
            std::vector<std::string>{
                "https://old.example/|Old page|1000|0|NULL|NULL"});
  EXPECT_THAT(QueryColumn(db, "SELECT name FROM sqlite_master;"),
              IsSupersetOf({"idx_visits_product_page",
                            "idx_visits_identifier_product"}));
}

TEST_F(StorageManagerTest, ReopeningKeepsEveryRow) {
  OpenDefaultDatabase();
  auto* history = PennyloomHistoryManager::GetInstance();
  ASSERT_TRUE(history->AddVisit("https://a.example/", "A"));
  ASSERT_TRUE(history->AddVisit("https://b.example/", "B"));

  // Initializes again with no Close() in between. The history manager fetched earlier must still
  // work afterwards and find both rows.
  ASSERT_TRUE(Storage()->InitializeForProfile("Default"));

  EXPECT_EQ(history->GetRecentVisits(-1).size(), 2u);
}

TEST_F(StorageManagerTest, CloseForgetsConnectionAndProfile) {
  OpenDefaultDatabase();

  Storage()->Close();

  EXPECT_EQ(Storage()->GetHistoryDb(), nullptr);
  EXPECT_EQ(Storage()->GetProfileDataDir(), "");
}

TEST_F(StorageManagerTest, ColumnTestIsCaseSensitive) {
  // SQLite itself treats column names without regard to case, so the ALTER
  // that follows the failed exact test is refused; opening still succeeds.
  WriteFirstReleaseDatabase(
      HistoryDbPath(),
      "ALTER TABLE visits ADD COLUMN IS_PRODUCT_PAGE INTEGER DEFAULT 0;");
  StderrCapture capture;

  ASSERT_TRUE(Storage()->InitializeForProfile("Default"));

  EXPECT_THAT(capture.Finish(),
              HasSubstr("PENNYLOOM-STORAGE: SQL error: duplicate column name"));
  sqlite3* db = Storage()->GetHistoryDb();
  // The refused ALTER leaves only the upper-case column, so the exact lookup fails for one
  // spelling and succeeds for the other. miner_id, which the old table lacked, shows that the
  // refusal did not stop the other additions.
  EXPECT_FALSE(Storage()->ColumnExists(db, "visits", "is_product_page"));
  EXPECT_TRUE(Storage()->ColumnExists(db, "visits", "IS_PRODUCT_PAGE"));
  EXPECT_TRUE(Storage()->ColumnExists(db, "visits", "miner_id"));
  // A missing table counts as a missing column.
  EXPECT_FALSE(Storage()->ColumnExists(db, "no_such_table", "id"));
}

TEST_F(StorageManagerTest, FileThatIsNoDatabaseIsMovedAsideForANewOne) {
  fs::create_directories(AppSupportDir() / "Default");
  // An SQLite file starts with a fixed header, which a run of x's lacks.
  WriteFile(HistoryDbPath(), std::string(4096, 'x'));
  WriteFile(HistoryDbPath().string() + "-wal", "old log");
  StderrCapture capture;

  ASSERT_TRUE(Storage()->InitializeForProfile("Default"));

  EXPECT_THAT(capture.Finish(), HasSubstr("History.db is damaged"));
  EXPECT_EQ(ReadFile(HistoryDbPath().string() + ".bad"),
            std::string(4096, 'x'));
  // Its log goes with it: the copy opens as it was.
  EXPECT_EQ(ReadFile(HistoryDbPath().string() + ".bad-wal"), "old log");
  auto* history = PennyloomHistoryManager::GetInstance();
  EXPECT_TRUE(history->AddVisit("https://new.example/", "New"));
  // Just the visit added above: the replacement database starts empty.
  EXPECT_EQ(history->GetRecentVisits(10).size(), 1u);
}

TEST_F(StorageManagerTest, PlantedLinksAreMovedAsideWithoutTouchingTargets) {
  fs::create_directories(AppSupportDir() / "Default");
  const fs::path target = home() / "target.txt";
  WriteFile(target, "someone else's file");
  // Mode 0644, unlike the 0600 a history database gets, so a permission change made through the
  // link would show up below.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::others_read);
  const fs::path wal_target = home() / "wal-target.txt";
  WriteFile(wal_target, "another file");
  fs::create_symlink(target, HistoryDbPath());
  fs::create_symlink(wal_target, HistoryDbPath().string() + "-wal");
  StderrCapture capture;

  ASSERT_TRUE(Storage()->InitializeForProfile("Default"));

  EXPECT_THAT(capture.Finish(), HasSubstr("is a symbolic link; moved it to"));
  // The links went aside as they were, the log's beside the database's;
  // what they point to is unchanged.
  EXPECT_TRUE(fs::is_symlink(HistoryDbPath().string() + ".bad"));
  EXPECT_TRUE(fs::is_symlink(HistoryDbPath().string() + ".bad-wal"));
  EXPECT_EQ("someone else's file", ReadFile(target));
  EXPECT_EQ("another file", ReadFile(wal_target));
  EXPECT_EQ(0644, FolderMode(target));
  // A database of its own took the link's place.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(HistoryDbPath())));
  // The private mode went to the new file, while the link's target kept 0644.
  EXPECT_EQ(0600, FolderMode(HistoryDbPath()));
  auto* history = PennyloomHistoryManager::GetInstance();
  EXPECT_TRUE(history->AddVisit("https://new.example/", "New"));
  EXPECT_EQ(history->GetRecentVisits(10).size(), 1u);
}

// Each case blocks opening in its own way, and must give its own message and leave no connection
// behind.
TEST_F(StorageManagerTest, RefusesToOpen) {
  struct Case {
    const char* what;
    const char* profile;
    bool profile_path_is_file;
    bool home_unset;
    const char* message;
  };
  const Case cases[] = {
      {"empty profile name", "", false, false,
       "PENNYLOOM-STORAGE: Failed to get profile directory"},
      {"profile path is a plain file", "Default", true, false,
       "PENNYLOOM-STORAGE: Failed to create profile directory: "},
      {"HOME unset", "Default", false, true,
       "PENNYLOOM-STORAGE: HOME is not set; refusing to store History.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.profile_path_is_file) {
      // A plain file where the profile's folder belongs, so the folder can't be created.
      WriteFile(AppSupportDir() / c.profile, "not a folder");
    }
    if (c.home_unset) {
      unsetenv("HOME");
    }
    StderrCapture capture;

    EXPECT_FALSE(Storage()->InitializeForProfile(c.profile));

    EXPECT_THAT(capture.Finish(), HasSubstr(c.message));
    EXPECT_EQ(Storage()->GetHistoryDb(), nullptr);
    // The environment belongs to the whole process, so HOME is put back before the next case.
    setenv("HOME", home().c_str(), 1);
    // Clears the plain file of the second case, which would otherwise still block the "Default"
    // folder in the third, where only the unset HOME should matter.
    fs::remove_all(AppSupportDir());
  }
}

}  // namespace
}  // namespace client::testing
