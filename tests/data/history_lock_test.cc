// History.db shared with another program: while a second connection holds
// the write lock, what the browser records waits and reaches the database,
// in order, once the lock is released.

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/kept_writes_file.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "support/small_disk.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

int FileMode(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

class HistoryLockTest : public TempHomeTest {
 protected:
  void SetUp() override {
    EnsureApplication();
    TempHomeTest::SetUp();
    OpenDefaultDatabase();
  }

  PennyloomHistoryManager* history() {
    return PennyloomHistoryManager::GetInstance();
  }
  PennyloomStorageManager* storage() {
    return PennyloomStorageManager::GetInstance();
  }
  PennyloomBookmarksManager* bookmarks() {
    return PennyloomBookmarksManager::GetInstance();
  }

  // Runs the task loop, the window's page shown, until no write waits.
  bool WaitForQueueToEmpty() {
    storage()->OnWindowPageLoaded();
    QDeadlineTimer deadline(120000);
    while (storage()->QueuedWriteCount() > 0 && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return storage()->QueuedWriteCount() == 0;
  }

  // Runs the task loop until |reader| sees |count| rows from |sql|.
  std::vector<std::string> WaitForRows(sqlite3* reader,
                                       const std::string& sql,
                                       size_t count,
                                       int column = 0) {
    QDeadlineTimer deadline(120000);
    std::vector<std::string> rows = QueryColumn(reader, sql, column);
    while (rows.size() < count && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
      rows = QueryColumn(reader, sql, column);
    }
    return rows;
  }

  fs::path KeptWritesPath() const { return HistoryDbPath().string() + "-kept"; }

  // The writes every test of keeping makes while they can't go through:
  // one of each kind a user notices.
  void MakeWritesThatWait() {
    EXPECT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", "Lamp"));
    EXPECT_TRUE(history()->AddVisit("https://shop.example/lamp", "Lamp"));
    EXPECT_TRUE(history()->AddClosedTab("https://shop.example/c", "C"));
    EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  }

  // |count| visits that waited at the last quit, kept beside History.db,
  // each titled with |title_bytes| bytes.
  void KeepVisits(int count, size_t title_bytes) {
    kept_writes_file::Writer writer(KeptWritesPath().string());
    const std::string title(title_bytes, 't');
    for (int i = 1; i <= count; ++i) {
      QueuedWrite queued;
      queued.run = "fedcba9876543210fedcba9876543210";
      queued.number = i;
      queued.write = {HistoryWriteKind::kAddVisit,
                      {int64_t{i}, "https://shop.example/" + std::to_string(i),
                       title + std::to_string(i), int64_t{1000 + i}}};
      writer.Add(queued);
    }
    ASSERT_TRUE(writer.Commit());
  }

  // What MakeWritesThatWait made is in the database, once.
  void ExpectWritesMadeOnce(sqlite3* reader) {
    EXPECT_THAT(QueryColumn(reader, "SELECT url FROM bookmarks;"),
                ElementsAre("https://shop.example/lamp"));
    EXPECT_THAT(QueryColumn(reader, "SELECT url FROM visits;"),
                ElementsAre("https://shop.example/lamp"));
    EXPECT_THAT(QueryColumn(reader, "SELECT url FROM closed_tabs;"),
                ElementsAre("https://shop.example/c"));
  }
};

TEST_F(HistoryLockTest, WritesMadeWhileLockedReachTheDatabaseInOrder) {
  const std::string path = HistoryDbPath().string();
  OtherConnection holder(path);
  OtherConnection reader(path);
  holder.Run("BEGIN IMMEDIATE;");

  // Each write waits out the busy timeout or queues behind the first one:
  // every one is accepted.
  const std::optional<int64_t> a =
      history()->AddVisit("https://shop.example/a", "first title");
  ASSERT_TRUE(a);
  WaitForNextMillisecond();
  EXPECT_TRUE(history()->UpdateVisitTitle(*a, "A"));
  const std::optional<int64_t> b =
      history()->AddVisit("https://shop.example/b", "B");
  ASSERT_TRUE(b);
  EXPECT_TRUE(history()->UpdateVisitProductPage(*b, true, "miner-1"));
  EXPECT_TRUE(history()->AddOmnibarInput("lamp", "search", ""));
  EXPECT_TRUE(history()->AddClosedTab("https://shop.example/c", "C"));
  EXPECT_GT(storage()->QueuedWriteCount(), 0u);
  EXPECT_TRUE(QueryColumn(reader.get(), "SELECT url FROM visits;").empty());

  holder.Run("COMMIT;");

  EXPECT_THAT(WaitForRows(reader.get(), "SELECT url FROM closed_tabs;", 1),
              ElementsAre("https://shop.example/c"));
  EXPECT_EQ(storage()->QueuedWriteCount(), 0u);
  const char* kVisits =
      "SELECT url, title, is_product_page, miner_id FROM visits ORDER BY id;";
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 0),
              ElementsAre("https://shop.example/a", "https://shop.example/b"));
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 1), ElementsAre("A", "B"));
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 2), ElementsAre("0", "1"));
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 3),
              ElementsAre("NULL", "miner-1"));
  // A visit keeps the time it was made, not the time it was written.
  const std::vector<std::string> times =
      QueryColumn(reader.get(), "SELECT visit_time FROM visits ORDER BY id;");
  ASSERT_EQ(times.size(), 2u);
  EXPECT_LE(std::stoll(times[0]), std::stoll(times[1]));
  EXPECT_THAT(
      QueryColumn(reader.get(), "SELECT input_text FROM omnibar_inputs;"),
      ElementsAre("lamp"));
  // The search index followed the rows written late.
  ASSERT_TRUE(storage()->HasSearchIndex("visits"));
  EXPECT_EQ(history()->SearchVisits("shop.example/b", 5).size(), 1u);
}

// Visits of one address recorded while the lock is held: each one's later
// title and address reach its own row.
TEST_F(HistoryLockTest, WaitingVisitsAreChangedThroughTheirOwnRows) {
  const std::string path = HistoryDbPath().string();
  OtherConnection holder(path);
  OtherConnection reader(path);
  holder.Run("BEGIN IMMEDIATE;");

  const std::optional<int64_t> first =
      history()->AddVisit("https://shop.example/p", "first");
  const std::optional<int64_t> second =
      history()->AddVisit("https://shop.example/p", "second");
  ASSERT_TRUE(first && second);
  EXPECT_GT(storage()->QueuedWriteCount(), 0u);
  EXPECT_TRUE(history()->UpdateVisitTitle(*first, "first, titled"));
  EXPECT_TRUE(history()->MoveVisit(*second, "https://shop.example/p?moved",
                                   "second, moved"));
  holder.Run("COMMIT;");

  ASSERT_TRUE(WaitForQueueToEmpty());
  const char* kVisits = "SELECT id, url, title FROM visits ORDER BY id;";
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 0),
              ElementsAre(std::to_string(*first), std::to_string(*second)));
  EXPECT_THAT(
      QueryColumn(reader.get(), kVisits, 1),
      ElementsAre("https://shop.example/p", "https://shop.example/p?moved"));
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 2),
              ElementsAre("first, titled", "second, moved"));
}

// The visits the last run kept at quit, still waiting for the lock at this
// start, keep their ids: no visit of this start gets one of them. Visits
// kept as the browser kept them before they were changed through their rows
// are made as they were meant: one added without an id gets one as it is
// made, never one handed out already, and a title or a move finds the
// newest visit of its address.
TEST_F(HistoryLockTest, VisitIdsKeptAtQuitAreNotHandedOutAgain) {
  const std::string kWrite = "write 0123456789abcdef0123456789abcdef ";
  auto text = [](const std::string& name, const std::string& value) {
    return name + " text " + std::to_string(value.size()) + "\n" + value + "\n";
  };
  const std::string kept =
      kWrite + "1 visit.add\nid int 4000000000\n" +
      text("url", "https://shop.example/kept") + text("title", "Kept") +
      "time int 1000\n" +
      // Kept before visits had their rows' ids.
      kWrite + "2 visit.add\n" + text("url", "https://shop.example/older") +
      text("title", "Older") + "time int 1001\n" + kWrite + "3 visit.title\n" +
      text("title", "Older, titled") +
      text("url", "https://shop.example/older") + kWrite + "4 visit.move\n" +
      text("url", "https://shop.example/kept?moved") +
      text("title", "Kept, moved") + "time int 1002\n" +
      text("from_url", "https://shop.example/kept");
  storage()->CloseForQuit();
  WriteFile(KeptWritesPath(),
            KeptWritesText("pennyloom kept history writes 2", kept, 4));

  const std::string path = HistoryDbPath().string();
  OtherConnection holder(path);
  holder.Run("BEGIN IMMEDIATE;");
  OpenDefaultDatabase();
  ASSERT_EQ(storage()->QueuedWriteCount(), 4u);
  const std::optional<int64_t> id =
      history()->AddVisit("https://shop.example/new", "New");
  ASSERT_TRUE(id);
  EXPECT_GT(*id, 4000000000);
  EXPECT_TRUE(history()->UpdateVisitTitle(*id, "New, titled"));
  holder.Run("COMMIT;");

  ASSERT_TRUE(WaitForQueueToEmpty());
  OtherConnection reader(path);
  const char* kVisits =
      "SELECT id, url || ' ' || title FROM visits ORDER BY visit_time;";
  EXPECT_THAT(QueryColumn(reader.get(), kVisits, 1),
              ElementsAre("https://shop.example/older Older, titled",
                          "https://shop.example/kept?moved Kept, moved",
                          "https://shop.example/new New, titled"));
  const std::vector<std::string> ids = QueryColumn(reader.get(), kVisits, 0);
  ASSERT_THAT(ids, SizeIs(3));
  EXPECT_EQ(ids[1], "4000000000");
  EXPECT_EQ(ids[2], std::to_string(*id));
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
}

// The kept file holds records, not statements: a closed tab another
// program put there with an address no reopened tab may open is left out as
// the writes are made; the browser's own closed tabs around it are made.
TEST_F(HistoryLockTest, KeptClosedTabsNoTabMayOpenAreLeftOut) {
  const std::string kWrite = "write 0123456789abcdef0123456789abcdef ";
  const std::vector<std::string> urls = {
      "https://shop.example/closed",
      "javascript:document.title='ran'",
      " JavaScript:document.title='ran'",
      "data:text/html,<title>ran</title>",
      "file:///etc/passwd",
      "view-source:https://shop.example/",
      "blob:https://shop.example/0b8e4a1c-5a6d-4a3e-9d0f-1c2b3a4d5e6f",
      "pennyloom://app/history",
      "http://shop.example/later"};
  std::string kept;
  for (size_t i = 0; i < urls.size(); ++i) {
    kept += kWrite + std::to_string(i + 1) + " closed_tab.add\nurl text " +
            std::to_string(urls[i].size()) + "\n" + urls[i] +
            "\ntitle text 6\nClosed\ntime int " + std::to_string(1000 + i) +
            "\n";
  }
  storage()->CloseForQuit();
  WriteFile(KeptWritesPath(),
            KeptWritesText("pennyloom kept history writes 2", kept,
                           static_cast<int>(urls.size())));

  OpenDefaultDatabase();
  ASSERT_TRUE(WaitForQueueToEmpty());

  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(
      QueryColumn(reader.get(),
                  "SELECT url FROM closed_tabs ORDER BY closed_time;"),
      ElementsAre("https://shop.example/closed", "http://shop.example/later"));
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
}

// A kept record passes the rules of the live write it stands for: visits
// and bookmarks another program put in the kept file with a script, data,
// source-view, local file or browser page address are left out as the writes
// are made (a visit moved to such an address keeps its own), in any letter
// case and in every shape a visit was kept in; the web addresses around
// them are made, in order.
TEST_F(HistoryLockTest, KeptVisitsAndBookmarksTakeOnlyWhatTheirLiveWritesTake) {
  const std::vector<std::string> refused = {"javascript:document.title='ran'",
                                            "JavaScript:document.title='ran'",
                                            " javascript:document.title='ran'",
                                            "java\tscript:document.title='ran'",
                                            "data:text/html,<title>ran</title>",
                                            "DATA:text/html,<title>ran</title>",
                                            "view-source:https://shop.example/",
                                            "file:///etc/passwd",
                                            "pennyloom://app/history"};
  const std::string kWeb = "https://shop.example/kept";
  const std::string kLater = "http://shop.example/later";
  auto text = [](const std::string& name, const std::string& value) {
    return name + " text " + std::to_string(value.size()) + "\n" + value + "\n";
  };
  std::string kept;
  int count = 0;
  auto write = [&](const std::string& kind, const std::string& fields) {
    kept += "write 0123456789abcdef0123456789abcdef " +
            std::to_string(++count) + " " + kind + "\n" + fields;
  };
  int64_t time = 1000;
  int64_t visit_id = 100;
  auto add_all = [&](const std::string& url) {
    const std::string at = "time int " + std::to_string(++time) + "\n";
    write("visit.add", "id int " + std::to_string(visit_id++) + "\n" +
                           text("url", url) + text("title", "Visit") + at);
    write("visit.add", text("url", url) + text("title", "Older visit") + at);
    write("bookmark.add", text("url", url) + text("title", "Bookmark") + at);
  };
  add_all(kWeb);
  for (const std::string& url : refused) {
    add_all(url);
    // The first visit, moved there through its row and through its address.
    write("visit.move", text("url", url) + text("title", "Moved") +
                            "time int 5000\nid int 100\n");
    write("visit.move", text("url", url) + text("title", "Moved") +
                            "time int 5000\n" + text("from_url", kWeb));
  }
  add_all(kLater);
  storage()->CloseForQuit();
  WriteFile(KeptWritesPath(),
            KeptWritesText("pennyloom kept history writes 2", kept, count));

  OpenDefaultDatabase();
  ASSERT_TRUE(WaitForQueueToEmpty());

  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(QueryColumn(reader.get(),
                          "SELECT url || ' ' || title FROM visits "
                          "ORDER BY visit_time, id;"),
              ElementsAre(kWeb + " Visit", kWeb + " Older visit",
                          kLater + " Visit", kLater + " Older visit"));
  EXPECT_THAT(QueryColumn(reader.get(),
                          "SELECT url FROM bookmarks ORDER BY created_time;"),
              ElementsAre(kWeb, kLater));
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());

  // The live writes refuse the same.
  for (const std::string& url : refused) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(history()->AddVisit(url, "Live"));
    EXPECT_FALSE(bookmarks()->AddBookmark(url, "Live"));
  }
}

TEST_F(HistoryLockTest, DeletionsAndClearingWaitBehindTheVisitsTheyFollow) {
  const std::string path = HistoryDbPath().string();
  ASSERT_TRUE(history()->AddVisit("https://shop.example/old", "old"));
  OtherConnection holder(path);
  OtherConnection reader(path);
  holder.Run("BEGIN IMMEDIATE;");

  EXPECT_TRUE(history()->ClearAllHistory());
  EXPECT_TRUE(history()->AddVisit("https://shop.example/new", "new"));
  holder.Run("COMMIT;");

  QDeadlineTimer deadline(120000);
  while (storage()->QueuedWriteCount() > 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/new"));
  EXPECT_TRUE(history()->SearchVisits("shop.example/old", 5).empty());
}

TEST_F(HistoryLockTest, BookmarkChangesMadeWhileLockedLandAfterwards) {
  const std::string path = HistoryDbPath().string();
  ASSERT_TRUE(bookmarks()->AddBookmark("https://shop.example/old", "Old"));
  ASSERT_TRUE(history()->AddOmnibarInput("old lamp", "search", ""));
  OtherConnection holder(path);
  OtherConnection reader(path);
  holder.Run("BEGIN IMMEDIATE;");

  EXPECT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", "Lamp"));
  EXPECT_TRUE(bookmarks()->RemoveBookmark("https://shop.example/old"));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/lamp", "Lamp"));
  EXPECT_GT(storage()->QueuedWriteCount(), 0u);
  // A retry finds the lock still held and keeps the writes.
  EXPECT_FALSE(storage()->RetryQueuedWrites());
  EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/old"));

  holder.Run("COMMIT;");

  ASSERT_TRUE(WaitForQueueToEmpty());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/lamp"));
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/lamp"));
  // A lock is no failure to tell the user about.
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
}

// Writes that find the disk full wait, and land once there is room; the user
// is told once that their data can't be saved. The disk is a small tmpfs.
TEST_F(HistoryLockTest, WritesMadeOnAFullDiskLandWhenThereIsRoom) {
  storage()->Close();
  test_support::SmallDisk disk(AppSupportDir() / "Default", 4 << 20);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.error();
  }
  OpenDefaultDatabase();
  ASSERT_TRUE(pennyloom_http::WriteSettingsFile(R"({"token":"abc"})"));
  ASSERT_TRUE(disk.Fill());
  // Large enough that the database's log must grow.
  const std::string title(256 * 1024, 't');

  EXPECT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", title));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/lamp", title));
  EXPECT_TRUE(history()->AddOmnibarInput("lamp", "search", ""));
  EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  EXPECT_FALSE(pennyloom_http::WriteSettingsFile(R"({"token":"new"})"));
  EXPECT_EQ(pennyloom_http::ReadSettingsFile(), R"({"token":"abc"})");
  std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0], HasSubstr("Your data can't be saved"));

  disk.MakeRoom();

  ASSERT_TRUE(WaitForQueueToEmpty());
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/lamp"));
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/lamp"));
  EXPECT_THAT(
      QueryColumn(reader.get(), "SELECT input_text FROM omnibar_inputs;"),
      ElementsAre("lamp"));
  EXPECT_TRUE(pennyloom_http::WriteSettingsFile(R"({"token":"new"})"));
  // Told once per start.
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
  storage()->Close();
}

TEST_F(HistoryLockTest, OpeningWhileLockedKeepsTheSearchIndexes) {
  ASSERT_TRUE(history()->AddVisit("https://shop.example/lamp", "Desk lamp"));
  ASSERT_TRUE(history()->AddOmnibarInput("desk lamp", "search", ""));
  OtherConnection holder(HistoryDbPath().string());
  holder.Run("BEGIN IMMEDIATE;");

  // A new window opens the database again while the lock is held.
  EXPECT_TRUE(storage()->InitializeForProfile("Default"));
  EXPECT_TRUE(storage()->HasSearchIndex("visits"));
  EXPECT_TRUE(storage()->HasSearchIndex("omnibar_inputs"));
  EXPECT_GE(storage()->GetVisitsTimeBackstep(), 0);
  EXPECT_EQ(history()->SearchVisits("desk lamp", 5).size(), 1u);
  EXPECT_EQ(history()->GetRecentOmnibarInputs("lamp", 5).size(), 1u);
  holder.Run("ROLLBACK;");
}

// Writes still waiting at quit (another program holds the lock) are kept
// beside History.db; the next start makes them, once, and removes the file.
TEST_F(HistoryLockTest, WritesWaitingAtQuitAreMadeAtTheNextStart) {
  const std::string path = HistoryDbPath().string();
  {
    OtherConnection holder(path);
    holder.Run("BEGIN IMMEDIATE;");
    MakeWritesThatWait();

    storage()->CloseForQuit();

    EXPECT_EQ(storage()->QueuedWriteCount(), 0u);
    EXPECT_TRUE(fs::is_regular_file(KeptWritesPath()));
    EXPECT_EQ(FileMode(KeptWritesPath()), 0600);
    holder.Run("COMMIT;");
  }

  // The next start, the lock gone. The writes wait while the window that
  // opened the database shows its page: they don't hold it back.
  OpenDefaultDatabase();
  OtherConnection reader(path);
  QDeadlineTimer a_while(500);
  while (!a_while.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              IsEmpty());

  ASSERT_TRUE(WaitForQueueToEmpty());
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
  ExpectWritesMadeOnce(reader.get());
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
  // They were made through a small cache; the searches have theirs back.
  EXPECT_THAT(QueryColumn(storage()->GetHistoryDb(), "PRAGMA cache_size;"),
              ElementsAre("-8192"));
}

// The lock is still held at the next start: the kept writes wait there, ahead
// of that start's own, and go through in order when it is released.
TEST_F(HistoryLockTest, KeptWritesWaitAheadOfTheNextStartsOwn) {
  const std::string path = HistoryDbPath().string();
  OtherConnection holder(path);
  holder.Run("BEGIN IMMEDIATE;");
  MakeWritesThatWait();
  storage()->CloseForQuit();

  OpenDefaultDatabase();
  EXPECT_EQ(storage()->QueuedWriteCount(), 3u);
  EXPECT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", "Renamed"));
  holder.Run("COMMIT;");

  ASSERT_TRUE(WaitForQueueToEmpty());
  OtherConnection reader(path);
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT title FROM bookmarks;"),
              ElementsAre("Renamed"));
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
}

// A start that ends after making the kept writes but before removing their
// file (a crash, a kill) finds the file again: nothing is made twice. The
// file is held in place by mounting it over itself, which no unlink can
// remove.
TEST_F(HistoryLockTest, KeptWritesFoundAgainAreNotMadeTwice) {
  const std::string path = HistoryDbPath().string();
  {
    OtherConnection holder(path);
    holder.Run("BEGIN IMMEDIATE;");
    MakeWritesThatWait();
    storage()->CloseForQuit();
    holder.Run("COMMIT;");
  }
  const std::string kept = KeptWritesPath().string();
  if (mount(kept.c_str(), kept.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot hold the file in place: " << strerror(errno);
  }
  OpenDefaultDatabase();
  storage()->CloseForQuit();
  umount2(kept.c_str(), MNT_DETACH);
  ASSERT_TRUE(fs::exists(KeptWritesPath()));

  OpenDefaultDatabase();

  ASSERT_TRUE(WaitForQueueToEmpty());
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
  OtherConnection reader(path);
  ExpectWritesMadeOnce(reader.get());
  // The notes of what was made go with the file.
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT * FROM queued_writes_made;"),
              IsEmpty());
}

// A kept file that is damaged is set aside like any data file, with the
// notice; the database opens as usual.
TEST_F(HistoryLockTest, DamagedKeptWritesAreSetAsideAndToldAbout) {
  {
    OtherConnection holder(HistoryDbPath().string());
    holder.Run("BEGIN IMMEDIATE;");
    MakeWritesThatWait();
    storage()->CloseForQuit();
    holder.Run("COMMIT;");
  }
  const std::string whole = ReadFile(KeptWritesPath());
  struct Case {
    const char* what;
    void (*make)(const fs::path& path, const std::string& whole);
  };
  const Case cases[] = {
      {"cut short",
       [](const fs::path& path, const std::string& whole) {
         WriteFile(path, whole.substr(0, whole.size() / 2));
       }},
      {"one byte changed",
       [](const fs::path& path, const std::string& whole) {
         std::string changed = whole;
         changed[changed.find("lamp")] = 'L';
         WriteFile(path, changed);
       }},
      {"a FIFO",
       [](const fs::path& path, const std::string&) {
         fs::remove(path);
         mkfifo(path.c_str(), 0600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storage()->CloseForQuit();
    data_notices::ResetForTesting();
    fs::remove(fs::path(KeptWritesPath().string() + ".bad"));
    c.make(KeptWritesPath(), whole);

    OpenDefaultDatabase();

    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0], HasSubstr("History.db-kept"));
    EXPECT_THAT(notices[0], HasSubstr(KeptWritesPath().string() + ".bad"));
    EXPECT_TRUE(
        fs::exists(fs::symlink_status(KeptWritesPath().string() + ".bad")));
    EXPECT_EQ(storage()->QueuedWriteCount(), 0u);
    EXPECT_TRUE(history()->AddVisit("https://shop.example/next", "Next"));
    OtherConnection reader(HistoryDbPath().string());
    EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
                IsEmpty());
  }
}

// A kept file of statements, as an older version kept its writes, checksum
// and all, is damage: set aside with the notice, never run.
TEST_F(HistoryLockTest, KeptStatementsAreSetAsideNeverRun) {
  ASSERT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", "Lamp"));
  storage()->CloseForQuit();
  const std::string statements = KeptStatementsText();
  WriteFile(KeptWritesPath(), statements);

  OpenDefaultDatabase();
  QCoreApplication::processEvents();

  EXPECT_EQ(storage()->QueuedWriteCount(), 0u);
  const std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0], HasSubstr("History.db-kept"));
  EXPECT_THAT(notices[0], HasSubstr(KeptWritesPath().string() + ".bad"));
  EXPECT_EQ(ReadFile(KeptWritesPath().string() + ".bad"), statements);
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/lamp"));
}

// A start that ends while it makes many kept writes (another program takes
// the lock between two of its transactions, and keeps it past the quit)
// keeps the ones not made yet, with that start's own after them; the next
// start makes each once, in order.
TEST_F(HistoryLockTest, KeptWritesLeftAtAQuitAreKeptAgainAndMadeOnce) {
  const std::string path = HistoryDbPath().string();
  storage()->CloseForQuit();
  constexpr int kKept = 1200;
  {
    kept_writes_file::Writer writer(KeptWritesPath().string());
    for (int i = 1; i <= kKept; ++i) {
      QueuedWrite queued;
      queued.run = "fedcba9876543210fedcba9876543210";
      queued.number = i;
      const std::string url = "https://shop.example/" + std::to_string(i);
      queued.write = {
          HistoryWriteKind::kAddVisit,
          {int64_t{i}, url, std::string("Kept"), int64_t{1000 + i}}};
      if (i == kKept) {
        queued.write = {HistoryWriteKind::kAddBookmark,
                        {url, std::string("Kept"), int64_t{1000 + i}}};
      }
      writer.Add(queued);
    }
    ASSERT_TRUE(writer.Commit());
  }
  OtherConnection holder(path);
  OpenDefaultDatabase();
  ASSERT_EQ(storage()->QueuedWriteCount(), static_cast<size_t>(kKept));
  // This start's own write waits behind the kept ones.
  EXPECT_TRUE(bookmarks()->AddBookmark(
      "https://shop.example/" + std::to_string(kKept), "Renamed"));
  // The other program takes the lock once the first transaction is in.
  sqlite3_wal_hook(
      storage()->GetHistoryDb(),
      [](void* other, sqlite3* db, const char*, int) {
        sqlite3_wal_hook(db, nullptr, nullptr);
        static_cast<OtherConnection*>(other)->Run("BEGIN IMMEDIATE;");
        return SQLITE_OK;
      },
      &holder);
  storage()->OnWindowPageLoaded();
  QDeadlineTimer deadline(120000);
  while (sqlite3_get_autocommit(holder.get()) && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  const size_t left = storage()->QueuedWriteCount();
  ASSERT_GT(left, 1u);
  ASSERT_LT(left, static_cast<size_t>(kKept));

  storage()->CloseForQuit();
  holder.Run("COMMIT;");
  kept_writes_file::Reader kept;
  ASSERT_EQ(kept.Open(KeptWritesPath().string()),
            kept_writes_file::Reader::Opened::kWhole);
  EXPECT_EQ(kept.count(), left);

  OpenDefaultDatabase();
  ASSERT_TRUE(WaitForQueueToEmpty());

  OtherConnection reader(path);
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT count(*) FROM visits;"),
              ElementsAre(std::to_string(kKept - 1)));
  EXPECT_THAT(
      QueryColumn(reader.get(), "SELECT count(DISTINCT url) FROM visits;"),
      ElementsAre(std::to_string(kKept - 1)));
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT title FROM bookmarks;"),
              ElementsAre("Renamed"));
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT * FROM queued_writes_made;"),
              IsEmpty());
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
}

// Thousands of kept writes are made a slice at a time, each its own task:
// the task loop runs between two slices, where the window takes the user's
// keys and paints, and finds some of them made and some still waiting.
TEST_F(HistoryLockTest, KeptWritesAreMadeASliceATask) {
  constexpr int kKept = 4000;
  storage()->CloseForQuit();
  ASSERT_NO_FATAL_FAILURE(KeepVisits(kKept, 200));
  OpenDefaultDatabase();
  ASSERT_EQ(storage()->QueuedWriteCount(), static_cast<size_t>(kKept));

  storage()->OnWindowPageLoaded();
  // The waiting count each time the loop had run its tasks once.
  std::set<size_t> seen_between;
  QDeadlineTimer deadline(120000);
  while (storage()->QueuedWriteCount() > 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    seen_between.insert(storage()->QueuedWriteCount());
  }
  ASSERT_EQ(storage()->QueuedWriteCount(), 0u);
  seen_between.erase(0);
  seen_between.erase(kKept);
  EXPECT_GE(seen_between.size(), 2u)
      << "the kept writes were made in " << seen_between.size() + 1 << " tasks";
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT count(*) FROM visits;"),
              ElementsAre(std::to_string(kKept)));
}

// The kept writes are made through a cache of their own, of 1 MiB, though
// they touch many times that: the pages they leave cached are no more than
// it holds, and a start with them keeps no more memory than one without.
TEST_F(HistoryLockTest, KeptWritesLeaveNoMoreThanTheirSmallCache) {
  constexpr int kKept = 3000;
  constexpr int kCacheBytes = 1024 * 1024;
  storage()->CloseForQuit();
  ASSERT_NO_FATAL_FAILURE(KeepVisits(kKept, 2000));
  OpenDefaultDatabase();
  OtherConnection reader(HistoryDbPath().string());
  auto bytes = [&reader] {
    return std::stoll(QueryColumn(reader.get(), "PRAGMA page_count;")[0]) *
           std::stoll(QueryColumn(reader.get(), "PRAGMA page_size;")[0]);
  };
  const int64_t before = bytes();

  ASSERT_TRUE(WaitForQueueToEmpty());

  ASSERT_GT(bytes() - before, 8 * kCacheBytes)
      << "the writes touched too few pages to tell";
  int cached = 0;
  int largest = 0;
  ASSERT_EQ(sqlite3_db_status(storage()->GetHistoryDb(),
                              SQLITE_DBSTATUS_CACHE_USED, &cached, &largest,
                              /*resetFlg=*/0),
            SQLITE_OK);
  // A page's bookkeeping comes on top of its bytes.
  EXPECT_LE(cached, kCacheBytes * 5 / 4);
}

// A clean quit closes the database: its log and shared-memory files go.
TEST_F(HistoryLockTest, QuitLeavesNoLogBehind) {
  ASSERT_TRUE(history()->AddVisit("https://shop.example/a", "A"));
  ASSERT_TRUE(fs::exists(HistoryDbPath().string() + "-wal"));

  storage()->CloseForQuit();

  EXPECT_FALSE(fs::exists(HistoryDbPath().string() + "-wal"));
  EXPECT_FALSE(fs::exists(HistoryDbPath().string() + "-shm"));
  EXPECT_FALSE(fs::exists(KeptWritesPath()));
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/a"));
}

// Writes that find the disk full at quit are kept too, in the room reserved
// for that: the next start, with room again, makes them.
TEST_F(HistoryLockTest, WritesWaitingOnAFullDiskAtQuitAreKept) {
  storage()->Close();
  test_support::SmallDisk disk(AppSupportDir() / "Default", 4 << 20);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.error();
  }
  OpenDefaultDatabase();
  ASSERT_TRUE(disk.Fill());
  const std::string title(64 * 1024, 't');

  EXPECT_TRUE(bookmarks()->AddBookmark("https://shop.example/lamp", title));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/lamp", title));
  ASSERT_GT(storage()->QueuedWriteCount(), 0u);

  storage()->CloseForQuit();
  ASSERT_TRUE(fs::is_regular_file(KeptWritesPath()));
  disk.MakeRoom();
  OpenDefaultDatabase();

  ASSERT_TRUE(WaitForQueueToEmpty());
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM bookmarks;"),
              ElementsAre("https://shop.example/lamp"));
  EXPECT_THAT(QueryColumn(reader.get(), "SELECT url FROM visits;"),
              ElementsAre("https://shop.example/lamp"));
  // The room is reserved again for the next time.
  EXPECT_TRUE(fs::is_regular_file(storage()->GetRoomReservePath()));
  // Only that saves failed was told: nothing was lost.
  const std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0], HasSubstr("Your data can't be saved"));
  storage()->Close();
}

// A disk already full at the first start: the tables can't be made. The
// user is told at once, the first visits wait, and the tables are made and
// the visits written once there is room.
TEST_F(HistoryLockTest, AFullDiskAtStartKeepsTheFirstVisits) {
  storage()->Close();
  fs::remove_all(AppSupportDir());
  test_support::SmallDisk disk(AppSupportDir() / "Default", 4 << 20);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.error();
  }
  ASSERT_TRUE(disk.Fill());
  data_notices::ResetForTesting();

  EXPECT_TRUE(storage()->InitializeForProfile("Default"));

  std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_THAT(notices, SizeIs(1));
  EXPECT_THAT(notices[0], HasSubstr("Your data can't be saved"));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/first", "First"));
  EXPECT_TRUE(history()->AddVisit("https://shop.example/second", "Second"));
  EXPECT_EQ(storage()->QueuedWriteCount(), 2u);

  disk.MakeRoom();

  ASSERT_TRUE(WaitForQueueToEmpty());
  OtherConnection reader(HistoryDbPath().string());
  EXPECT_THAT(
      QueryColumn(reader.get(), "SELECT url FROM visits ORDER BY id;"),
      ElementsAre("https://shop.example/first", "https://shop.example/second"));
  EXPECT_TRUE(storage()->HasSearchIndex("visits"));
  EXPECT_EQ(history()->SearchVisits("shop.example/second", 5).size(), 1u);
  EXPECT_THAT(data_notices::TakePending(), IsEmpty());
  storage()->Close();
}

}  // namespace
}  // namespace client::testing
