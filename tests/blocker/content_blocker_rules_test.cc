// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Rules file reading, host extraction, request decisions and statistics.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "content_blocker_test_util.h"

namespace client {
namespace {

using blocker_test::BlockerTest;
using blocker_test::ParseJSON;

constexpr char kDecisionRules[] = R"({
  "categories": {
    "ads": {
      "label": "Ads",
      "blocked_domains": ["tracker.example", "TRACKER-CAPS.example",
                          "www.prefixed.example", "googleapis.com",
                          "cdn.gstatic.com", "intranet", "example"]
    },
    "social": {
      "label": "Social",
      "blocked_domains": ["social.example"]
    }
  },
  "whitelisted_url_prefixes": ["ads.tracker.example/px/allowed"],
  "tracker_info": {
    "ads.tracker.example": {"owner": "Tracker Inc.", "purpose": "Ads",
                            "category": "ads"}
  }
})";

// The last two members default to null, so a row can end after expect_block. A row that switches
// off just a site has to pass nullptr for category_off first.
struct DecisionCase {
  const char* name;
  const char* request_url;
  const char* page_url;
  bool expect_block;
  const char* category_off = nullptr;  // switched off before deciding
  const char* site_off = nullptr;      // site override set to false
};

class ContentBlockerDecisionTest
    : public BlockerTest,
      public testing::WithParamInterface<DecisionCase> {};

TEST_P(ContentBlockerDecisionTest, Decides) {
  const DecisionCase& c = GetParam();
  BlockerPtr blocker = CreateBlocker(kDecisionRules);
  // An uninitialised blocker refuses nothing, so without this stop each row expecting false would
  // pass for the wrong reason.
  ASSERT_TRUE(blocker->IsInitialized());
  // Switches are set after the rules are loaded and before the decision. Null leaves the default,
  // which is on for both categories.
  if (c.category_off)
    blocker->SetCategoryEnabled(c.category_off, false);
  if (c.site_off)
    blocker->SetSiteEnabled(c.site_off, false);
  EXPECT_EQ(c.expect_block,
            blocker->ShouldBlockRequest(c.request_url, c.page_url));
}

// Its host, news.example, is the one the site override rows switch off; in the other rows it has
// no override.
constexpr char kPage[] = "https://news.example/article";

INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    ContentBlockerDecisionTest,
    testing::Values(
        DecisionCase{"ListedSubdomain", "https://ads.tracker.example/a.js",
                     kPage, true},
        DecisionCase{"ListedDomainItself", "https://tracker.example/", kPage,
                     true},
        DecisionCase{"DeepSubdomain", "https://a.b.tracker.example/p", kPage,
                     true},
        DecisionCase{"UnlistedHost", "https://cdn.shop.example/app.js", kPage,
                     false},
        DecisionCase{"SuffixIsNotAParent", "https://eviltracker.example/",
                     kPage, false},
        DecisionCase{"CategorySwitchedOff", "https://social.example/w.js",
                     kPage, false, "social"},
        DecisionCase{"OtherCategoryStillOn", "https://ads.tracker.example/",
                     kPage, true, "social"},
        DecisionCase{"SiteSwitchedOff", "https://ads.tracker.example/a.js",
                     kPage, false, nullptr, "news.example"},
        DecisionCase{"SiteOverrideMatchesPageHostOnly",
                     "https://ads.tracker.example/a.js",
                     "https://sub.news.example/", true, nullptr,
                     "news.example"},
        DecisionCase{
            "SiteSwitchedOffWithWwwPage", "https://ads.tracker.example/a.js",
            "https://WWW.News.example/", false, nullptr, "news.example"},
        DecisionCase{"WhitelistEntryAtHostAndPath",
                     "https://ads.tracker.example/px/allowed?x=2", kPage,
                     false},
        DecisionCase{"WhitelistEntryOnSubdomain",
                     "https://a.ads.tracker.example/px/allowed", kPage, false},
        DecisionCase{
            "WhitelistEntryInsideQueryAllowsNothing",
            "https://ads.tracker.example/collect?u=ads.tracker.example/"
            "px/allowed",
            kPage, true},
        DecisionCase{"WhitelistEntryInsideFragmentAllowsNothing",
                     "https://ads.tracker.example/t#ads.tracker.example/px/"
                     "allowed",
                     kPage, true},
        DecisionCase{"WhitelistHostMustEndAtALabel",
                     "https://evilads.tracker.example/px/allowed", kPage, true},
        DecisionCase{"SafelistedDomainListed", "https://googleapis.com/x",
                     kPage, false},
        DecisionCase{"SafelistedSubdomainListed",
                     "https://fonts.googleapis.com/css?family=A", kPage, false},
        DecisionCase{"SafelistedParentOfListedHost",
                     "https://cdn.gstatic.com/a.js", kPage, false},
        DecisionCase{"ProductPageNeverRefused",
                     "https://ads.tracker.example/a.js",
                     "pennyloom://app/startpage", false},
        DecisionCase{"ProductRequestNeverRefused",
                     "pennyloom-colossix://ads.tracker.example/", kPage, false},
        DecisionCase{"CapitalsInRequestHost",
                     "https://ADS.Tracker.EXAMPLE:8443/a.js", kPage, true},
        DecisionCase{"CapitalsInRuleNeverMatch",
                     "https://TRACKER-CAPS.example/a.js", kPage, false},
        DecisionCase{"WwwRuleNeverMatchesItsHost",
                     "https://www.prefixed.example/", kPage, false},
        DecisionCase{"WwwRuleMatchesHostsBelowIt",
                     "https://a.www.prefixed.example/", kPage, true},
        DecisionCase{"LastLabelAloneNeverTried", "https://shop.example/", kPage,
                     false},
        DecisionCase{"DotlessHostTriedUnchanged", "http://intranet/x", kPage,
                     true},
        DecisionCase{"UserInfoSkipped", "https://me@ads.tracker.example/",
                     kPage, true},
        DecisionCase{"ListedHostAsUserInfo",
                     "https://ads.tracker.example@cdn.shop.example/", kPage,
                     false},
        DecisionCase{"NoHost", "data:text/html,tracker.example", kPage, false},
        DecisionCase{"PageWithoutMainFrame", "https://ads.tracker.example/", "",
                     true}),
    [](const testing::TestParamInfo<DecisionCase>& info) {
      // Replaces the default numeric suffix, so a failure shows the case by name. googletest
      // accepts letters, digits and underscores here and wants each name just once.
      return std::string(info.param.name);
    });

TEST(ContentBlockerExtractDomainTest, NormalForm) {
  struct {
    const char* url;
    const char* domain;
  } cases[] = {
      {"https://Shop.Example:8443/cart", "shop.example"},
      {"https://user:pw@cdn.example/x", "cdn.example"},
      {"https://cdn.example/path@x", "cdn.example"},
      {"https://cdn.example?q=a@b.example", "b.example"},
      {"https://user@a@b.example:81/", "a@b.example"},
      {"https://user@", ""},
      {"https://www.shop.example/", "shop.example"},
      {"https://WWW.Shop.Example?q", "shop.example"},
      {"https://www.www.shop.example/", "www.shop.example"},
      {"https://www./", "www."},
      {"https://host#frag", "host"},
      {"data:text/plain,hello", ""},
      {"not a url", ""},
      {"https://", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.domain, PennyloomContentBlocker::ExtractDomain(c.url)) << c.url;
  }
}

// A refusal is counted under the host asked for, not under the rule that matched: the entry
// tracker.example refuses ads.tracker.example, yet the statistics name the latter. Two requests
// there and one to social.example make three.
TEST_F(BlockerTest, RefusalIsCountedUnderFullHostAndCategory) {
  BlockerPtr blocker = CreateBlocker(kDecisionRules);
  ASSERT_TRUE(
      blocker->ShouldBlockRequest("https://ads.tracker.example/a.js", kPage));
  ASSERT_TRUE(
      blocker->ShouldBlockRequest("https://ads.tracker.example/b.js", kPage));
  ASSERT_TRUE(blocker->ShouldBlockRequest("https://social.example/", kPage));
  // Allowed requests leave the counters alone, so this host must neither appear as a third entry
  // nor raise the total.
  ASSERT_FALSE(blocker->ShouldBlockRequest("https://cdn.shop.example/", kPage));

  CefRefPtr<CefDictionaryValue> stats =
      ParseJSON(blocker->GetStatsJSON())->GetDictionary();
  EXPECT_EQ(3, stats->GetInt("total_blocked"));
  CefRefPtr<CefListValue> by_domain = stats->GetList("blocked_by_domain");
  ASSERT_EQ(2u, by_domain->GetSize());
  // The list is sorted by count, highest first, so two refusals come before one.
  CefRefPtr<CefDictionaryValue> top = by_domain->GetDictionary(0);
  EXPECT_EQ("ads.tracker.example", top->GetString("domain").ToString());
  EXPECT_EQ(2, top->GetInt("count"));
  EXPECT_EQ("Tracker Inc.", top->GetString("owner").ToString());
  EXPECT_EQ("ads", top->GetString("tracker_category").ToString());
  CefRefPtr<CefDictionaryValue> second = by_domain->GetDictionary(1);
  EXPECT_EQ("social.example", second->GetString("domain").ToString());
  // Without a tracker_info entry the key is left out, not sent as an empty string.
  EXPECT_FALSE(second->HasKey("owner"));
  CefRefPtr<CefDictionaryValue> by_category =
      stats->GetDictionary("blocked_by_category");
  EXPECT_EQ(2, by_category->GetInt("ads"));
  EXPECT_EQ(1, by_category->GetInt("social"));

  // Resetting drops the hosts and categories themselves, not just their numbers. The text is
  // compared whole, so member order and spacing count.
  blocker->ResetStats();
  EXPECT_EQ(
      R"({"blocked_by_category":{},"blocked_by_domain":[],"total_blocked":0})",
      blocker->GetStatsJSON());
}

// The limit keeps the highest counts: of 150 hosts, h149 with 150 refusals down to h50 with 51
// stay, and h0 to h49 fall out.
TEST_F(BlockerTest, StatisticsListTheHundredBusiestHosts) {
  BlockerPtr blocker = CreateBlocker(kDecisionRules);
  // Host i is refused i + 1 times.
  for (int i = 0; i < 150; ++i) {
    const std::string url =
        "https://h" + std::to_string(i) + ".tracker.example/";
    for (int n = 0; n <= i; ++n)
      ASSERT_TRUE(blocker->ShouldBlockRequest(url, kPage));
  }
  CefRefPtr<CefListValue> by_domain = ParseJSON(blocker->GetStatsJSON())
                                          ->GetDictionary()
                                          ->GetList("blocked_by_domain");
  ASSERT_EQ(100u, by_domain->GetSize());
  EXPECT_EQ("h149.tracker.example",
            by_domain->GetDictionary(0)->GetString("domain").ToString());
  EXPECT_EQ(150, by_domain->GetDictionary(0)->GetInt("count"));
  EXPECT_EQ(51, by_domain->GetDictionary(99)->GetInt("count"));
}

TEST_F(BlockerTest, SecondInitializeKeepsTheFirstRules) {
  BlockerPtr blocker = CreateBlocker(kDecisionRules);
  // The new file would refuse shop.example and no longer tracker.example, so the two checks at the
  // end tell which rules are in force.
  WriteRules(
      R"({"categories": {"other": {"blocked_domains": ["shop.example"]}}})");
  blocker->Initialize(resource_dir().string());
  EXPECT_TRUE(blocker->ShouldBlockRequest("https://tracker.example/", kPage));
  EXPECT_FALSE(blocker->ShouldBlockRequest("https://shop.example/", kPage));
}

TEST_F(BlockerTest, GlobalSwitchOffAllowsEverything) {
  BlockerPtr blocker = CreateBlocker(kDecisionRules);
  blocker->SetEnabled(false);
  EXPECT_FALSE(blocker->IsEnabled());
  EXPECT_FALSE(blocker->ShouldBlockRequest("https://tracker.example/", kPage));
}

// Members of unexpected types are skipped one by one; the rest is kept.
TEST_F(BlockerTest, RulesMembersOfUnexpectedTypesAreSkipped) {
  // "broken" is no object and disappears. "odd" is an object whose bad members are dropped one at
  // a time. "plain" has a string and an object where lists belong. In "odd", empty.example keeps
  // no valid selector and wrong.example has no list, so shop.example alone is counted.
  BlockerPtr blocker = CreateBlocker(R"({
    "categories": {
      "broken": 42,
      "odd": {
        "label": 7,
        "description": ["x"],
        "enabled_default": "yes",
        "blocked_domains": ["odd.example", 3, null, {"a": 1}],
        "cosmetic_generic": [".ad", false, ".banner"],
        "cosmetic_per_domain": {
          "shop.example": [".promo", 1],
          "empty.example": [1, 2],
          "wrong.example": ".not-a-list"
        }
      },
      "plain": {"blocked_domains": "plain.example", "cosmetic_generic": {}}
    },
    "whitelisted_url_prefixes": ["odd.example/keep-me", 5, null, "odd.example/and-me"],
    "tracker_info": {
      "t.example": {"owner": "Owner", "purpose": 9},
      "bad.example": "not an object"
    }
  })");
  ASSERT_TRUE(blocker->IsInitialized());

  CefRefPtr<CefListValue> categories =
      ParseJSON(blocker->GetCategoriesJSON())->GetList();
  ASSERT_EQ(2u, categories->GetSize());
  CefRefPtr<CefDictionaryValue> odd, plain;
  // The categories are found by id because their order in the JSON is not part of what is checked.
  for (size_t i = 0; i < categories->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> c = categories->GetDictionary(i);
    (c->GetString("id") == "odd" ? odd : plain) = c;
  }
  ASSERT_TRUE(odd && plain);
  EXPECT_EQ("", odd->GetString("label").ToString());
  EXPECT_EQ("", odd->GetString("description").ToString());
  // A default of the wrong type counts as off, unlike a missing one, which counts as on, as
  // "plain" shows below. With no stored switch the current state follows the default.
  EXPECT_FALSE(odd->GetBool("enabled_default"));
  EXPECT_FALSE(odd->GetBool("enabled"));
  EXPECT_EQ(1, odd->GetInt("blocked_domains_count"));
  EXPECT_EQ(2, odd->GetInt("cosmetic_generic_count"));
  EXPECT_EQ(1, odd->GetInt("cosmetic_per_domain_count"));
  EXPECT_TRUE(plain->GetBool("enabled_default"));
  EXPECT_TRUE(plain->GetBool("enabled"));
  EXPECT_EQ(0, plain->GetInt("blocked_domains_count"));
  EXPECT_EQ(0, plain->GetInt("cosmetic_generic_count"));

  // "odd" is off by default: switching it on makes its domain count.
  EXPECT_FALSE(blocker->ShouldBlockRequest("https://odd.example/", kPage));
  blocker->SetCategoryEnabled("odd", true);
  EXPECT_TRUE(blocker->ShouldBlockRequest("https://odd.example/", kPage));
  EXPECT_FALSE(
      blocker->ShouldBlockRequest("https://odd.example/keep-me?x", kPage));
  // This entry stands behind a number and a null, so reading must have gone on past both.
  EXPECT_FALSE(
      blocker->ShouldBlockRequest("https://odd.example/and-me", kPage));

  // A missing category and a purpose of the wrong type both come out as empty strings, while an
  // entry that is no object is dropped whole.
  EXPECT_EQ(R"({"t.example":{"category":"","owner":"Owner","purpose":""}})",
            blocker->GetTrackerInfoJSON());
}

TEST_F(BlockerTest, RootWithoutKnownMembersBlocksNothing) {
  BlockerPtr blocker = CreateBlocker(R"({"categories": [1, 2], "x": 1})");
  // A JSON object at the root is enough to initialise; a "categories" member that is a list counts
  // as no categories.
  EXPECT_TRUE(blocker->IsInitialized());
  EXPECT_EQ("[]", blocker->GetCategoriesJSON());
  EXPECT_FALSE(blocker->ShouldBlockRequest("https://tracker.example/", kPage));
}

// A file that cannot be read or parsed leaves the blocker uninitialised, and
// a later Initialize (the next window) tries again.
TEST_F(BlockerTest, UnusableRulesFileLeavesBlockerUninitialised) {
  // The log member is the start of the expected message. It tells a missing file, which fails to
  // open, from an empty one, which fails to parse. Parsing is strict, so a trailing comma or a
  // comment is refused, and so is valid JSON with an array as its root.
  struct {
    const char* name;
    std::optional<std::string> contents;  // nullopt: no file at all
    const char* log;
  } cases[] = {
      {"missing", std::nullopt, "Failed to open "},
      {"trailing comma", R"({"categories": {},})", "Invalid JSON format"},
      {"comment", "// rules\n{}", "Invalid JSON format"},
      {"truncated", R"({"categories": {"ads": )", "Invalid JSON format"},
      {"array root", R"([{"categories": {}}])", "Invalid JSON format"},
      {"empty", "", "Invalid JSON format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round ends with good rules in place, and they must not serve a row without contents.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(resource_dir() / "content-blocker-rules.json");
    if (c.contents)
      WriteRules(*c.contents);
    // The capture has to end before the next round begins another, since googletest allows one
    // stderr capture at a time.
    testing::internal::CaptureStderr();
    BlockerPtr blocker = CreateBlockerFromCurrentFiles();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              log.find(std::string("PENNYLOOM-CONTENT-BLOCKER: ") + c.log))
        << log;
    EXPECT_FALSE(blocker->IsInitialized());
    EXPECT_FALSE(
        blocker->ShouldBlockRequest("https://tracker.example/", kPage));
    EXPECT_EQ("", blocker->GetCSSAndScriptForURL("https://shop.example/"));
    // Without rules a setter reports failure, and no settings file may appear.
    EXPECT_FALSE(blocker->SetEnabled(true));
    EXPECT_FALSE(std::filesystem::exists(settings_path()));

    WriteRules(kDecisionRules);
    // The same object is used again: a failed attempt must leave it able to load a good file
    // later.
    blocker->Initialize(resource_dir().string());
    EXPECT_TRUE(blocker->IsInitialized());
    EXPECT_TRUE(blocker->ShouldBlockRequest("https://tracker.example/", kPage));
  }
}

// The bundled rules file is the product's own: it must parse, name real
// hosts in the normal form and refuse the usual trackers.
TEST_F(BlockerTest, BundledRulesRefuseWellKnownTrackers) {
  // Initialize is called by hand because the rules come from the source tree, not from the
  // fixture's folder.
  BlockerPtr blocker = PennyloomContentBlockerTestApi::Create();
  blocker->Initialize(PENNYLOOM_SOURCE_DIR "/resources");
  ASSERT_TRUE(blocker->IsInitialized());

  const std::string page = "https://shop.example/product/42";
  for (const char* url :
       {"https://www.google-analytics.com/analytics.js",
        "https://securepubads.g.doubleclick.net/tag/js/gpt.js",
        "https://connect.facebook.net/en_US/fbevents.js",
        "https://static.hotjar.com/c/hotjar-1.js",
        "https://c.amazon-adsystem.com/aax2/apstag.js",
        "https://cdn.taboola.com/libtrc/loader.js"}) {
    EXPECT_TRUE(blocker->ShouldBlockRequest(url, page)) << url;
  }
  for (const char* url :
       {"https://fonts.googleapis.com/css2?family=Inter",
        "https://ajax.googleapis.com/ajax/libs/jquery/3.7.1/jquery.min.js",
        "https://www.gstatic.com/recaptcha/api.js",
        "https://cdnjs.cloudflare.com/ajax/libs/lodash.js/4.17.21/lodash.js",
        "https://shop.example/app.js",
        "https://www.googleadservices.com/pagead/aclk?sa=L&ai=x"}) {
    EXPECT_FALSE(blocker->ShouldBlockRequest(url, page)) << url;
  }

  CefRefPtr<CefListValue> categories =
      ParseJSON(blocker->GetCategoriesJSON())->GetList();
  // Lower bounds leave room for new rules but catch a file that has lost much of its content.
  EXPECT_GE(categories->GetSize(), 6u);
  int domains = 0;
  for (size_t i = 0; i < categories->GetSize(); ++i)
    domains += categories->GetDictionary(i)->GetInt("blocked_domains_count");
  EXPECT_GE(domains, 300);

  // Every listed domain is in the form the decisions compare against.
  CefRefPtr<CefDictionaryValue> rules =
      ParseJSON(blocker_test::ReadFile(PENNYLOOM_SOURCE_DIR
                                       "/resources/content-blocker-rules.json"))
          ->GetDictionary()
          ->GetDictionary("categories");
  CefDictionaryValue::KeyList ids;
  rules->GetKeys(ids);
  for (const CefString& id : ids) {
    CefRefPtr<CefDictionaryValue> category = rules->GetDictionary(id);
    if (!category->HasKey("blocked_domains"))
      continue;
    CefRefPtr<CefListValue> list = category->GetList("blocked_domains");
    for (size_t i = 0; i < list->GetSize(); ++i) {
      const std::string domain = list->GetString(i).ToString();
      EXPECT_EQ(domain, PennyloomContentBlocker::ExtractDomain("https://" +
                                                               domain + "/"));
    }
  }
}

}  // namespace
}  // namespace client
