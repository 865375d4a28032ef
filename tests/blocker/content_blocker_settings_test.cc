// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The settings file, the switches it keeps, and the element reports.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content_blocker_test_util.h"
#include "pennyloom/browser/data/data_notices.h"

namespace client {
namespace {

using blocker_test::BlockerTest;
using blocker_test::ParseJSON;
using blocker_test::ReadFile;
using blocker_test::WriteFile;

// One domain per category, so each decision shows the state of a single switch. "extra" is off by
// default, which helps to tell a default from a stored value.
constexpr char kRules[] = R"({
  "categories": {
    "ads": {"blocked_domains": ["ads.example"]},
    "social": {"blocked_domains": ["social.example"]},
    "extra": {"enabled_default": false, "blocked_domains": ["extra.example"]}
  }
})";

constexpr char kPage[] = "https://news.example/";

TEST_F(BlockerTest, SwitchesAndOverridesSurviveARestart) {
  {
    // This blocker goes out of scope before the restart, so what the second one knows has to come
    // from the settings file.
    BlockerPtr blocker = CreateBlocker(kRules);
    EXPECT_TRUE(blocker->SetCategoryEnabled("social", false));
    EXPECT_TRUE(blocker->SetCategoryEnabled("extra", true));
    // An id the rules do not know is accepted and stored, but does not show up among the
    // categories later.
    EXPECT_TRUE(blocker->SetCategoryEnabled("no-such-category", false));
    EXPECT_TRUE(blocker->SetSiteEnabled("news.example", false));
    EXPECT_TRUE(blocker->SetSiteEnabled("shop.example", false));
    // Switching a site back on removes its override instead of storing true, so news.example is
    // the one left in the file.
    EXPECT_TRUE(blocker->SetSiteEnabled("shop.example", true));
    EXPECT_TRUE(blocker->SetEnabled(false));
  }
  // Parsed and written again, so the file's line breaks do not matter here. "ads" is there though
  // it was never set: the states of the known categories are saved, not just the changes.
  EXPECT_EQ(
      R"({"categories":{"ads":true,"extra":true,"no-such-category":false,"social":false},"enabled":false,"site_overrides":{"news.example":false}})",
      CefWriteJSON(ParseJSON(ReadFile(settings_path())), JSON_WRITER_DEFAULT)
          .ToString());
  // Pretty-printed on disk.
  EXPECT_NE(std::string::npos, ReadFile(settings_path()).find('\n'));

  BlockerPtr restarted = CreateBlockerFromCurrentFiles();
  EXPECT_FALSE(restarted->IsEnabled());
  EXPECT_FALSE(restarted->IsCategoryEnabled("social"));
  EXPECT_TRUE(restarted->IsCategoryEnabled("extra"));
  EXPECT_FALSE(restarted->IsCategoryEnabled("no-such-category"));
  EXPECT_FALSE(restarted->IsSiteEnabled("news.example"));
  EXPECT_TRUE(restarted->IsSiteEnabled("shop.example"));
  EXPECT_EQ(R"({"news.example":false})", restarted->GetSiteOverridesJSON());
  EXPECT_EQ(std::string::npos,
            restarted->GetCategoriesJSON().find("no-such-category"));

  // The stored global switch is off and would let everything through, hiding what the category and
  // site switches do.
  restarted->SetEnabled(true);
  EXPECT_FALSE(restarted->ShouldBlockRequest("https://social.example/",
                                             "https://a.example/"));
  EXPECT_TRUE(restarted->ShouldBlockRequest("https://extra.example/",
                                            "https://a.example/"));
  // The same request gets two answers, depending on the page: news.example has an override,
  // a.example has none.
  EXPECT_FALSE(restarted->ShouldBlockRequest("https://ads.example/", kPage));
  EXPECT_TRUE(restarted->ShouldBlockRequest("https://ads.example/",
                                            "https://a.example/"));
}

TEST_F(BlockerTest, EverySetterRewritesTheFile) {
  BlockerPtr blocker = CreateBlocker(kRules);
  // Loading the rules alone writes no settings file.
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
  // Removing an override that does not exist still writes the file.
  EXPECT_TRUE(blocker->SetSiteEnabled("news.example", true));
  EXPECT_TRUE(std::filesystem::exists(settings_path()));
  EXPECT_EQ(R"({"ads":true,"extra":false,"social":true})",
            CefWriteJSON(ParseJSON(ReadFile(settings_path()))
                             ->GetDictionary()
                             ->GetValue("categories"),
                         JSON_WRITER_DEFAULT)
                .ToString());
}

// Whatever the file holds, loading it never fails the blocker: what can be
// read is taken, the rest keeps the defaults.
TEST_F(BlockerTest, DamagedSettingsFileLeavesTheDefaults) {
  // The booleans are the expected states after loading. The rows that do not parse give nothing,
  // even when a valid "enabled": false stands before the damage. In a file that does parse,
  // members are judged one by one: "ads": "off" is skipped while "social": false next to it is
  // taken.
  struct {
    const char* name;
    const char* contents;
    bool enabled;
    bool ads_enabled;
    bool social_enabled;
    bool news_enabled;
  } cases[] = {
      {"not JSON", "enabled=false", true, true, true, true},
      {"truncated", R"({"enabled": false, "categories": {"ads": fa)", true,
       true, true, true},
      {"trailing comma", R"({"enabled": false,})", true, true, true, true},
      {"array root", R"([false])", true, true, true, true},
      {"empty", "", true, true, true, true},
      {"string switch keeps the default", R"({"enabled": "true"})", true, true,
       true, true},
      {"number switch keeps the default", R"({"enabled": 0})", true, true, true,
       true},
      {"null switch keeps the default", R"({"enabled": null})", true, true,
       true, true},
      {"members of other types skipped",
       R"({"categories": {"ads": "off", "social": false},
           "site_overrides": {"news.example": 0}})",
       true, true, false, true},
      {"maps of other types skipped",
       R"({"categories": [false], "site_overrides": "news.example"})", true,
       true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be written before the blocker is created, as the settings are read while it starts.
    WriteFile(settings_path(), c.contents);
    BlockerPtr blocker = CreateBlocker(kRules);
    ASSERT_TRUE(blocker->IsInitialized());
    EXPECT_EQ(c.enabled, blocker->IsEnabled());
    EXPECT_EQ(c.ads_enabled, blocker->IsCategoryEnabled("ads"));
    EXPECT_EQ(c.social_enabled, blocker->IsCategoryEnabled("social"));
    EXPECT_EQ(c.news_enabled, blocker->IsSiteEnabled("news.example"));
    // The default comes from the rules, so "extra" stays off in each row.
    EXPECT_FALSE(blocker->IsCategoryEnabled("extra"));
  }
}

TEST_F(BlockerTest, DamagedSettingsFilesAreKeptAsideNumbered) {
  WriteFile(settings_path(), "first damage");
  // Starting a blocker is enough to set the damaged file aside; the object itself is not needed.
  CreateBlocker(kRules);
  WriteFile(settings_path(), "second damage");
  BlockerPtr blocker = CreateBlocker(kRules);
  ASSERT_TRUE(blocker->IsInitialized());
  // The damaged file is moved, not copied, and the defaults are not written out in its place.
  EXPECT_FALSE(std::filesystem::exists(settings_path()));

  const std::string path = settings_path().string();
  EXPECT_EQ("first damage", ReadFile(path + ".bad"));
  // The name .bad is in use since the first start, so the second copy becomes .bad.1 and the older
  // one survives.
  EXPECT_EQ("second damage", ReadFile(path + ".bad.1"));
  // The next save starts a fresh file.
  blocker->SetEnabled(false);
  EXPECT_FALSE(ParseJSON(ReadFile(settings_path()))
                   ->GetDictionary()
                   ->GetBool("enabled"));
}

TEST_F(BlockerTest, SettingsArePrivateAndInterruptedSavesLeaveNothing) {
  const std::filesystem::path dir = settings_path().parent_path();
  std::filesystem::create_directories(dir);
  // Looks like the temporary file of a save that was cut off halfway; it has to be gone at the
  // end.
  WriteFile(dir / "blocker-settings.json.tmp-Zz9yX8", "{\"enabled\": fa");
  BlockerPtr blocker = CreateBlocker(kRules);
  ASSERT_TRUE(blocker->IsInitialized());
  blocker->SetEnabled(false);

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // A single name means that neither the old temporary file nor one from this save remains.
  EXPECT_EQ(std::vector<std::string>{"blocker-settings.json"}, names);
  // Exactly read and write for the owner, with nothing for group or others.
  EXPECT_EQ(
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::status(settings_path()).permissions());
}

// The file is replaced through a temporary file; when that cannot be done
// the caller hears of it, the change is taken back (what is shown as in
// force is what is stored), the user is told, and nothing is left behind.
TEST_F(BlockerTest, FailedSaveIsLoggedAndReported) {
  BlockerPtr blocker = CreateBlocker(kRules);
  // Pending notices are kept outside the blocker, so earlier ones are dropped here to make the
  // count below hold.
  data_notices::ResetForTesting();
  const std::filesystem::path dir = settings_path().parent_path();
  // A file cannot be renamed over a folder, so saving fails. The folder is made after the blocker
  // has started, which keeps loading out of the test.
  std::filesystem::create_directories(settings_path());  // a folder in the way

  testing::internal::CaptureStderr();
  EXPECT_FALSE(blocker->SetCategoryEnabled("ads", false));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos,
            log.find("PENNYLOOM-CONTENT-BLOCKER: Failed to save settings to " +
                     settings_path().string()))
      << log;
  // The change has to be undone in the reported switch and in the decisions alike.
  EXPECT_TRUE(blocker->IsCategoryEnabled("ads"));
  EXPECT_TRUE(blocker->ShouldBlockRequest("https://ads.example/",
                                          "https://a.example/"));
  EXPECT_FALSE(blocker->SetSiteEnabled("news.example", false));
  EXPECT_TRUE(blocker->IsSiteEnabled("news.example"));
  EXPECT_EQ("{}", blocker->GetSiteOverridesJSON());
  // Counts what lies in the profile folder: one entry, the blocking folder itself, means no
  // temporary file was left.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(dir))
    ++entries;
  EXPECT_EQ(1u, entries);

  // The profile folder's place taken by a file: the folder cannot be made.
  std::filesystem::remove_all(dir);
  WriteFile(dir, "not a folder");
  EXPECT_FALSE(blocker->SetEnabled(false));
  EXPECT_TRUE(blocker->IsEnabled());
  const std::vector<std::string> notices = data_notices::TakePending();
  // Three saves have failed by now, yet the user gets one notice.
  ASSERT_EQ(1u, notices.size());
  EXPECT_NE(std::string::npos, notices[0].find("Your data can't be saved"));

  // With the obstacle gone the same blocker can save again, and it makes the folder itself.
  std::filesystem::remove(dir);
  EXPECT_TRUE(blocker->SetCategoryEnabled("ads", false));
  EXPECT_FALSE(ParseJSON(ReadFile(settings_path()))
                   ->GetDictionary()
                   ->GetDictionary("categories")
                   ->GetBool("ads"));
}

// A whole settings object followed by junk: the switches it holds stay in
// force, the file is set aside and the user is told where the copy is.
TEST_F(BlockerTest, SettingsFollowedByJunkKeepTheirSwitches) {
  const std::string whole =
      R"({"enabled": true, "categories": {"social": false}})";
  // The object is complete before the junk starts, unlike the truncated row above, so its switches
  // can be kept.
  WriteFile(settings_path(), whole + "\n\x01\x02 trailing junk");
  data_notices::ResetForTesting();
  BlockerPtr blocker = CreateBlocker(kRules);
  ASSERT_TRUE(blocker->IsInitialized());

  EXPECT_FALSE(blocker->IsCategoryEnabled("social"));
  EXPECT_EQ(whole + "\n\x01\x02 trailing junk",
            ReadFile(settings_path().string() + ".bad"));
  // The kept part is the file now: the next start reads it as well.
  EXPECT_FALSE(CreateBlockerFromCurrentFiles()->IsCategoryEnabled("social"));
  // Still one notice after two starts: the second start found a file that parses.
  const std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_EQ(1u, notices.size());
  EXPECT_NE(std::string::npos,
            notices[0].find(settings_path().string() + ".bad"));
  EXPECT_NE(std::string::npos, notices[0].find("its readable part is kept"));
}

TEST_F(BlockerTest, DamagedSettingsFileIsToldAbout) {
  WriteFile(settings_path(), "enabled=false");
  // Reset before the blocker is created, because the notice is raised while it starts.
  data_notices::ResetForTesting();
  CreateBlocker(kRules);
  const std::vector<std::string> notices = data_notices::TakePending();
  ASSERT_EQ(1u, notices.size());
  EXPECT_NE(std::string::npos, notices[0].find("blocker-settings.json"));
  EXPECT_NE(std::string::npos,
            notices[0].find(settings_path().string() + ".bad"));
  EXPECT_NE(std::string::npos, notices[0].find("Nothing else was changed."));
}

// A settings file that is no regular file (a FIFO nobody writes, a link to
// a device that never ends) is never read: the blocker starts at once with
// its defaults, and the file is set aside with the notice.
TEST_F(BlockerTest, SettingsFileOfAnyKindIsSetAsideUnread) {
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path& path);
  };
  // Opening a FIFO for reading normally waits for a writer, and reading /dev/zero has no end, so a
  // start that tried either could hang the test instead of failing it.
  const Case cases[] = {
      {"a FIFO",
       [](const std::filesystem::path& path) { mkfifo(path.c_str(), 0600); }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& path) {
         std::filesystem::create_symlink("/dev/zero", path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before left a regular settings file and a .bad copy. Both have to go: mkfifo and
    // create_symlink fail on an existing path, and the new copy is expected under the plain .bad
    // name. remove takes away a link itself, not its target.
    std::filesystem::remove(settings_path());
    std::filesystem::remove(settings_path().string() + ".bad");
    std::filesystem::create_directories(settings_path().parent_path());
    c.make(settings_path());
    data_notices::ResetForTesting();

    BlockerPtr blocker = CreateBlocker(kRules);

    ASSERT_TRUE(blocker->IsInitialized());
    EXPECT_TRUE(blocker->IsEnabled());
    const std::vector<std::string> notices = data_notices::TakePending();
    ASSERT_EQ(1u, notices.size());
    EXPECT_NE(std::string::npos, notices[0].find("blocker-settings.json"));
    EXPECT_NE(std::string::npos, notices[0].find("blocker page"));
    // symlink_status looks at the entry itself and does not follow a link to /dev/zero.
    EXPECT_TRUE(std::filesystem::exists(
        std::filesystem::symlink_status(settings_path().string() + ".bad")));
    blocker->SetEnabled(false);
    EXPECT_FALSE(ParseJSON(ReadFile(settings_path()))
                     ->GetDictionary()
                     ->GetBool("enabled"));
  }
}

TEST_F(BlockerTest, SettingsOfAnEarlierRunOverrideSwitchesSetBeforeRules) {
  WriteFile(settings_path(), R"({"categories": {"ads": false}})");
  BlockerPtr blocker = PennyloomContentBlockerTestApi::Create();
  // Before Initialize nothing is stored, so both calls return false; the switches are still held
  // in memory.
  EXPECT_FALSE(blocker->SetCategoryEnabled("ads", true));
  EXPECT_FALSE(blocker->SetCategoryEnabled("social", false));
  WriteRules(kRules);
  blocker->Initialize(resource_dir().string());
  // The file has a value for "ads", and it wins over the earlier call. It has none for "social",
  // so that call's value stands instead of the default, which is on.
  EXPECT_FALSE(blocker->IsCategoryEnabled("ads"));
  EXPECT_FALSE(blocker->IsCategoryEnabled("social"));
}

TEST_F(BlockerTest, ReportsQueueInOrderUntilCleared) {
  BlockerPtr blocker = CreateBlocker(kRules);
  EXPECT_EQ("[]", blocker->GetPendingReportsJSON());
  // The quotes and angle brackets have to come through the JSON unchanged.
  blocker->ReportElement("https://shop.example/a", "#promo",
                         "<div id=\"promo\">x</div>", "x");
  blocker->ReportElement("https://shop.example/b", "div.ad", "", "");

  CefRefPtr<CefListValue> reports =
      ParseJSON(blocker->GetPendingReportsJSON())->GetList();
  ASSERT_EQ(2u, reports->GetSize());
  CefRefPtr<CefDictionaryValue> first = reports->GetDictionary(0);
  EXPECT_EQ("https://shop.example/a", first->GetString("page_url").ToString());
  EXPECT_EQ("#promo", first->GetString("selector").ToString());
  EXPECT_EQ("<div id=\"promo\">x</div>",
            first->GetString("element_html").ToString());
  EXPECT_EQ("x", first->GetString("element_text").ToString());
  // The timestamp is a string: milliseconds since the epoch do not fit CEF's 32-bit integers.
  ASSERT_EQ(VTYPE_STRING, first->GetType("timestamp"));
  const long long timestamp =
      std::stoll(first->GetString("timestamp").ToString());
  // Pins the unit: a time in seconds would be a thousand times smaller and fail here.
  EXPECT_GT(timestamp, 1'600'000'000'000LL);
  EXPECT_EQ("div.ad",
            reports->GetDictionary(1)->GetString("selector").ToString());
  // Reading does not empty the queue; clearing does.
  EXPECT_EQ(2u,
            ParseJSON(blocker->GetPendingReportsJSON())->GetList()->GetSize());
  blocker->ClearPendingReports();
  EXPECT_EQ("[]", blocker->GetPendingReportsJSON());
}

// Any page can send reports, so the queue keeps only the newest ones and cuts
// over-long texts (counting characters, never splitting one).
TEST_F(BlockerTest, ReportQueueAndTextsAreBounded) {
  BlockerPtr blocker = CreateBlocker(kRules);
  // Five more than fit, so #r0 to #r4 are pushed out and #r5 becomes the oldest.
  const size_t total = PennyloomContentBlocker::kMaxPendingReports + 5;
  for (size_t i = 0; i < total; ++i)
    blocker->ReportElement("https://shop.example/", "#r" + std::to_string(i),
                           "", "");
  CefRefPtr<CefListValue> reports =
      ParseJSON(blocker->GetPendingReportsJSON())->GetList();
  ASSERT_EQ(PennyloomContentBlocker::kMaxPendingReports, reports->GetSize());
  EXPECT_EQ("#r5", reports->GetDictionary(0)->GetString("selector").ToString());
  EXPECT_EQ("#r" + std::to_string(total - 1),
            reports->GetDictionary(reports->GetSize() - 1)
                ->GetString("selector")
                .ToString());
  blocker->ClearPendingReports();

  // 500 characters and three dots make 503, which has to pass uncut. The 504 characters of the
  // second report are cut to 500 plus dots.
  const std::string picker_html = std::string(500, 'h') + "...";  // as sent
  // 250 characters in 500 bytes. The limit of 200 counts characters and includes the dots, so 197
  // stay and "..." follows, 397 bytes in all.
  std::string accented_text;
  for (int i = 0; i < 250; ++i)
    accented_text += "\xc3\xa9";  // two bytes each
  blocker->ReportElement("https://shop.example/?" + std::string(5000, 'q'),
                         std::string(5000, 's'), picker_html, accented_text);
  blocker->ReportElement("https://shop.example/", "#x", std::string(504, 'h'),
                         std::string(200, 't'));
  reports = ParseJSON(blocker->GetPendingReportsJSON())->GetList();
  ASSERT_EQ(2u, reports->GetSize());
  CefRefPtr<CefDictionaryValue> big = reports->GetDictionary(0);
  const std::string url = big->GetString("page_url").ToString();
  // The dots count towards the limit; they are not added on top of it.
  EXPECT_EQ(PennyloomContentBlocker::kMaxReportPageUrlLength, url.size());
  EXPECT_TRUE(url.ends_with("q..."));
  EXPECT_EQ(PennyloomContentBlocker::kMaxReportSelectorLength,
            big->GetString("selector").ToString().size());
  EXPECT_EQ(picker_html, big->GetString("element_html").ToString());
  std::string expected_text;
  for (int i = 0; i < 197; ++i)
    expected_text += "\xc3\xa9";
  EXPECT_EQ(expected_text + "...", big->GetString("element_text").ToString());
  CefRefPtr<CefDictionaryValue> other = reports->GetDictionary(1);
  EXPECT_EQ(std::string(500, 'h') + "...",
            other->GetString("element_html").ToString());
  // Exactly 200 characters are within the limit, so no dots are added.
  EXPECT_EQ(std::string(200, 't'), other->GetString("element_text").ToString());
}

}  // namespace
}  // namespace client

namespace client {
namespace {

// An empty HOME counts as unset: switches hold in memory only and nothing is
// made at the filesystem root.
TEST_F(BlockerTest, WithoutHomeNothingIsStoredAnywhere) {
  for (const bool unset : {true, false}) {
    SCOPED_TRACE(unset ? "HOME unset" : "HOME empty");
    if (unset) {
      unsetenv("HOME");
    } else {
      setenv("HOME", "", 1);
    }
    // Recorded before the blocker starts, because a machine may have these folders already; the
    // check is that the test does not make them. An empty HOME put in front of a path would lead
    // to the filesystem root.
    const bool root_had_default = std::filesystem::exists("/Default");
    const bool root_had_library = std::filesystem::exists("/Library");
    BlockerPtr blocker = CreateBlocker(kRules);
    // The switch takes effect; that it could not be kept is reported.
    EXPECT_FALSE(blocker->SetSiteEnabled("news.example", false));
    // Unlike the failed saves above, the change is not taken back although the setter returned
    // false: it holds in memory.
    EXPECT_FALSE(blocker->IsSiteEnabled("news.example"));
    EXPECT_EQ(root_had_default, std::filesystem::exists("/Default"));
    EXPECT_EQ(root_had_library, std::filesystem::exists("/Library"));
    EXPECT_FALSE(std::filesystem::exists(settings_path()));
  }
}

}  // namespace
}  // namespace client
