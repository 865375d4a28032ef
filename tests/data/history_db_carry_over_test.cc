// A History.db set aside as damaged gives every row that still reads to the
// new one: whatever the damage (garbage in the middle, a file cut short or
// emptied, a folder or a FIFO in its place), between two starts or while
// the browser runs. Its log and shared-memory files go aside with it, and a
// log a crash left damaged is copied aside before SQLite drops what follows
// the damage. The user hears what was carried over and where the old files
// are.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/history_db_carry_over.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr int64_t kPageSize = 4096;
constexpr int kOldVisits = 300;

std::string Wal(const fs::path& db) {
  return db.string() + "-wal";
}

// Writes noise over |size| bytes of |path| from |offset|, as a failing disk
// or a stray program would.
void Garble(const fs::path& path, int64_t offset, int64_t size) {
  std::mt19937 random(static_cast<unsigned>(offset + size));
  std::string noise(static_cast<size_t>(size), '\0');
  for (char& c : noise) {
    c = static_cast<char>(random());
  }
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(pwrite(fd, noise.data(), noise.size(), offset),
            static_cast<ssize_t>(noise.size()));
  close(fd);
}

struct Page {
  int64_t number = 0;
  bool leaf = false;
  int64_t rows = 0;
};

// The pages of |table| in the database at |db| (with its log, as SQLite
// reads it).
std::vector<Page> PagesOf(const fs::path& db, const std::string& table) {
  OtherConnection reader(db.string());
  std::vector<Page> pages;
  const std::vector<std::string> numbers =
      QueryColumn(reader.get(), "SELECT pageno FROM dbstat WHERE name = '" +
                                    table + "' ORDER BY pageno;");
  const std::vector<std::string> types =
      QueryColumn(reader.get(), "SELECT pagetype FROM dbstat WHERE name = '" +
                                    table + "' ORDER BY pageno;");
  const std::vector<std::string> cells =
      QueryColumn(reader.get(), "SELECT ncell FROM dbstat WHERE name = '" +
                                    table + "' ORDER BY pageno;");
  for (size_t i = 0; i < numbers.size(); ++i) {
    pages.push_back(
        {std::stoll(numbers[i]), types[i] == "leaf", std::stoll(cells[i])});
  }
  return pages;
}

// The rows of |table| whose pages stay whole when |lost| pages don't read.
// A lost page that leads to others would lose more: the cases keep to
// leaves.
int64_t RowsOutside(const std::vector<Page>& pages,
                    const std::set<int64_t>& lost) {
  int64_t rows = 0;
  for (const Page& page : pages) {
    if (lost.count(page.number)) {
      EXPECT_TRUE(page.leaf) << "page " << page.number << " leads to others";
    } else if (page.leaf) {
      rows += page.rows;
    }
  }
  return rows;
}

std::set<int64_t> PagesFrom(int64_t first, int64_t last) {
  std::set<int64_t> pages;
  for (int64_t page = first; page <= last; ++page) {
    pages.insert(page);
  }
  return pages;
}

// What the tables hold, row by row.
struct Rows {
  std::map<std::string, std::vector<std::string>> tables;
};

const char* const kTables[] = {"visits", "bookmarks", "closed_tabs",
                               "omnibar_inputs"};

std::string RowSql(const std::string& table) {
  if (table == "visits") {
    return "SELECT id || '|' || url || '|' || title || '|' || visit_time || "
           "'|' || is_product_page || '|' || ifnull(miner_id, '-') FROM "
           "visits ORDER BY id;";
  }
  if (table == "bookmarks") {
    return "SELECT id || '|' || url || '|' || title || '|' || created_time "
           "FROM bookmarks ORDER BY id;";
  }
  if (table == "closed_tabs") {
    return "SELECT id || '|' || url || '|' || title || '|' || closed_time "
           "FROM closed_tabs ORDER BY id;";
  }
  return "SELECT id || '|' || input_text || '|' || input_type || '|' || "
         "ifnull(url, '-') || '|' || input_time FROM omnibar_inputs ORDER BY "
         "id;";
}

Rows ReadRows(const fs::path& db) {
  OtherConnection reader(db.string());
  Rows rows;
  for (const char* table : kTables) {
    rows.tables[table] = QueryColumn(reader.get(), RowSql(table));
  }
  return rows;
}

// Which of |before|'s rows |after| holds; |after| must hold no other.
std::vector<std::string> Kept(const std::vector<std::string>& before,
                              const std::vector<std::string>& after) {
  const std::set<std::string> known(before.begin(), before.end());
  for (const std::string& row : after) {
    EXPECT_TRUE(known.count(row)) << "a row that was not there: " << row;
  }
  return after;
}

class HistoryDbCarryOverTest : public TempHomeTest {
 protected:
  void SetUp() override {
    EnsureApplication();
    TempHomeTest::SetUp();
  }

  PennyloomHistoryManager* history() {
    return PennyloomHistoryManager::GetInstance();
  }
  PennyloomStorageManager* storage() {
    return PennyloomStorageManager::GetInstance();
  }
  fs::path Aside() const { return HistoryDbPath().string() + ".bad"; }

  // Runs the task loop, the window's page shown, until |done| holds.
  bool RunUntil(const std::function<bool()>& done) {
    storage()->OnWindowPageLoaded();
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
  }
  bool WaitForWrites() {
    return RunUntil([this] { return storage()->QueuedWriteCount() == 0; });
  }
  // Collects the notices told so far into |notices_|.
  const std::vector<std::string>& Notices() {
    for (std::string& notice : data_notices::TakePending()) {
      notices_.push_back(std::move(notice));
    }
    return notices_;
  }

  // A new start: the database closed as at quit, nothing told yet.
  void NewStart() {
    storage()->CloseForQuit();
    data_notices::ResetForTesting();
    notices_.clear();
  }

  // Returns the first visit's id.
  int64_t AddVisits(const std::string& site, int count) {
    int64_t first = 0;
    for (int i = 0; i < count; ++i) {
      const std::optional<int64_t> id = history()->AddVisit(
          "https://" + site + "/product/" + std::to_string(i),
          "A product page of " + site + " with a title of some length " +
              std::to_string(i));
      EXPECT_TRUE(id);
      first = first ? first : id.value_or(0);
    }
    return first;
  }

  // Visits, bookmarks, closed tabs and typed inputs, in a database opened
  // for the first time.
  void AddEveryKindOfRow(int visits) {
    OpenDefaultDatabase();
    const int64_t first = AddVisits("old.example", visits);
    ASSERT_TRUE(history()->UpdateVisitProductPage(first + 1, true, "miner-7"));
    auto* bookmarks = PennyloomBookmarksManager::GetInstance();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(bookmarks->AddBookmark(
          "https://old.example/bookmark/" + std::to_string(i), "Bookmark"));
    }
    ASSERT_TRUE(history()->AddClosedTab("https://old.example/closed/1", "C1"));
    ASSERT_TRUE(history()->AddClosedTab("https://old.example/closed/2", "C2"));
    ASSERT_TRUE(history()->AddOmnibarInput("shoes", "search", ""));
    ASSERT_TRUE(history()->AddOmnibarInput("boots", "search", ""));
    ASSERT_TRUE(history()->AddOmnibarInput("https://old.example/", "navigation",
                                           "https://old.example/"));
    ASSERT_TRUE(WaitForWrites());
  }

  // A history of some pages, closed as at quit: all of it in the file.
  void MakeHistory() {
    ASSERT_NO_FATAL_FAILURE(AddEveryKindOfRow(kOldVisits));
    NewStart();
  }

  // Leaves History.db and its log as a crash (kill -9) does: copied while
  // the database is open and put back after it closed.
  void Crash() {
    const std::string db = ReadFile(HistoryDbPath());
    const std::string log = ReadFile(Wal(HistoryDbPath()));
    ASSERT_FALSE(log.empty()) << "nothing in the log";
    NewStart();
    WriteFile(HistoryDbPath(), db);
    WriteFile(Wal(HistoryDbPath()), log);
  }

  // Opens the database, with a visit and a bookmark of this start, and
  // waits until they are made.
  void StartAgain() {
    OpenDefaultDatabase();
    EXPECT_TRUE(history()->AddVisit("https://new.example/", "New"));
    EXPECT_TRUE(PennyloomBookmarksManager::GetInstance()->AddBookmark(
        "https://new.example/", "New"));
    ASSERT_TRUE(WaitForWrites());
  }

  // The notice told about History.db set aside at |aside|: |words| say why
  // and what was carried over.
  void ExpectSetAsideNotice(const fs::path& aside, const std::string& words) {
    ASSERT_THAT(Notices(), SizeIs(1));
    EXPECT_THAT(
        notices_[0],
        AllOf(HasSubstr("Your history and bookmarks (History.db) " + words),
              HasSubstr("The old file is kept at " + aside.string() +
                        ". Nothing else was changed.")));
  }

  // The rows of |before| the new History.db holds, with this start's visit
  // and bookmark, and nothing else; no copy made for reading is left.
  Rows ExpectCarriedOver(const Rows& before) {
    Rows after = ReadRows(HistoryDbPath());
    std::vector<std::string>& visits = after.tables["visits"];
    std::vector<std::string>& bookmarks = after.tables["bookmarks"];
    EXPECT_THAT(visits, Not(IsEmpty()));
    EXPECT_THAT(bookmarks, Not(IsEmpty()));
    // This start's own come last.
    if (!visits.empty() && !bookmarks.empty()) {
      EXPECT_THAT(visits.back(), HasSubstr("|https://new.example/|New|"));
      EXPECT_THAT(bookmarks.back(), HasSubstr("|https://new.example/|New|"));
      visits.pop_back();
      bookmarks.pop_back();
    }
    Rows carried;
    for (const char* table : kTables) {
      carried.tables[table] =
          Kept(before.tables.at(table), after.tables[table]);
    }
    for (const auto& entry :
         fs::directory_iterator(HistoryDbPath().parent_path())) {
      EXPECT_THAT(entry.path().filename().string(),
                  Not(HasSubstr(history_db_carry_over::kCopiesSuffix)));
    }
    return carried;
  }

  std::vector<std::string> notices_;
};

// "9 visits, 3 bookmarks, 2 recently closed tabs and 3 typed addresses and
// searches".
std::string Listed(const Rows& rows) {
  auto count = [&](const char* table) {
    return std::to_string(rows.tables.at(table).size());
  };
  return count("visits") + " visits, " + count("bookmarks") + " bookmarks, " +
         count("closed_tabs") + " recently closed tabs and " +
         count("omnibar_inputs") + " typed addresses and searches";
}

// Damage to a closed History.db, between two starts: the file is set aside
// as it was, and every row on a page that still reads is in the new one,
// with its id and values, before this start's own.
TEST_F(HistoryDbCarryOverTest, DamageBetweenStartsCarriesOverWhatReads) {
  struct Case {
    const char* what;
    // Damages |db| and returns the pages that no longer read.
    std::function<std::set<int64_t>(const fs::path& db)> damage;
  };
  const Case cases[] = {
      {"8 KiB of garbage in the middle of the file, over visits",
       [](const fs::path& db) {
         std::vector<int64_t> leaves;
         for (const Page& page : PagesOf(db, "visits")) {
           if (page.leaf) {
             leaves.push_back(page.number);
           }
         }
         const int64_t first = leaves[leaves.size() / 2];
         Garble(db, (first - 1) * kPageSize, 2 * kPageSize);
         return PagesFrom(first, first + 1);
       }},
      {"the search index garbled",
       [](const fs::path& db) {
         for (const Page& page : PagesOf(db, "visits_fts_data")) {
           Garble(db, (page.number - 1) * kPageSize, kPageSize);
         }
         return std::set<int64_t>();
       }},
      {"cut in half",
       [](const fs::path& db) {
         const int64_t pages =
             static_cast<int64_t>(fs::file_size(db)) / kPageSize;
         fs::resize_file(db, static_cast<uintmax_t>(pages / 2 * kPageSize));
         return PagesFrom(pages / 2 + 1, pages);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewStart();
    fs::remove_all(AppSupportDir());
    ASSERT_NO_FATAL_FAILURE(MakeHistory());
    const Rows before = ReadRows(HistoryDbPath());
    std::map<std::string, std::vector<Page>> pages;
    for (const char* table : kTables) {
      pages[table] = PagesOf(HistoryDbPath(), table);
    }
    const std::set<int64_t> lost = c.damage(HistoryDbPath());
    const std::string damaged = ReadFile(HistoryDbPath());

    ASSERT_NO_FATAL_FAILURE(StartAgain());

    const Rows carried = ExpectCarriedOver(before);
    for (const char* table : kTables) {
      EXPECT_EQ(static_cast<int64_t>(carried.tables.at(table).size()),
                RowsOutside(pages[table], lost))
          << table;
    }
    if (!lost.empty()) {
      EXPECT_LT(carried.tables.at("visits").size(), 300u);
    }
    ExpectSetAsideNotice(Aside(),
                         "could not be read in full: what still "
                         "read of it was carried over into a new "
                         "History.db (" +
                             Listed(carried) +
                             "); what no longer read is lost.");
    EXPECT_EQ(ReadFile(Aside()), damaged);
    // The search index and the visits' time step hold the rows carried
    // over, as they hold those added one by one.
    EXPECT_THAT(
        history()->SearchVisits("some length 1", 500),
        SizeIs(static_cast<size_t>(std::count_if(
            carried.tables.at("visits").begin(),
            carried.tables.at("visits").end(), [](const std::string& row) {
              return row.find("some length 1") != std::string::npos;
            }))));
    EXPECT_EQ(storage()->GetVisitsTimeBackstep(), 0);
    // The new visit's id is past every old one's, lost ones too.
    const std::string& last_old = before.tables.at("visits").back();
    const int64_t new_id =
        std::stoll(ReadRows(HistoryDbPath()).tables["visits"].back());
    EXPECT_GT(new_id, std::stoll(last_old.substr(0, last_old.find('|'))));
  }
}

// A log left by a crash holds the latest visits. Whatever stands in
// History.db's place (a folder, a FIFO, an empty or no file), the log goes
// aside with it and every row it holds is carried over; the new database
// never replays it.
TEST_F(HistoryDbCarryOverTest, WhatALogHoldsIsCarriedOverWhateverTheFile) {
  struct Case {
    const char* what;
    void (*replace)(const fs::path& db);
    fs::file_type kept_as;
    const char* told;
  };
  const Case cases[] = {
      {"a folder",
       [](const fs::path& db) {
         fs::remove(db);
         fs::create_directories(db / "inside");
       },
       fs::file_type::directory, "could not be read in full"},
      {"a FIFO",
       [](const fs::path& db) {
         fs::remove(db);
         ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
       },
       fs::file_type::fifo, "could not be read in full"},
      {"an empty file", [](const fs::path& db) { fs::resize_file(db, 0); },
       fs::file_type::regular,
       "was found empty, though Pennyloom had kept your history in it"},
      {"no file", [](const fs::path& db) { fs::remove(db); },
       fs::file_type::not_found,
       "was gone, though its log of recent changes was still there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewStart();
    fs::remove_all(AppSupportDir());
    // A first run: every page is in the log.
    ASSERT_NO_FATAL_FAILURE(AddEveryKindOfRow(9));
    const Rows before = ReadRows(HistoryDbPath());
    ASSERT_NO_FATAL_FAILURE(Crash());
    ASSERT_NO_FATAL_FAILURE(c.replace(HistoryDbPath()));
    const std::string log = ReadFile(Wal(HistoryDbPath()));

    ASSERT_NO_FATAL_FAILURE(StartAgain());

    const Rows carried = ExpectCarriedOver(before);
    EXPECT_EQ(carried.tables.at("visits"), before.tables.at("visits"));
    EXPECT_EQ(carried.tables.at("bookmarks"), before.tables.at("bookmarks"));
    EXPECT_EQ(carried.tables.at("closed_tabs"),
              before.tables.at("closed_tabs"));
    EXPECT_EQ(carried.tables.at("omnibar_inputs"),
              before.tables.at("omnibar_inputs"));
    EXPECT_EQ(fs::symlink_status(Aside()).type(), c.kept_as);
    EXPECT_EQ(ReadFile(Aside().string() + "-wal"), log);
    const fs::path told_path = c.kept_as == fs::file_type::not_found
                                   ? fs::path(Aside().string() + "-wal")
                                   : Aside();
    ExpectSetAsideNotice(told_path, std::string(c.told) +
                                        ": what still read of it was carried "
                                        "over into a new History.db (" +
                                        Listed(carried) + ")");
  }
}

// The issue's own steps, while the browser runs: History.db is moved away
// and a folder made in its place; the browser goes on writing to its log,
// and quits. The next start carries every visit over, the later ones too.
TEST_F(HistoryDbCarryOverTest, AFolderMadeInHistoryDbsPlaceWhileRunning) {
  ASSERT_NO_FATAL_FAILURE(AddEveryKindOfRow(6));
  fs::rename(HistoryDbPath(), home() / "moved-away.db");
  fs::create_directories(HistoryDbPath());
  AddVisits("later.example", 3);
  ASSERT_TRUE(WaitForWrites());
  NewStart();
  ASSERT_TRUE(fs::exists(Wal(HistoryDbPath())));

  OpenDefaultDatabase();

  const Rows after = ReadRows(HistoryDbPath());
  ASSERT_THAT(after.tables.at("visits"), SizeIs(9));
  EXPECT_THAT(after.tables.at("visits").back(),
              HasSubstr("https://later.example/product/2"));
  EXPECT_THAT(after.tables.at("bookmarks"), SizeIs(3));
  EXPECT_TRUE(fs::is_directory(Aside()));
  EXPECT_TRUE(fs::exists(Aside().string() + "-wal"));
  ExpectSetAsideNotice(Aside(),
                       "could not be read in full: what still read "
                       "of it was carried over into a new History.db "
                       "(9 visits, 3 bookmarks, 2 recently closed "
                       "tabs and 3 typed addresses and searches)");
}

// Damage made while the browser runs, found by the statement that reads it:
// the rows this run wrote since (in the log) and the old rows that still
// read are in the new database.
TEST_F(HistoryDbCarryOverTest, DamageWhileRunningKeepsThisRunsVisits) {
  struct Case {
    const char* what;
    // Damages |db| (its later pages stay in the log) and returns the pages
    // of the file that no longer read.
    std::function<std::set<int64_t>(const fs::path& db)> damage;
  };
  const Case cases[] = {
      {"16 KiB of garbage over the first visits",
       [](const fs::path& db) {
         std::set<int64_t> lost;
         for (const Page& page : PagesOf(db, "visits")) {
           if (page.leaf && lost.size() < 4) {
             Garble(db, (page.number - 1) * kPageSize, kPageSize);
             lost.insert(page.number);
           }
         }
         return lost;
       }},
      {"cut in half",
       [](const fs::path& db) {
         const int64_t pages =
             static_cast<int64_t>(fs::file_size(db)) / kPageSize;
         fs::resize_file(db, static_cast<uintmax_t>(pages / 2 * kPageSize));
         return PagesFrom(pages / 2 + 1, pages);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewStart();
    fs::remove_all(AppSupportDir());
    ASSERT_NO_FATAL_FAILURE(MakeHistory());
    std::map<std::string, std::vector<Page>> pages;
    for (const char* table : kTables) {
      pages[table] = PagesOf(HistoryDbPath(), table);
    }
    OpenDefaultDatabase();
    AddVisits("later.example", 15);
    ASSERT_TRUE(WaitForWrites());
    const Rows before = ReadRows(HistoryDbPath());
    const std::set<int64_t> lost = c.damage(HistoryDbPath());
    {
      // Another program's write makes the browser read the file again.
      OtherConnection other(HistoryDbPath().string());
      other.Run("PRAGMA user_version = 7;");
    }

    history()->GetRecentVisits(1000);
    EXPECT_TRUE(history()->AddVisit("https://new.example/", "New"));
    EXPECT_TRUE(PennyloomBookmarksManager::GetInstance()->AddBookmark(
        "https://new.example/", "New"));
    ASSERT_TRUE(WaitForWrites());
    ASSERT_TRUE(RunUntil([this] { return !Notices().empty(); }));

    const Rows carried = ExpectCarriedOver(before);
    const std::vector<std::string>& visits = carried.tables.at("visits");
    int later = 0;
    for (const std::string& visit : visits) {
      later += visit.find("https://later.example/") != std::string::npos;
    }
    EXPECT_EQ(later, 15);
    // The old rows on pages that still read, at least: the pages this run
    // changed read from the log.
    EXPECT_GE(static_cast<int64_t>(visits.size()),
              RowsOutside(pages["visits"], lost) + 15);
    EXPECT_THAT(carried.tables.at("bookmarks"), SizeIs(3));
    ExpectSetAsideNotice(Aside(),
                         "could not be read in full: what still "
                         "read of it was carried over into a new "
                         "History.db (" +
                             Listed(carried) + ")");
    EXPECT_TRUE(fs::exists(Aside().string() + "-wal"));
  }
}

// A crash leaves the latest visits in the log only; garbage in its middle
// makes SQLite drop every change after it. The log is copied aside before
// the database opens, and the user told how many changes are missing. A
// sound log, and one SQLite had begun again from its start, tell nothing
// and lose nothing.
TEST_F(HistoryDbCarryOverTest, ALogDamagedAfterACrashIsCopiedAndToldAbout) {
  struct Case {
    const char* what;
    bool restart_log;
    bool garble;
  };
  const Case cases[] = {
      {"a sound log", false, false},
      {"a log begun again, older frames after it", true, false},
      {"8 KiB of garbage in the middle of the log", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewStart();
    fs::remove_all(AppSupportDir());
    ASSERT_NO_FATAL_FAILURE(MakeHistory());
    OpenDefaultDatabase();
    AddVisits("before.example", 20);
    ASSERT_TRUE(WaitForWrites());
    if (c.restart_log) {
      // Everything folded into the file: the next write begins the log
      // again, over its older frames.
      OtherConnection other(HistoryDbPath().string());
      other.Run("PRAGMA wal_checkpoint(FULL);");
    }
    AddVisits("late.example", 9);
    ASSERT_TRUE(WaitForWrites());
    const Rows before = ReadRows(HistoryDbPath());
    ASSERT_NO_FATAL_FAILURE(Crash());
    const int64_t log_size =
        static_cast<int64_t>(fs::file_size(Wal(HistoryDbPath())));
    if (c.restart_log) {
      // The header's checkpoint sequence counts the log's new beginnings.
      const std::string header = ReadFile(Wal(HistoryDbPath())).substr(0, 16);
      EXPECT_NE(header.substr(12, 4), std::string(4, '\0'));
      EXPECT_GT(log_size, 40 * kPageSize) << "no older frames left";
    }
    if (c.garble) {
      Garble(Wal(HistoryDbPath()), log_size / 2, 8192);
    }
    const std::string log = ReadFile(Wal(HistoryDbPath()));

    OpenDefaultDatabase();
    ASSERT_TRUE(WaitForWrites());

    const std::vector<std::string> visits =
        ReadRows(HistoryDbPath()).tables["visits"];
    const fs::path copy = Wal(HistoryDbPath()) + ".bad";
    if (!c.garble) {
      EXPECT_THAT(Notices(), IsEmpty());
      EXPECT_EQ(visits, before.tables.at("visits"));
      EXPECT_FALSE(fs::exists(copy));
      continue;
    }
    EXPECT_LT(visits.size(), before.tables.at("visits").size());
    EXPECT_EQ(ReadFile(copy), log);
    ASSERT_THAT(Notices(), SizeIs(1));
    EXPECT_THAT(notices_[0],
                AllOf(HasSubstr("Your history and bookmarks (History.db-wal) "
                                "was left damaged when Pennyloom last "
                                "stopped: "),
                      HasSubstr(" changes saved in it after the damage could "
                                "not be read"),
                      HasSubstr("The old file is kept at " + copy.string())));
    EXPECT_FALSE(fs::exists(Aside()));
  }
}

// History.db empty at the very first start (nothing of an earlier run
// beside it) is a new database: nothing is set aside or told.
TEST_F(HistoryDbCarryOverTest, AnEmptyHistoryDbAtTheFirstStartIsNew) {
  WriteFile(HistoryDbPath(), "");

  ASSERT_NO_FATAL_FAILURE(StartAgain());

  EXPECT_THAT(Notices(), IsEmpty());
  EXPECT_FALSE(fs::exists(Aside()));
  EXPECT_THAT(ReadRows(HistoryDbPath()).tables["visits"], SizeIs(1));
}

// History.db emptied between two starts, the browser's room reserve beside
// it: no first start. It is damage, told as such; the empty file is kept.
TEST_F(HistoryDbCarryOverTest, AnEmptiedHistoryDbIsToldAsDamage) {
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  ASSERT_TRUE(fs::exists(HistoryDbPath().string() + "-reserve"));
  ASSERT_FALSE(fs::exists(Wal(HistoryDbPath())));
  fs::resize_file(HistoryDbPath(), 0);

  ASSERT_NO_FATAL_FAILURE(StartAgain());

  ExpectSetAsideNotice(Aside(),
                       "was found empty, though Pennyloom had kept your "
                       "history in it: it starts afresh, without your earlier "
                       "history, bookmarks and recently closed tabs.");
  EXPECT_TRUE(fs::is_regular_file(Aside()));
  EXPECT_EQ(fs::file_size(Aside()), 0u);
  EXPECT_THAT(ReadRows(HistoryDbPath()).tables["visits"], SizeIs(1));
}

// Rows carried over keep the rules the browser's own writes keep, from a
// file of an older version (visits without the product columns) or another
// program's: an address the browser never records, a value of another type
// or a text past the bounds is left out; an id far past any the browser
// hands out gets a new one past those handed out. A value larger than any
// write is never read whole, and carrying over gives up at its deadline
// (the ids handed out are carried all the same).
TEST_F(HistoryDbCarryOverTest, RowsCarriedOverKeepTheBrowsersRules) {
  const fs::path old_db = home() / "old.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(old_db.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE visits (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT "
        "NOT NULL, title TEXT, visit_time INTEGER NOT NULL, transition_type "
        "INTEGER DEFAULT 0);"
        "INSERT INTO visits VALUES (1, 'https://a.example/', 'A', 1000, 0);"
        "INSERT INTO visits VALUES (2, 'javascript:alert(1)', 'J', 1001, 0);"
        "INSERT INTO visits VALUES (3, 'https://b.example/', NULL, 1002, "
        "NULL);"
        "INSERT INTO visits VALUES (4, 'https://c.example/', 'C', 'soon', 0);"
        "INSERT INTO visits VALUES (5, x'68747470', 'Blob', 1004, 0);"
        "INSERT INTO visits VALUES (6, 'https://d.example/' || "
        "hex(zeroblob(3000000)), 'Long', 1005, 0);"
        "INSERT INTO visits VALUES (7, 'https://e.example/', 'Tall ' || "
        "hex(zeroblob(20000)), 1006, 0);"
        "INSERT INTO visits VALUES (9007199254740993, 'https://f.example/', "
        "'Far', 1007, 0);"
        "CREATE TABLE closed_tabs (id INTEGER PRIMARY KEY, url TEXT, title "
        "TEXT, closed_time INTEGER);"
        "INSERT INTO closed_tabs VALUES (1, 'data:text/html,x', 'D', 5);"
        "INSERT INTO closed_tabs VALUES (2, 'https://g.example/', 'G', 6);"
        "CREATE TABLE omnibar_inputs (id INTEGER PRIMARY KEY, input_text TEXT, "
        "input_type TEXT, url TEXT, input_time INTEGER);"
        "INSERT INTO omnibar_inputs VALUES (1, '', 'search', NULL, 7);"
        "INSERT INTO omnibar_inputs VALUES (2, 'hats', 'search', NULL, 8);"
        "INSERT INTO omnibar_inputs VALUES (3, 'hats', 'search', NULL, 9);"
        // Ids up to 500 were handed out; the far one was not the browser's.
        "UPDATE sqlite_sequence SET seq = 500 WHERE name = 'visits';";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  OpenDefaultDatabase();
  sqlite3* into = storage()->GetHistoryDb();

  const history_db_carry_over::Carried late = history_db_carry_over::CarryOver(
      old_db.string(), into, std::chrono::steady_clock::now());
  EXPECT_EQ(late.Total(), 0);
  EXPECT_EQ(late.shortfall, history_db_carry_over::Carried::Shortfall::kTimeUp);

  const std::string before = ReadFile(old_db);
  const history_db_carry_over::Carried carried =
      history_db_carry_over::CarryOver(
          old_db.string(), into,
          std::chrono::steady_clock::now() + std::chrono::seconds(30));

  EXPECT_EQ(carried.visits, 4);
  EXPECT_EQ(carried.closed_tabs, 1);
  EXPECT_EQ(carried.omnibar_inputs, 1);
  EXPECT_EQ(carried.shortfall,
            history_db_carry_over::Carried::Shortfall::kNone);
  EXPECT_EQ(ReadFile(old_db), before);
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_EQ(
      QueryColumn(reader.get(),
                  "SELECT id || '|' || url || '|' || ifnull(title, 'NULL') || "
                  "'|' || is_product_page || '|' || transition_type || '|' || "
                  "ifnull(length(title), '') FROM visits ORDER BY visit_time;"),
      (std::vector<std::string>{
          "1|https://a.example/|A|0|0|1", "3|https://b.example/|NULL|0|0|",
          "7|https://e.example/|" + ("Tall " + std::string(16379, '0')) +
              "|0|0|16384",
          "501|https://f.example/|Far|0|0|3"}));
  EXPECT_EQ(QueryColumn(reader.get(), "SELECT url FROM closed_tabs;"),
            std::vector<std::string>{"https://g.example/"});
  EXPECT_EQ(QueryColumn(reader.get(), "SELECT input_time FROM omnibar_inputs;"),
            std::vector<std::string>{"8"});
  // New visits get ids past those handed out.
  EXPECT_EQ(
      QueryColumn(reader.get(),
                  "SELECT seq FROM sqlite_sequence WHERE name = 'visits';"),
      std::vector<std::string>{"501"});
}

}  // namespace
}  // namespace client::testing
