/*
 * Exercises a per-profile store of watched products and searches that is filled from JSON reports,
 * read back as WatchingData values and optionally kept in a file between runs. The store outlives
 * a test, so both fixtures bring it back to signed out and empty before each one. The first group
 * works on the state in memory: parsing, replacement, sign-out and reads during updates. The
 * second attaches a file under a temporary HOME with RestoreFrom, writes it with Save, and
 * imitates a new process by detaching, clearing and loading again.
 */
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"

namespace client::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class WatchingCacheTest : public ::testing::Test {
 protected:
  // The cache is one per process: start each test signed out and empty.
  void SetUp() override {
    // An update without isSignedIn keeps the current flag, so "{}" alone would leave a test signed
    // in after one that signed in. The sign-out has to be explicit.
    cache()->SetSignedIn(false);
    cache()->UpdateFromJSON("{}");
  }

  static PennyloomWatchingCache* cache() {
    return PennyloomWatchingCache::ForProfile("Default");
  }
};

// Of the six product entries three are kept: an empty path, a missing path and a non-object are
// dropped, while /p/3 stays although its other members have the wrong types. Of the three searches
// only /s/1 has a path. The lists and the object end in trailing commas, which the parser has to
// accept.
constexpr char kFullUpdate[] = R"({
  "action": "watchingUpdate",
  "isSignedIn": true,
  "products": [
    {"path": "/p/1", "title": "Lamp", "image": "lamp.png", "price": 19.5,
     "currency": "EUR", "time_updated": 1700000000123.9},
    {"path": "/p/2", "title": "Chair", "price": 40},
    {"path": "", "title": "no path"},
    {"title": "missing path"},
    "not an object",
    {"path": "/p/3", "title": 7, "price": "cheap", "currency": null},
  ],
  "searches": [
    {"path": "/s/1", "name": "lamps", "include": "brass", "time_updated": 5},
    {"name": "missing path"},
    42,
  ],
})";

TEST_F(WatchingCacheTest, UpdateReadsItemsWithTheirDefaults) {
  cache()->UpdateFromJSON(kFullUpdate);

  const WatchingData data = cache()->GetData();
  EXPECT_TRUE(data.signed_in);
  EXPECT_GT(data.last_updated, 0);

  ASSERT_EQ(data.products.size(), 3u);
  const WatchedProductItem& lamp = data.products[0];
  EXPECT_EQ(lamp.path, "/p/1");
  EXPECT_EQ(lamp.title, "Lamp");
  EXPECT_EQ(lamp.image, "lamp.png");
  EXPECT_DOUBLE_EQ(lamp.price, 19.5);
  EXPECT_EQ(lamp.currency, "EUR");
  // The fraction is cut off, not rounded: 1700000000123.9 reads as 1700000000123.
  EXPECT_EQ(lamp.time_updated, 1700000000123);
  const WatchedProductItem& chair = data.products[1];
  EXPECT_DOUBLE_EQ(chair.price, 40);
  // USD stands in only for an absent currency. A currency that is present but null, as in /p/3,
  // reads as empty instead.
  EXPECT_EQ(chair.currency, "USD");
  EXPECT_EQ(chair.image, "");
  EXPECT_EQ(chair.time_updated, 0);
  // Members of the wrong type read as empty or zero.
  const WatchedProductItem& odd = data.products[2];
  EXPECT_EQ(odd.title, "");
  EXPECT_DOUBLE_EQ(odd.price, 0);
  EXPECT_EQ(odd.currency, "");

  ASSERT_EQ(data.searches.size(), 1u);
  EXPECT_EQ(data.searches[0].path, "/s/1");
  EXPECT_EQ(data.searches[0].name, "lamps");
  EXPECT_EQ(data.searches[0].include, "brass");
  EXPECT_EQ(data.searches[0].time_updated, 5);
}

TEST_F(WatchingCacheTest, UnreadableInputChangesNothing) {
  cache()->UpdateFromJSON(kFullUpdate);
  const WatchingData before = cache()->GetData();

  // Covers empty text, plain words, a cut-off object, and two valid JSON values that are not
  // objects. The last two are refused with the same message as a syntax error.
  for (const char* text : {"", "not json", "[1, 2]", "\"text\"", "{\"a\": "}) {
    SCOPED_TRACE(text);
    StderrCapture capture;
    cache()->UpdateFromJSON(text);
    EXPECT_THAT(capture.Finish(),
                HasSubstr("PENNYLOOM-WATCHING: Failed to parse JSON"));

    const WatchingData after = cache()->GetData();
    EXPECT_EQ(after.products.size(), before.products.size());
    EXPECT_EQ(after.searches.size(), before.searches.size());
    EXPECT_EQ(after.signed_in, before.signed_in);
    // A refused report must not count as an update, so the time stays as well as the lists.
    EXPECT_EQ(after.last_updated, before.last_updated);
  }
}

TEST_F(WatchingCacheTest, UpdateReplacesListsAndKeepsAbsentFlag) {
  cache()->UpdateFromJSON(kFullUpdate);
  WaitForNextMillisecond();

  // An absent isSignedIn and an absent list are treated differently: the flag keeps its value, but
  // the missing searches empty that list.
  cache()->UpdateFromJSON(R"({"products": [{"path": "/p/9"}]})");
  WatchingData data = cache()->GetData();
  EXPECT_TRUE(data.signed_in);
  ASSERT_EQ(data.products.size(), 1u);
  EXPECT_EQ(data.products[0].path, "/p/9");
  EXPECT_THAT(data.searches, IsEmpty());

  const int64_t previous_update = data.last_updated;
  // Without the wait both updates could fall in the same millisecond, and the strict comparison
  // below would fail.
  WaitForNextMillisecond();
  cache()->UpdateFromJSON("{}");
  data = cache()->GetData();
  EXPECT_TRUE(data.signed_in);
  EXPECT_THAT(data.products, IsEmpty());
  EXPECT_GT(data.last_updated, previous_update);
}

TEST_F(WatchingCacheTest, SigningOutForgetsTheLists) {
  cache()->UpdateFromJSON(kFullUpdate);
  StderrCapture capture;

  cache()->SetSignedIn(false);
  // Signing in again must not bring back what the sign-out dropped.
  cache()->SetSignedIn(true);

  const std::string log = capture.Finish();
  EXPECT_THAT(log, HasSubstr("PENNYLOOM-WATCHING: Auth state changed - "
                             "signed_in=false"));
  EXPECT_THAT(log, HasSubstr("PENNYLOOM-WATCHING: Auth state changed - "
                             "signed_in=true"));
  const WatchingData data = cache()->GetData();
  EXPECT_TRUE(data.signed_in);
  EXPECT_THAT(data.products, IsEmpty());
  EXPECT_THAT(data.searches, IsEmpty());
}

// Readers on other threads always see one whole update: every update has as
// many products as searches, all named after the same round.
TEST_F(WatchingCacheTest, ConcurrentReadersSeeWholeSnapshots) {
  auto make_update = [](int round) {
    // The count runs from 1 to 4, so neighbouring rounds differ in both size and tag and a mixture
    // of two shows. Round 6, for example, gives three products /p/6 and three searches /s/6.
    const int count = 1 + round % 4;
    const std::string tag = std::to_string(round);
    std::string products, searches;
    for (int i = 0; i < count; ++i) {
      products += R"({"path": "/p/)" + tag + R"("},)";
      searches += R"({"path": "/s/)" + tag + R"("},)";
    }
    return "{\"products\": [" + products + "], \"searches\": [" + searches +
           "]}";
  };

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const WatchingData data = cache()->GetData();
        // Equal sizes are checked first, which keeps the index below valid for both lists. The
        // empty state before the first round also counts as whole.
        bool whole = data.products.size() == data.searches.size();
        for (size_t i = 0; whole && i < data.products.size(); ++i) {
          // Dropping the three characters of "/p/" or "/s/" leaves the round: "/p/17" and "/s/17"
          // both give "17".
          whole = data.products[i].path.substr(3) ==
                  data.searches[i].path.substr(3);
        }
        if (!whole) {
          ++torn;
        }
      }
    });
  }

  {
    // The updates log a line each; keep them out of the test output.
    StderrCapture quiet;
    for (int round = 0; round < 2000; ++round) {
      cache()->UpdateFromJSON(make_update(round));
    }
  }
  done = true;
  // The readers use done and torn by reference, so they have to end before those go out of scope.
  for (std::thread& reader : readers) {
    reader.join();
  }

  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(cache()->GetData().products[0].path, "/p/1999");
}

// The copy kept between runs: in its file under a temporary HOME.
class WatchingCacheFileTest : public TempHomeTest {
 protected:
  void SetUp() override {
    // The base comes first because the storage path taken below depends on the temporary HOME.
    TempHomeTest::SetUp();
    cache()->RestoreFrom(std::string());
    cache()->SetSignedIn(false);
    cache()->UpdateFromJSON("{}");
    path_ = PennyloomWatchingCache::StoragePath("Default");
  }
  void TearDown() override {
    // The cache lives on after the test, so it lets go of the file before the temporary HOME is
    // torn down.
    cache()->RestoreFrom(std::string());
    TempHomeTest::TearDown();
  }

  static PennyloomWatchingCache* cache() {
    return PennyloomWatchingCache::ForProfile("Default");
  }

  // A new run: what is in memory goes, what is in the file comes.
  void Restart() {
    // Detaching comes first so that the clearing is not tied to the file. Without the clearing,
    // values left in memory could pass for restored ones.
    cache()->RestoreFrom(std::string());
    cache()->SetSignedIn(false);
    cache()->UpdateFromJSON("{}");
    cache()->RestoreFrom(path_);
  }

  std::string path_;
};

TEST_F(WatchingCacheFileTest, TheSignedInUserAndTheListsComeBackAfterARestart) {
  EXPECT_EQ(path_, (AppSupportDir() / "Default" / "watching.json").string());
  // No file yet: nothing changes.
  cache()->RestoreFrom(path_);
  // A missing file still completes the restore.
  EXPECT_TRUE(cache()->IsRestored());
  EXPECT_FALSE(cache()->GetData().signed_in);

  cache()->UpdateFromJSON(kFullUpdate);
  cache()->Save();
  // The permissions must be exactly read and write for the owner, with nothing for group or
  // others.
  EXPECT_EQ(
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::status(path_).permissions());

  Restart();
  const WatchingData data = cache()->GetData();
  EXPECT_TRUE(data.signed_in);
  ASSERT_EQ(data.products.size(), 3u);
  EXPECT_EQ(data.products[0].path, "/p/1");
  EXPECT_EQ(data.products[0].title, "Lamp");
  EXPECT_DOUBLE_EQ(data.products[0].price, 19.5);
  EXPECT_EQ(data.products[0].currency, "EUR");
  EXPECT_EQ(data.products[0].time_updated, 1700000000123);
  ASSERT_EQ(data.searches.size(), 1u);
  EXPECT_EQ(data.searches[0].include, "brass");

  // Signed out and saved, the next run starts signed out with no lists.
  cache()->SetSignedIn(false);
  cache()->Save();
  Restart();
  EXPECT_FALSE(cache()->GetData().signed_in);
  EXPECT_THAT(cache()->GetData().products, IsEmpty());
}

TEST_F(WatchingCacheFileTest, OnlyAChangeIsWritten) {
  cache()->RestoreFrom(path_);
  cache()->UpdateFromJSON(kFullUpdate);
  cache()->Save();
  // Gone behind the cache's back: the same report again writes nothing.
  std::filesystem::remove(path_);
  // The repeated report arrives at a later time, so this also shows that a new update time alone
  // is not a change worth writing.
  WaitForNextMillisecond();
  cache()->UpdateFromJSON(kFullUpdate);
  cache()->Save();
  EXPECT_FALSE(std::filesystem::exists(path_));

  cache()->UpdateFromJSON(R"({"isSignedIn": true, "products": []})");
  cache()->Save();
  EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(WatchingCacheFileTest, ADamagedFileIsSetAsideAndReplaced) {
  // A cut-off object, valid JSON that is not an object, and plain text all count as damage.
  for (const char* text : {"{\"isSignedIn\": tr", "[true]", "signed in"}) {
    SCOPED_TRACE(text);
    std::filesystem::create_directories(
        std::filesystem::path(path_).parent_path());
    WriteFile(path_, text);
    {
      StderrCapture quiet;
      Restart();
    }
    EXPECT_FALSE(cache()->GetData().signed_in);
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_TRUE(std::filesystem::exists(path_ + ".bad"));
    // Left in place, this file would satisfy the check for ".bad" in the next round.
    std::filesystem::remove(path_ + ".bad");

    // After setting the damaged file aside the cache is still attached to the path, so a save
    // creates a good file there.
    cache()->SetSignedIn(true);
    cache()->Save();
    Restart();
    EXPECT_TRUE(cache()->GetData().signed_in);
    std::filesystem::remove(path_);
  }
}

// Each profile keeps its own copy in its own folder; the private windows'
// copy has no file.
TEST_F(WatchingCacheFileTest, EachProfileKeepsItsOwnCopy) {
  PennyloomWatchingCache* errands =
      PennyloomWatchingCache::ForProfile("Errands");
  ASSERT_NE(errands, cache());
  const std::string errands_path =
      PennyloomWatchingCache::StoragePath("Errands");
  EXPECT_EQ(errands_path,
            (AppSupportDir() / "Errands" / "watching.json").string());
  // An empty profile name has an empty path, and restoring from an empty path means nothing is
  // written.
  EXPECT_EQ("", PennyloomWatchingCache::StoragePath(""));
  cache()->RestoreFrom(path_);
  errands->RestoreFrom(errands_path);

  errands->UpdateFromJSON(kFullUpdate);
  errands->Save();
  cache()->Save();
  EXPECT_TRUE(errands->GetData().signed_in);
  EXPECT_FALSE(cache()->GetData().signed_in);
  EXPECT_THAT(ReadFile(errands_path), HasSubstr("/p/1"));
  EXPECT_THAT(ReadFile(path_), Not(HasSubstr("/p/1")));

  // The fixture resets only the Default profile, so this one is detached and emptied here; the
  // sign-out also drops its lists.
  errands->RestoreFrom(std::string());
  errands->SetSignedIn(false);
}

TEST_F(WatchingCacheFileTest, WithoutAFileNothingIsWritten) {
  cache()->RestoreFrom(std::string());
  cache()->UpdateFromJSON(kFullUpdate);
  cache()->Save();
  EXPECT_FALSE(std::filesystem::exists(path_));
  // Not even the folder may be created when there is no file to write.
  EXPECT_FALSE(std::filesystem::exists(AppSupportDir()));
}

}  // namespace
}  // namespace client::testing
