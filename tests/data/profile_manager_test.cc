#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_test_util.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::SizeIs;

class ProfileManagerTest : public TempHomeTest {
 protected:
  // Starts the manager afresh, as a new process would, on the files under
  // the temporary HOME.
  PennyloomProfileManager* StartManager() {
    PennyloomProfileManager::ResetForTesting();
    return PennyloomProfileManager::GetInstance();
  }

  fs::path ProfilesFile() const { return AppSupportDir() / "profiles.json"; }

  static std::vector<std::string> Names(
      const std::vector<ProfileInfo>& profiles) {
    std::vector<std::string> names;
    for (const ProfileInfo& profile : profiles) {
      names.push_back(profile.name);
    }
    return names;
  }

  // The names listed in "profiles.json" on disk, in file order.
  std::vector<std::string> NamesOnDisk() const {
    CefRefPtr<CefValue> value =
        CefParseJSON(ReadFile(ProfilesFile()), JSON_PARSER_RFC);
    EXPECT_TRUE(value && value->GetType() == VTYPE_DICTIONARY);
    std::vector<std::string> names;
    if (!value || value->GetType() != VTYPE_DICTIONARY) {
      return names;
    }
    CefRefPtr<CefListValue> list = value->GetDictionary()->GetList("profiles");
    for (size_t i = 0; list && i < list->GetSize(); ++i) {
      names.push_back(list->GetDictionary(i)->GetString("name").ToString());
    }
    return names;
  }

  std::set<std::string> AppSupportEntries() const {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(AppSupportDir())) {
      entries.insert(entry.path().filename().string());
    }
    return entries;
  }
};

TEST_F(ProfileManagerTest, FirstStartWritesTheDefaultProfile) {
  PennyloomProfileManager* manager = StartManager();

  const std::vector<ProfileInfo> profiles = manager->GetAvailableProfiles();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].name, "Default");
  EXPECT_EQ(profiles[0].display_name, "Default");
  EXPECT_TRUE(profiles[0].is_default);
  EXPECT_FALSE(profiles[0].is_guest);
  EXPECT_GT(profiles[0].created_time, 0);
  EXPECT_EQ(manager->GetCurrentProfileName(), "Default");
  EXPECT_EQ(PennyloomProfileManager::GetDefaultProfileName(), "Default");

  const std::string file = ReadFile(ProfilesFile());
  EXPECT_THAT(file, HasSubstr("\n"));  // Pretty-printed.
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default"));

  // A second start reads the same list back.
  const std::vector<ProfileInfo> again = StartManager()->GetAvailableProfiles();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].created_time, profiles[0].created_time);
  EXPECT_TRUE(again[0].is_default);
}

// A list that lost the default flag has it set again on its "Default"
// entry (no second entry of that name), or gains a "Default" entry.
TEST_F(ProfileManagerTest, ListWithoutDefaultFlagIsRepaired) {
  WriteFile(ProfilesFile(), R"({"profiles": [
    {"name": "Default", "display_name": "Default", "created_time": 5.0,
     "is_guest": false, "is_default": false},
    {"name": "Work", "display_name": "Work day", "created_time": 7,
     "is_guest": true, "is_default": false}
  ]})");

  std::vector<ProfileInfo> profiles = StartManager()->GetAvailableProfiles();

  EXPECT_THAT(Names(profiles), ElementsAre("Default", "Work"));
  EXPECT_EQ(profiles[0].created_time, 5);
  EXPECT_TRUE(profiles[0].is_default);
  EXPECT_EQ(profiles[1].display_name, "Work day");
  EXPECT_TRUE(profiles[1].is_guest);
  EXPECT_FALSE(profiles[1].is_default);
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default", "Work"));
  EXPECT_THAT(Names(StartManager()->GetAvailableProfiles()),
              ElementsAre("Default", "Work"));

  WriteFile(ProfilesFile(), R"({"profiles": [
    {"name": "Work", "display_name": "Work", "created_time": 7}
  ]})");
  profiles = StartManager()->GetAvailableProfiles();
  EXPECT_THAT(Names(profiles), ElementsAre("Work", "Default"));
  EXPECT_TRUE(profiles[1].is_default);
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Work", "Default"));
}

// A profile whose creation time is unknown (a repaired list, a time that
// can't be read) takes the time its folder was made, or the time it was
// found, never the start of the epoch.
TEST_F(ProfileManagerTest, UnknownCreationTimesTakeTheFoldersTime) {
  fs::create_directories(AppSupportDir() / "Default");
  const int64_t before = GetCurrentTimeMs();
  WriteFile(ProfilesFile(), R"({"profiles": [
    {"name": "Default", "display_name": "Default"},
    {"name": "Old", "display_name": "Old", "created_time": 0}
  ]})");

  const std::vector<ProfileInfo> profiles =
      StartManager()->GetAvailableProfiles();

  ASSERT_THAT(Names(profiles), ElementsAre("Default", "Old"));
  // Made a moment ago, at most a second before |before| on a file system
  // with coarse times.
  EXPECT_GT(profiles[0].created_time, before - 1000);
  EXPECT_LE(profiles[0].created_time, GetCurrentTimeMs());
  EXPECT_GE(profiles[1].created_time, before);
  // Kept: the next start shows the same dates.
  const std::vector<ProfileInfo> again = StartManager()->GetAvailableProfiles();
  EXPECT_EQ(again[0].created_time, profiles[0].created_time);
  EXPECT_EQ(again[1].created_time, profiles[1].created_time);
}

// A name is a profile's identity, its folder: an entry listing a name again
// is the same profile, so the list keeps the first one, the file is set
// aside as damaged, and deleting acts on the one profile of that name.
TEST_F(ProfileManagerTest, AProfileListedTwiceIsOneProfile) {
  const std::string contents = R"({"profiles": [
    {"name": "Default", "display_name": "Default", "is_default": true,
     "created_time": 5},
    {"name": "Work", "display_name": "Work", "created_time": 6},
    {"name": "Work", "display_name": "Work 2", "created_time": 7},
    {"name": "Work 2", "display_name": "Work", "created_time": 8}
  ]})";
  WriteFile(ProfilesFile(), contents);

  PennyloomProfileManager* manager = StartManager();
  std::vector<ProfileInfo> profiles = manager->GetAvailableProfiles();
  ASSERT_THAT(Names(profiles), ElementsAre("Default", "Work", "Work 2"));
  EXPECT_EQ(profiles[1].display_name, "Work");
  EXPECT_EQ(ReadFile(AppSupportDir() / "profiles.json.bad"), contents);
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default", "Work", "Work 2"));

  // Two rows that look alike: each deletion removes the profile it names.
  ASSERT_TRUE(manager->DeleteProfile("Work 2"));
  profiles = manager->GetAvailableProfiles();
  ASSERT_THAT(Names(profiles), ElementsAre("Default", "Work"));
  EXPECT_EQ(profiles[1].created_time, 6);
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default", "Work"));
}

// A name read from the file is the profile's folder: one that is no plain
// folder name (the application's own folder, a parent, a path, a name too
// long for the file system) is never used. The entry is left out and the
// file set aside, with the notice, as for a name listed twice.
TEST_F(ProfileManagerTest, NamesThatAreNoFolderNamesInTheFileAreSetAside) {
  for (const std::string& name :
       {std::string("."), std::string(".."), std::string("a/b"),
        std::string("../outside"), std::string(300, 'n')}) {
    SCOPED_TRACE(name.substr(0, 20));
    fs::remove_all(AppSupportDir());
    data_notices::ResetForTesting();
    const std::string contents = R"({"profiles": [
      {"name": "Default", "display_name": "Default", "is_default": true,
       "created_time": 5},
      {"name": ")" + name + R"(", "display_name": "Odd", "created_time": 6},
      {"name": "Work", "display_name": "Work", "created_time": 7}
    ]})";
    WriteFile(ProfilesFile(), contents);

    PennyloomProfileManager* manager = StartManager();

    EXPECT_THAT(Names(manager->GetAvailableProfiles()),
                ElementsAre("Default", "Work"));
    EXPECT_FALSE(manager->GetRequestContextForProfile(name));
    EXPECT_EQ(ReadFile(AppSupportDir() / "profiles.json.bad"), contents);
    EXPECT_THAT(NamesOnDisk(), ElementsAre("Default", "Work"));
    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0], HasSubstr("Your profile list (profiles.json)"));
    EXPECT_THAT(notices[0],
                HasSubstr("one entry naming no usable folder was left out"));
    // Nothing was made for it, inside the folder or beside it.
    EXPECT_EQ(AppSupportEntries(),
              (std::set<std::string>{"profiles.json", "profiles.json.bad"}));
  }
}

// The default flag marks "Default", whose folder holds the history the
// browser opens. A second flag, or the flag on another profile standing in
// for a missing "Default", is taken back to "Default", with the notice; the
// file as it was is kept aside.
TEST_F(ProfileManagerTest, DefaultFlagOnAnotherProfileIsRepairedAndToldAbout) {
  struct Case {
    const char* what;
    const char* profiles;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"two flags",
       R"({"name": "Work", "is_default": true, "created_time": 7},
          {"name": "Default", "is_default": true, "created_time": 5})",
       {"Work", "Default"}},
      {"the flag on another profile, without Default",
       R"({"name": "Work", "is_default": true, "created_time": 7})",
       {"Work", "Default"}},
      {"the flag on another profile, Default unflagged",
       R"({"name": "Default", "is_default": false, "created_time": 5},
          {"name": "Work", "is_default": true, "created_time": 7})",
       {"Default", "Work"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(AppSupportDir());
    data_notices::ResetForTesting();
    const std::string contents =
        std::string(R"({"profiles": [)") + c.profiles + "]}";
    WriteFile(ProfilesFile(), contents);

    PennyloomProfileManager* manager = StartManager();

    const std::vector<ProfileInfo> profiles = manager->GetAvailableProfiles();
    EXPECT_THAT(Names(profiles), ElementsAreArray(c.names));
    for (const ProfileInfo& profile : profiles) {
      EXPECT_EQ(profile.is_default, profile.name == "Default") << profile.name;
    }
    EXPECT_EQ(ReadFile(AppSupportDir() / "profiles.json.bad"), contents);
    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_THAT(notices[0], HasSubstr("Your profile list (profiles.json)"));
    // The repaired list is the one on disk: the next start is quiet.
    EXPECT_THAT(NamesOnDisk(), ElementsAreArray(c.names));
    EXPECT_TRUE(StartManager()->DeleteProfile("Work"));
    EXPECT_THAT(data_notices::TakePending(), ::testing::IsEmpty());
  }
}

// The notice of a repaired list says what was left out or changed, and that
// every other profile is kept: nothing is said to be lost that was kept.
TEST_F(ProfileManagerTest, TheNoticeSaysWhatWasRepaired) {
  struct Case {
    const char* what;
    const char* entries;
    const char* told;
  };
  const Case cases[] = {
      {"a middle entry without a usable name",
       R"({"name": "Default", "is_default": true},
          {"name": ".."}, {"name": "Work"})",
       "was repaired: one entry naming no usable folder was left out; every "
       "other profile is kept as it was."},
      {"the default flag moved",
       R"({"name": "Default"}, {"name": "Work", "is_default": true},
          {"name": "Home"})",
       "was repaired: the default mark on another profile went back to "
       "\"Default\"; every other profile is kept as it was."},
      {"a profile listed again",
       R"({"name": "Default", "is_default": true}, {"name": "Work"},
          {"name": "Work"}, {"name": "Home"})",
       "was repaired: one entry listing a profile a second time was left "
       "out; every other profile is kept as it was."},
      {"all of it",
       R"({"name": "Default", "is_default": true}, 7, {"name": "a/b"},
          {"name": "Work", "is_default": true}, {"name": "Work"})",
       "was repaired: 2 entries naming no usable folder were left out, one "
       "entry listing a profile a second time was left out and the default "
       "mark on another profile went back to \"Default\"; every other "
       "profile is kept as it was."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(AppSupportDir());
    data_notices::ResetForTesting();
    WriteFile(ProfilesFile(),
              std::string(R"({"profiles": [)") + c.entries + "]}");

    StartManager();

    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_THAT(notices, SizeIs(1));
    EXPECT_EQ(notices[0],
              "Your profile list (profiles.json) " + std::string(c.told) +
                  " The old file is kept at " + ProfilesFile().string() +
                  ".bad. Nothing else was changed.");
  }
}

TEST_F(ProfileManagerTest, CreateAndDeleteProfiles) {
  PennyloomProfileManager* manager = StartManager();

  ASSERT_TRUE(manager->CreateProfile("Work"));
  EXPECT_TRUE(fs::is_directory(AppSupportDir() / "Work"));
  EXPECT_TRUE(manager->ProfileExists("Work"));
  EXPECT_EQ(manager->GetProfilePath("Work"),
            (AppSupportDir() / "Work").string());
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default", "Work"));

  {
    StderrCapture capture;
    EXPECT_FALSE(manager->CreateProfile("Work"));
    EXPECT_THAT(capture.Finish(),
                HasSubstr("PENNYLOOM-PROFILES: Profile already exists: Work"));
  }

  ASSERT_TRUE(manager->DeleteProfile("Work"));
  EXPECT_FALSE(manager->ProfileExists("Work"));
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default"));
  EXPECT_TRUE(fs::is_directory(AppSupportDir() / "Work"));  // Left on disk.

  {
    StderrCapture capture;
    EXPECT_FALSE(manager->CreateProfile("Work"));
    EXPECT_THAT(capture.Finish(),
                HasSubstr("PENNYLOOM-PROFILES: Failed to create profile "
                          "directory: " +
                          (AppSupportDir() / "Work").string()));
  }
  EXPECT_THAT(Names(manager->GetAvailableProfiles()), ElementsAre("Default"));
}

TEST_F(ProfileManagerTest, NamesThatAreNotFolderNamesAreRefused) {
  PennyloomProfileManager* manager = StartManager();
  const std::set<std::string> before = AppSupportEntries();

  for (const std::string& name :
       {std::string(), std::string("a/b"), std::string("."), std::string(".."),
        std::string("../x"), std::string("nul\0byte", 8),
        std::string(300, 'n')}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(manager->CreateProfile(name));
    EXPECT_EQ(manager->GetProfilePath(name), "");
  }

  EXPECT_EQ(AppSupportEntries(), before);
  EXPECT_THAT(Names(manager->GetAvailableProfiles()), ElementsAre("Default"));
}

TEST_F(ProfileManagerTest, DeleteRefusesDefaultAndCurrentProfiles) {
  PennyloomProfileManager* manager = StartManager();
  ASSERT_TRUE(manager->CreateProfile("Work"));

  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"Default", "PENNYLOOM-PROFILES: Cannot delete default profile"},
      {"Work", "PENNYLOOM-PROFILES: Cannot delete currently active profile"},
      {"Ghost", "PENNYLOOM-PROFILES: Cannot delete currently active profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager->SetCurrentProfile(c.name);
    EXPECT_EQ(manager->GetCurrentProfileName(), c.name);
    StderrCapture capture;
    EXPECT_FALSE(manager->DeleteProfile(c.name));
    EXPECT_THAT(capture.Finish(), HasSubstr(c.message));
  }
  EXPECT_THAT(Names(manager->GetAvailableProfiles()),
              ElementsAre("Default", "Work"));

  // An unknown name that is not current: nothing to remove, still true.
  manager->SetCurrentProfile("Default");
  const std::string file_before = ReadFile(ProfilesFile());
  EXPECT_TRUE(manager->DeleteProfile("Unknown"));
  EXPECT_EQ(ReadFile(ProfilesFile()), file_before);
}

TEST_F(ProfileManagerTest, DamagedFileIsMovedAsideAndReadableProfilesKept) {
  struct Case {
    const char* what;
    std::string contents;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"cut off", R"({"profiles": [{"name": "Work", "is_default": tr)", {}},
      {"trailing comma", R"({"profiles": [{"name": "Work"},]})", {}},
      {"not an object", R"(["Work"])", {}},
      {"no profile list", R"({"profile": [{"name": "Work"}]})", {}},
      {"empty file", "", {}},
      {"some entries unreadable",
       R"({"profiles": [
           {"name": "Default", "display_name": "Default", "is_default": true},
           {"name": "Work"},
           42,
           {"display_name": "no name"},
           {"name": "Shop"}
         ]})",
       {"Default", "Work", "Shop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(AppSupportDir());
    WriteFile(ProfilesFile(), c.contents);

    std::vector<std::string> expected = c.kept;
    if (expected.empty()) {
      expected.push_back("Default");
    }
    EXPECT_THAT(Names(StartManager()->GetAvailableProfiles()),
                ElementsAreArray(expected));
    EXPECT_EQ(ReadFile(AppSupportDir() / "profiles.json.bad"), c.contents);
    EXPECT_THAT(NamesOnDisk(), ElementsAreArray(expected));
  }
}

TEST_F(ProfileManagerTest, UnreadableFileIsMovedAside) {
  fs::create_directories(ProfilesFile() / "inside");

  EXPECT_THAT(Names(StartManager()->GetAvailableProfiles()),
              ElementsAre("Default"));

  EXPECT_TRUE(fs::is_directory(AppSupportDir() / "profiles.json.bad"));
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default"));
}

TEST_F(ProfileManagerTest, EachDamagedFileIsKeptUnderItsOwnNumber) {
  const std::string damaged[] = {"first damage", "second damage",
                                 "third damage"};
  for (const std::string& contents : damaged) {
    WriteFile(ProfilesFile(), contents);
    StartManager();
  }
  EXPECT_EQ(ReadFile(AppSupportDir() / "profiles.json.bad"), damaged[0]);
  EXPECT_EQ(ReadFile(AppSupportDir() / "profiles.json.bad.1"), damaged[1]);
  EXPECT_EQ(ReadFile(AppSupportDir() / "profiles.json.bad.2"), damaged[2]);
}

TEST_F(ProfileManagerTest, StartRemovesTemporaryFilesOfAnInterruptedSave) {
  WriteFile(AppSupportDir() / "profiles.json.tmp-a1B2c3", "{\"profiles\": [");
  WriteFile(AppSupportDir() / "profiles.json.tmp-keep", "not ours");
  WriteFile(AppSupportDir() / "profiles.json.backup", "the user's");

  StartManager();

  EXPECT_EQ(AppSupportEntries(),
            (std::set<std::string>{"profiles.json", "profiles.json.tmp-keep",
                                   "profiles.json.backup"}));
}

TEST_F(ProfileManagerTest, ListAndFoldersArePrivate) {
  ASSERT_TRUE(StartManager()->CreateProfile("Work"));
  EXPECT_EQ(fs::status(ProfilesFile()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(AppSupportDir()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(AppSupportDir() / "Work").permissions(),
            fs::perms::owner_all);
}

TEST_F(ProfileManagerTest, TimesOutOfRangeAreUnknown) {
  WriteFile(ProfilesFile(), R"({"profiles": [
    {"name": "Default", "is_default": true, "created_time": 1e300},
    {"name": "Low", "created_time": -1e300},
    {"name": "Edge", "created_time": 9223372036854775808.0},
    {"name": "Fine", "created_time": 1.5e12}
  ]})");
  const int64_t before = GetCurrentTimeMs();

  const std::vector<ProfileInfo> profiles =
      StartManager()->GetAvailableProfiles();

  ASSERT_THAT(Names(profiles), ElementsAre("Default", "Low", "Edge", "Fine"));
  // No folder to take a time from: the time they were found.
  EXPECT_GE(profiles[0].created_time, before);
  EXPECT_GE(profiles[1].created_time, before);
  EXPECT_GE(profiles[2].created_time, before);
  EXPECT_EQ(profiles[3].created_time, 1500000000000);
}

TEST_F(ProfileManagerTest, SavesReplaceTheFileWhole) {
  PennyloomProfileManager* manager = StartManager();
  ASSERT_TRUE(manager->CreateProfile("Work"));
  ASSERT_TRUE(manager->CreateProfile("Shop"));

  // No temporary file is left beside the list.
  EXPECT_EQ(AppSupportEntries(),
            (std::set<std::string>{"profiles.json", "Work", "Shop"}));
  EXPECT_THAT(NamesOnDisk(), ElementsAre("Default", "Work", "Shop"));
}

TEST_F(ProfileManagerTest, FailedSavesAreReportedAndUndone) {
  PennyloomProfileManager* manager = StartManager();
  ASSERT_TRUE(manager->CreateProfile("Shop"));
  // A folder in the file's place makes the final rename fail (permissions
  // would not: the tests may run as root).
  fs::remove(ProfilesFile());
  fs::create_directories(ProfilesFile() / "inside");

  {
    StderrCapture capture;
    EXPECT_FALSE(manager->CreateProfile("Work"));
    EXPECT_THAT(capture.Finish(),
                HasSubstr("PENNYLOOM-PROFILES: Failed to write profiles.json"));
  }
  EXPECT_FALSE(fs::exists(AppSupportDir() / "Work"));

  {
    StderrCapture capture;
    EXPECT_FALSE(manager->DeleteProfile("Shop"));
    EXPECT_THAT(capture.Finish(),
                HasSubstr("PENNYLOOM-PROFILES: Failed to write profiles.json"));
  }
  EXPECT_FALSE(manager->SaveProfiles());
  EXPECT_THAT(Names(manager->GetAvailableProfiles()),
              ElementsAre("Default", "Shop"));
  EXPECT_EQ(AppSupportEntries(),
            (std::set<std::string>{"profiles.json", "Shop"}));
}

TEST_F(ProfileManagerTest, WithoutHomeNothingIsStored) {
  unsetenv("HOME");
  StderrCapture capture;

  PennyloomProfileManager* manager = StartManager();
  EXPECT_THAT(Names(manager->GetAvailableProfiles()), ElementsAre("Default"));
  EXPECT_FALSE(manager->CreateProfile("Work"));
  EXPECT_FALSE(manager->SaveProfiles());
  EXPECT_EQ(PennyloomProfileManager::GetAppSupportDir(), "");
  EXPECT_EQ(manager->GetProfilePath("Work"), "");

  const std::string log = capture.Finish();
  EXPECT_THAT(log, HasSubstr("PENNYLOOM-PROFILES: HOME is not set; refusing "
                             "to write profiles.json"));
  EXPECT_THAT(log, HasSubstr("PENNYLOOM-PROFILES: HOME is not set; refusing "
                             "to create profile: Work"));
  EXPECT_THAT(Names(manager->GetAvailableProfiles()), ElementsAre("Default"));
  EXPECT_FALSE(fs::exists(AppSupportDir()));
}

TEST_F(ProfileManagerTest, UnlistedProfileHasNoRequestContext) {
  PennyloomProfileManager* manager = StartManager();
  StderrCapture capture;

  EXPECT_FALSE(manager->GetRequestContextForProfile("Ghost"));

  EXPECT_THAT(capture.Finish(),
              HasSubstr("PENNYLOOM-PROFILES: Profile not found: Ghost"));
}

// Creating a context needs no running engine: the engine makes the storage
// behind it when the first browser uses it. An empty cache path is the
// engine's in-memory (off-the-record) storage.
TEST_F(ProfileManagerTest, RequestContextsAreMadeOncePerProfile) {
  PennyloomProfileManager* manager = StartManager();
  ASSERT_TRUE(manager->CreateProfile("Work"));
  StderrCapture capture;

  CefRefPtr<CefRequestContext> work =
      manager->GetRequestContextForProfile("Work");
  CefRefPtr<CefRequestContext> work_again =
      manager->GetRequestContextForProfile("Work");
  CefRefPtr<CefRequestContext> default_context =
      manager->GetRequestContextForProfile("Default");
  CefRefPtr<CefRequestContext> guest = manager->GetGuestRequestContext();
  CefRefPtr<CefRequestContext> guest_again = manager->GetGuestRequestContext();

  ASSERT_TRUE(work && default_context && guest);
  EXPECT_TRUE(work->IsSame(work_again));
  EXPECT_TRUE(guest->IsSame(guest_again));
  EXPECT_EQ(work->GetCachePath().ToString(),
            (AppSupportDir() / "Work" / "cache").string());
  EXPECT_EQ(default_context->GetCachePath().ToString(),
            (AppSupportDir() / "Default" / "cache").string());
  EXPECT_FALSE(work->IsSharingWith(default_context));
  EXPECT_TRUE(guest->GetCachePath().empty());
  EXPECT_FALSE(guest->IsSharingWith(work));
  EXPECT_FALSE(guest->IsGlobal());
  // The manager leaves making the cache folder to the engine.
  EXPECT_FALSE(fs::exists(AppSupportDir() / "Work" / "cache"));

  const std::string log = capture.Finish();
  const std::string created =
      "PENNYLOOM-PROFILES: Created request context for: Work";
  ASSERT_THAT(log, HasSubstr(created));
  EXPECT_EQ(log.find(created), log.rfind(created)) << "made twice";
  EXPECT_THAT(log, HasSubstr("PENNYLOOM-PROFILES: Created guest request "
                             "context (ephemeral)"));

  // Whose each context is: the browser's shared one (none here) is the
  // default profile's, the private windows' is no profile's.
  EXPECT_EQ("Work", manager->GetProfileNameForContext(work));
  EXPECT_EQ("Default", manager->GetProfileNameForContext(default_context));
  EXPECT_EQ("Default", manager->GetProfileNameForContext(nullptr));
  EXPECT_EQ("", manager->GetProfileNameForContext(guest));

  // A deleted profile's context is forgotten; windows keep their reference,
  // and what they keep stays the profile's.
  ASSERT_TRUE(manager->DeleteProfile("Work"));
  EXPECT_FALSE(manager->GetRequestContextForProfile("Work"));
  EXPECT_TRUE(work->GetCachePath().ToString().ends_with("/Work/cache"));
  EXPECT_EQ("Work", manager->GetProfileNameForContext(work));
}

}  // namespace
}  // namespace client::testing
