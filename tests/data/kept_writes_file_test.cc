// The file that keeps waiting writes over a quit: what is written reads back
// the same, whatever bytes the fields hold, a write at a time; a file that is
// not whole, or holds anything but writes the browser makes (statements of an
// older version among them), reads as damaged, never as fewer or other
// writes.

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/data/kept_writes_file.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using Opened = kept_writes_file::Reader::Opened;

constexpr char kRun[] = "0123456789abcdef0123456789abcdef";

// One write of every kind, with texts of any bytes: the older shapes of
// kinds too (see HistoryWriteKind).
std::vector<QueuedWrite> EveryKindOfWrite() {
  std::vector<QueuedWrite> writes;
  for (int kind = 0;
       kind <=
       static_cast<int>(HistoryWriteKind::kUpdateNewestVisitIdentifierProduct);
       ++kind) {
    QueuedWrite queued;
    queued.run = kind % 2 ? kRun : "fedcba9876543210";
    queued.number = kind + 1;
    queued.write.kind = static_cast<HistoryWriteKind>(kind);
    for (const HistoryWriteField& field :
         HistoryWriteFields(queued.write.kind)) {
      if (field.is_text) {
        std::string text =
            std::string("line\nbreak\n\nend 1 x\r\0bytes\xff", 26) + field.name;
        queued.write.fields.emplace_back(std::move(text));
      } else {
        queued.write.fields.emplace_back(int64_t{INT64_MIN + kind});
      }
    }
    writes.push_back(queued);
  }
  return writes;
}

void ExpectSameWrite(const QueuedWrite& read, const QueuedWrite& written) {
  EXPECT_EQ(read.run, written.run);
  EXPECT_EQ(read.number, written.number);
  EXPECT_EQ(read.write.kind, written.write.kind);
  EXPECT_EQ(read.write.fields, written.write.fields);
}

class KeptWritesFileTest : public TempHomeTest {
 protected:
  fs::path KeptPath() const { return home() / "History.db-kept"; }

  void Save(const std::vector<QueuedWrite>& writes) {
    kept_writes_file::Writer writer(KeptPath().string());
    for (const QueuedWrite& write : writes) {
      writer.Add(write);
    }
    ASSERT_TRUE(writer.Commit());
  }

  Opened OpenText(const std::string& text) {
    WriteFile(KeptPath(), text);
    kept_writes_file::Reader reader;
    return reader.Open(KeptPath().string());
  }
};

TEST_F(KeptWritesFileTest, WritesReadBackAsTheyWereOneAtATime) {
  const std::vector<QueuedWrite> writes = EveryKindOfWrite();
  Save(writes);
  struct stat info;
  ASSERT_EQ(stat(KeptPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  kept_writes_file::Reader reader;
  ASSERT_EQ(reader.Open(KeptPath().string()), Opened::kWhole);
  ASSERT_EQ(reader.count(), writes.size());
  QueuedWrite read;
  ASSERT_TRUE(reader.Next(&read));
  ExpectSameWrite(read, writes[0]);

  // A transaction that could not be kept reads its writes again.
  const kept_writes_file::Reader::Position second = reader.position();
  ASSERT_TRUE(reader.Next(&read));
  reader.Rewind(second);
  EXPECT_EQ(reader.left(), writes.size() - 1);
  for (size_t i = 1; i < writes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(reader.Next(&read));
    ExpectSameWrite(read, writes[i]);
  }
  EXPECT_FALSE(reader.Next(&read));
  EXPECT_EQ(reader.left(), 0u);

  // No writes is a whole file too.
  Save({});
  kept_writes_file::Reader empty;
  EXPECT_EQ(empty.Open(KeptPath().string()), Opened::kWhole);
  EXPECT_EQ(empty.count(), 0u);
}

// Saved again while some are made: the file holds the writes not made yet,
// as they were, then the new ones.
TEST_F(KeptWritesFileTest, TheWritesNotMadeYetAreKeptAgain) {
  const std::vector<QueuedWrite> writes = EveryKindOfWrite();
  Save(writes);
  kept_writes_file::Reader reader;
  ASSERT_EQ(reader.Open(KeptPath().string()), Opened::kWhole);
  QueuedWrite read;
  ASSERT_TRUE(reader.Next(&read));
  ASSERT_TRUE(reader.Next(&read));

  QueuedWrite next;
  next.run = kRun;
  next.number = 99;
  next.write = {HistoryWriteKind::kRemoveBookmark, {std::string("https://a")}};
  {
    kept_writes_file::Writer writer(KeptPath().string());
    writer.AddRest(reader);
    writer.Add(next);
    ASSERT_TRUE(writer.Commit());
  }

  kept_writes_file::Reader again;
  ASSERT_EQ(again.Open(KeptPath().string()), Opened::kWhole);
  ASSERT_EQ(again.count(), writes.size() - 1);
  for (size_t i = 2; i < writes.size(); ++i) {
    ASSERT_TRUE(again.Next(&read));
    ExpectSameWrite(read, writes[i]);
  }
  ASSERT_TRUE(again.Next(&read));
  ExpectSameWrite(read, next);
  // The first reader still reads the file it opened.
  ASSERT_TRUE(reader.Next(&read));
  ExpectSameWrite(read, writes[2]);
}

TEST_F(KeptWritesFileTest, AFileCutShortOrChangedIsDamaged) {
  // A text, a number and a write without fields.
  const std::vector<QueuedWrite> every_kind = EveryKindOfWrite();
  Save({every_kind[static_cast<int>(HistoryWriteKind::kAddVisit)],
        every_kind[static_cast<int>(HistoryWriteKind::kClearVisits)]});
  const std::string text = ReadFile(KeptPath());
  // Cut anywhere, the file is damaged.
  for (size_t length = 0; length < text.size(); ++length) {
    ASSERT_EQ(OpenText(text.substr(0, length)), Opened::kDamaged) << length;
  }
  // Any one byte changed, the file is damaged.
  for (size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    ASSERT_EQ(OpenText(changed), Opened::kDamaged) << i;
  }
  EXPECT_EQ(OpenText(text + "x"), Opened::kDamaged);
  EXPECT_EQ(OpenText("garbage"), Opened::kDamaged);
  EXPECT_EQ(OpenText(text), Opened::kWhole);
  fs::remove(KeptPath());
  kept_writes_file::Reader missing;
  EXPECT_EQ(missing.Open(KeptPath().string()), Opened::kMissing);
}

// A whole file, its checksum right, that holds anything but the writes the
// browser makes is damage: never run, never guessed at.
TEST_F(KeptWritesFileTest, AnythingButTheBrowsersWritesIsDamage) {
  const std::string kFirst = "pennyloom kept history writes 2";
  const std::string kWrite = std::string("write ") + kRun + " 1 ";
  const std::string kBookmark = kWrite +
                                "bookmark.add\n"
                                "url text 9\nhttps://a\n"
                                "title text 1\nA\n"
                                "time int 5\n";
  // The writes as they are read, the cases changed from them.
  ASSERT_EQ(OpenText(KeptWritesText(kFirst, kBookmark, 1)), Opened::kWhole);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"statements an older version kept", KeptStatementsText()},
      {"a statement in the new file",
       KeptWritesText(
           kFirst, kWrite + "sql\nsql text 22\nDELETE FROM bookmarks;\n", 1)},
      {"a kind the browser doesn't make",
       KeptWritesText(kFirst, kWrite + "bookmarks.clear\n", 1)},
      {"a field the kind doesn't have",
       KeptWritesText(kFirst, kBookmark + "where text 4\n1=1;\n", 1)},
      {"a field missing",
       KeptWritesText(
           kFirst, kWrite + "bookmark.add\nurl text 9\nhttps://a\ntime int 5\n",
           1)},
      {"the fields out of order",
       KeptWritesText(
           kFirst,
           kWrite + "bookmark.add\ntitle text 1\nA\nurl text 9\nhttps://a\n"
                    "time int 5\n",
           1)},
      {"a number as text",
       KeptWritesText(
           kFirst,
           kWrite + "bookmark.add\nurl text 9\nhttps://a\ntitle text 1\nA\n"
                    "time text 1\n5\n",
           1)},
      {"a text longer than any write holds",
       KeptWritesText(kFirst,
                      kWrite + "bookmark.remove\nurl text " +
                          std::to_string(kMaxHistoryTextBytes + 1) + "\n" +
                          std::string(kMaxHistoryTextBytes + 1, 'u') + "\n",
                      1)},
      {"fewer writes than counted", KeptWritesText(kFirst, kBookmark, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenText(c.text), Opened::kDamaged);
  }
}

// A title longer than the browser writes now, as an earlier version kept
// it, is cut as the browser cuts one (never inside a character) and only
// that much of it is held; a title longer than any version wrote is damage.
TEST_F(KeptWritesFileTest, AnEarlierVersionsLongTitleIsCutAsItIsRead) {
  const std::string kFirst = "pennyloom kept history writes 2";
  const auto title_write = [](const std::string& title) {
    return std::string("write ") + kRun + " 1 visit.title\ntitle text " +
           std::to_string(title.size()) + "\n" + title + "\nid int 7\n";
  };
  // "é" is two bytes, its second one past the bound.
  std::string title(kMaxHistoryTitleBytes - 1, 't');
  title += "\xc3\xa9";
  title.resize(kMaxKeptTextBytes, 'u');
  WriteFile(KeptPath(), KeptWritesText(kFirst, title_write(title), 1));

  kept_writes_file::Reader reader;
  ASSERT_EQ(reader.Open(KeptPath().string()), Opened::kWhole);
  QueuedWrite read;
  ASSERT_TRUE(reader.Next(&read));
  ASSERT_EQ(read.write.kind, HistoryWriteKind::kUpdateVisitTitle);
  EXPECT_EQ(std::get<std::string>(read.write.fields[0]),
            std::string(kMaxHistoryTitleBytes - 1, 't'));
  EXPECT_EQ(std::get<int64_t>(read.write.fields[1]), 7);

  title += "u";
  EXPECT_EQ(OpenText(KeptWritesText(kFirst, title_write(title), 1)),
            Opened::kDamaged);
}

TEST_F(KeptWritesFileTest, AFileOfAnyKindIsDamagedUnread) {
  fs::create_directories(KeptPath() / "inside");
  kept_writes_file::Reader folder;
  EXPECT_EQ(folder.Open(KeptPath().string()), Opened::kDamaged);
  fs::remove_all(KeptPath());
  ASSERT_EQ(mkfifo(KeptPath().c_str(), 0600), 0);
  kept_writes_file::Reader fifo;
  EXPECT_EQ(fifo.Open(KeptPath().string()), Opened::kDamaged);
}

}  // namespace
}  // namespace client::testing
