// The file that keeps waiting writes over a quit: what is written reads back
// the same, whatever bytes the values hold, and a file that is not whole
// reads as damaged, never as fewer or other writes.

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pennyloom/browser/data/kept_writes_file.h"

namespace client::testing {
namespace {

std::deque<QueuedWrite> SampleWrites() {
  std::deque<QueuedWrite> writes;
  QueuedWrite visit;
  visit.run = "0123456789abcdef0123456789abcdef";
  visit.number = 7;
  visit.write.statements = {
      {"INSERT INTO visits (url, title, visit_time) VALUES (?, ?, ?);",
       {std::string("https://shop.example/a b"),
        std::string("line\nbreak\n\nend 1 x\r\0bytes\xff", 26),
        int64_t{1700000000000}}}};
  writes.push_back(visit);
  QueuedWrite closed;
  closed.run = "fedcba9876543210fedcba9876543210";
  closed.number = 1;
  closed.write.statements = {
      {"DELETE FROM closed_tabs WHERE id NOT IN (SELECT id FROM closed_tabs "
       "ORDER BY closed_time DESC LIMIT 9);",
       {}},
      {"INSERT INTO closed_tabs (url, title, closed_time) VALUES (?, ?, ?);",
       {std::string(), std::string("\n"), int64_t{INT64_MIN}}},
      {"DELETE FROM visits WHERE id = ?;", {int64_t{-1}}}};
  writes.push_back(closed);
  return writes;
}

TEST(KeptWritesFileTest, WritesReadBackAsTheyWere) {
  const std::deque<QueuedWrite> writes = SampleWrites();

  std::vector<QueuedWrite> read;
  ASSERT_TRUE(kept_writes_file::Parse(kept_writes_file::Format(writes), &read));

  ASSERT_EQ(read.size(), writes.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].run, writes[i].run);
    EXPECT_EQ(read[i].number, writes[i].number);
    ASSERT_EQ(read[i].write.statements.size(),
              writes[i].write.statements.size());
    for (size_t k = 0; k < read[i].write.statements.size(); ++k) {
      EXPECT_EQ(read[i].write.statements[k].sql,
                writes[i].write.statements[k].sql);
      EXPECT_EQ(read[i].write.statements[k].values,
                writes[i].write.statements[k].values);
    }
  }
  // No writes is a whole file too.
  EXPECT_TRUE(kept_writes_file::Parse(kept_writes_file::Format({}), &read));
  EXPECT_TRUE(read.empty());
}

TEST(KeptWritesFileTest, AFileCutShortOrChangedIsDamaged) {
  const std::string text = kept_writes_file::Format(SampleWrites());
  std::vector<QueuedWrite> read;
  // Cut anywhere, the file is damaged.
  for (size_t length = 0; length < text.size(); ++length) {
    ASSERT_FALSE(kept_writes_file::Parse(text.substr(0, length), &read))
        << length;
    EXPECT_TRUE(read.empty());
  }
  // Any one byte changed, the file is damaged.
  for (size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    ASSERT_FALSE(kept_writes_file::Parse(changed, &read)) << i;
  }
  EXPECT_FALSE(kept_writes_file::Parse(text + "x", &read));
  EXPECT_FALSE(kept_writes_file::Parse("garbage", &read));
  EXPECT_FALSE(kept_writes_file::Parse(std::string(), &read));
}

}  // namespace
}  // namespace client::testing
