// Data files found damaged at start: each is set aside as "<name>.bad", the
// user is told once what was set aside and where the copy is, and a whole
// JSON value followed by junk is still used.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/damaged_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class DamagedFilesTest : public TempHomeTest {
 protected:
  fs::path DefaultDir() const { return AppSupportDir() / "Default"; }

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

TEST_F(DamagedFilesTest, StorageThatCantBeOpenedIsToldAbout) {
  // History.db is a folder: nothing can be kept.
  fs::create_directories(HistoryDbPath() / "inside");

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
