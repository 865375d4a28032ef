// A History.db whose pages are damaged, found by the quick check at opening
// or by any statement later: the file is set aside with the notice, history
// goes on in a new one that holds what still read of the old one, and every
// write that waited (this start's own and those kept at the last quit) is
// made there; the kept file goes only once they are.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/kept_writes_file.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

constexpr int kOldVisits = 400;
constexpr char kKeptRun[] = "fedcba9876543210fedcba9876543210";

// The pages of the tables and indexes |names| (page 1, the header's, never).
std::vector<int64_t> PagesOf(const fs::path& db,
                             const std::vector<std::string>& names) {
  OtherConnection reader(db.string());
  std::vector<int64_t> pages;
  for (const std::string& name : names) {
    for (const std::string& page :
         QueryColumn(reader.get(), "SELECT pageno FROM dbstat WHERE name = '" +
                                       name + "' AND pageno > 1;")) {
      pages.push_back(std::stoll(page));
    }
  }
  return pages;
}

// The indexes of |table|, its search index's tables.
std::vector<std::string> IndexesOf(const fs::path& db,
                                   const std::string& table) {
  OtherConnection reader(db.string());
  return QueryColumn(reader.get(),
                     "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                     "tbl_name = '" +
                         table + "';");
}

// Writes noise over |pages| of the file, as a failing disk or a stray
// program would.
void GarblePages(const fs::path& db, const std::vector<int64_t>& pages) {
  ASSERT_THAT(pages, Not(IsEmpty()));
  constexpr size_t kPageSize = 4096;
  std::mt19937 random(57);
  std::string noise(kPageSize, '\0');
  const int fd = open(db.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (int64_t page : pages) {
    for (char& c : noise) {
      c = static_cast<char>(random());
    }
    ASSERT_EQ(pwrite(fd, noise.data(), noise.size(),
                     static_cast<off_t>((page - 1) * kPageSize)),
              static_cast<ssize_t>(kPageSize));
  }
  close(fd);
}

class DamagedHistoryDbTest : public TempHomeTest {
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
  fs::path KeptWritesPath() const { return HistoryDbPath().string() + "-kept"; }

  // Runs the task loop, the window's page shown, until |done| holds.
  bool RunUntil(const std::function<bool()>& done) {
    storage()->OnWindowPageLoaded();
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
  }
  bool WaitForQueueToEmpty() {
    return RunUntil([this] { return storage()->QueuedWriteCount() == 0; });
  }

  // A History.db of many visits, a bookmark and a closed tab, closed as at
  // quit: everything is in the file itself.
  void MakeHistory() {
    OpenDefaultDatabase();
    for (int i = 0; i < kOldVisits; ++i) {
      ASSERT_TRUE(history()->AddVisit(
          "https://old.example/product/" + std::to_string(i),
          "An old product page with a title of some length " +
              std::to_string(i)));
    }
    ASSERT_TRUE(PennyloomBookmarksManager::GetInstance()->AddBookmark(
        "https://old.example/bookmarked", "Old bookmark"));
    ASSERT_TRUE(history()->AddClosedTab("https://old.example/closed", "Old"));
    storage()->CloseForQuit();
  }

  // Two visits that waited at the last quit, kept beside History.db.
  void KeepTwoVisits() {
    kept_writes_file::Writer writer(KeptWritesPath().string());
    for (int i = 1; i <= 2; ++i) {
      QueuedWrite queued;
      queued.run = kKeptRun;
      queued.number = i;
      queued.write = {
          HistoryWriteKind::kAddVisit,
          {int64_t{kOldVisits + i}, "https://kept.example/" + std::to_string(i),
           std::string("Kept"), int64_t{1700000000000 + i}}};
      writer.Add(queued);
    }
    ASSERT_TRUE(writer.Commit());
  }

  // The one notice told: History.db was set aside as |aside|.
  void ExpectSetAsideNotice(const fs::path& aside) {
    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0], HasSubstr("(History.db) could not be read"));
    EXPECT_THAT(notices[0], HasSubstr(aside.string()));
  }

  std::vector<std::string> Urls(const char* sql) {
    OtherConnection reader(HistoryDbPath().string());
    return QueryColumn(reader.get(), sql);
  }
};

// Each kind of damage inside the file, its header intact or the file cut:
// the check at opening finds it before anything is written there. The file
// is set aside as it was, and the new one holds the old visits that still
// read, then the kept visits and the new ones, each once.
TEST_F(DamagedHistoryDbTest, DamageFoundAtOpeningKeepsWhatWaitedAndWhatIsNew) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& db)> damage;
    // How many old visits still read; -1: some.
    int old_visits_read;
  };
  const Case cases[] = {
      {"visits' pages garbled, header intact",
       [](const fs::path& db) { GarblePages(db, PagesOf(db, {"visits"})); }, 0},
      {"index pages garbled",
       [](const fs::path& db) {
         GarblePages(db, PagesOf(db, IndexesOf(db, "visits")));
       },
       kOldVisits},
      {"search index pages garbled",
       [](const fs::path& db) {
         GarblePages(db, PagesOf(db, {"visits_fts_data", "visits_fts_idx"}));
       },
       kOldVisits},
      {"cut short",
       [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) / 2); },
       -1},
      // No write of the start touches these pages: only the check sees them.
      {"closed tabs' pages garbled",
       [](const fs::path& db) {
         GarblePages(db, PagesOf(db, {"closed_tabs"}));
       },
       kOldVisits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storage()->CloseForQuit();
    data_notices::ResetForTesting();
    fs::remove_all(AppSupportDir());
    ASSERT_NO_FATAL_FAILURE(MakeHistory());
    c.damage(HistoryDbPath());
    KeepTwoVisits();
    const std::string damaged = ReadFile(HistoryDbPath());

    OpenDefaultDatabase();
    for (int i = 1; i <= 3; ++i) {
      EXPECT_TRUE(
          history()->AddVisit("https://new.example/" + std::to_string(i), "N"));
    }
    ASSERT_TRUE(WaitForQueueToEmpty());

    const fs::path aside = HistoryDbPath().string() + ".bad";
    ExpectSetAsideNotice(aside);
    EXPECT_EQ(ReadFile(aside), damaged);
    EXPECT_FALSE(fs::exists(KeptWritesPath()));
    EXPECT_THAT(
        Urls("SELECT url FROM visits WHERE url NOT LIKE 'https://old.%';"),
        UnorderedElementsAre("https://kept.example/1", "https://kept.example/2",
                             "https://new.example/1", "https://new.example/2",
                             "https://new.example/3"));
    const std::vector<std::string> old_visits =
        Urls("SELECT count(*) FROM visits WHERE url LIKE 'https://old.%';");
    if (c.old_visits_read >= 0) {
      EXPECT_THAT(old_visits, ElementsAre(std::to_string(c.old_visits_read)));
    }
    EXPECT_THAT(Urls("SELECT count(DISTINCT id) = count(*) FROM visits;"),
                ElementsAre("1"));
    if (c.old_visits_read >= 0) {
      EXPECT_THAT(Urls("SELECT url FROM bookmarks;"),
                  ElementsAre("https://old.example/bookmarked"));
    }
    EXPECT_THAT(Urls("PRAGMA quick_check;"), ElementsAre("ok"));
  }
}

// Damage the check can't see (the search index's records garbled, its pages
// whole) is found by the search that reads it: the database is set aside
// then, its visits carried over, and visits go on in the new one, whose
// search index is whole.
TEST_F(DamagedHistoryDbTest, DamageFoundByASearchStartsAfresh) {
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  {
    OtherConnection other(HistoryDbPath().string());
    other.Run(
        "UPDATE visits_fts_data SET block = randomblob(length(block)) "
        "WHERE id > 10;");
  }
  OpenDefaultDatabase();
  ASSERT_TRUE(RunUntil([this] {
    return history()->AddVisit("https://new.example/probe", "P") &&
           storage()->QueuedWriteCount() == 0;
  }));
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());

  // Text no recent visit holds: the search reads the index.
  history()->SearchVisits("zzzz", 5);
  EXPECT_TRUE(history()->AddVisit("https://new.example/after", "After"));
  ASSERT_TRUE(WaitForQueueToEmpty());

  ExpectSetAsideNotice(HistoryDbPath().string() + ".bad");
  // The probe (made until it went through) and the visit after the damage.
  EXPECT_THAT(
      Urls("SELECT url FROM visits WHERE url NOT LIKE 'https://old.%' "
           "GROUP BY url ORDER BY max(id);"),
      ElementsAre("https://new.example/probe", "https://new.example/after"));
  EXPECT_THAT(
      Urls("SELECT count(*) FROM visits WHERE url LIKE 'https://old.%';"),
      ElementsAre(std::to_string(kOldVisits)));
  EXPECT_THAT(history()->SearchVisits("after", 5), SizeIs(1));
  EXPECT_THAT(history()->SearchVisits("zzzz", 5), IsEmpty());
  EXPECT_THAT(history()->SearchVisits("length 399", 5), SizeIs(1));
}

// The file is garbled while the browser runs, and writes wait for another
// program's lock: when the lock goes, the first of them finds the damage.
// The file is set aside, and every waiting write, the one that found the
// damage too, is made in the new database, in order.
TEST_F(DamagedHistoryDbTest, DamageFoundLaterKeepsTheWaitingWrites) {
  ASSERT_NO_FATAL_FAILURE(MakeHistory());
  OpenDefaultDatabase();
  ASSERT_TRUE(RunUntil([this] {
    return history()->AddVisit("https://new.example/probe", "P") &&
           storage()->QueuedWriteCount() == 0;
  }));

  OtherConnection holder(HistoryDbPath().string());
  // Everything in the file itself, none of it in the log.
  holder.Run("PRAGMA wal_checkpoint(TRUNCATE);");
  holder.Run("BEGIN IMMEDIATE;");
  EXPECT_TRUE(history()->AddVisit("https://new.example/1", "One"));
  EXPECT_TRUE(PennyloomBookmarksManager::GetInstance()->AddBookmark(
      "https://new.example/1", "One"));
  EXPECT_TRUE(history()->AddVisit("https://new.example/2", "Two"));
  EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  GarblePages(HistoryDbPath(), PagesOf(HistoryDbPath(), {"visits"}));
  // The other program's write makes the browser read the file again.
  holder.Run("PRAGMA user_version = 7; COMMIT;");

  ASSERT_TRUE(WaitForQueueToEmpty());

  ExpectSetAsideNotice(HistoryDbPath().string() + ".bad");
  EXPECT_THAT(Urls("SELECT url FROM visits ORDER BY id;"),
              ElementsAre("https://new.example/1", "https://new.example/2"));
  EXPECT_THAT(
      Urls("SELECT url FROM bookmarks ORDER BY id;"),
      ElementsAre("https://old.example/bookmarked", "https://new.example/1"));
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
}

}  // namespace
}  // namespace client::testing
