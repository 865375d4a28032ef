// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Decisions on several threads while another thread flips the switches and
// overrides and reads what the bridge reads. Meant to be run under
// ThreadSanitizer as well (a build with -fsanitize=thread).

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "content_blocker_test_util.h"

namespace client {
namespace {

using blocker_test::BlockerTest;
using blocker_test::ParseJSON;

constexpr char kRules[] = R"({
  "categories": {
    "ads": {"blocked_domains": ["ads.example", "pixel.example"],
            "cosmetic_generic": [".ad"]},
    "social": {"blocked_domains": ["social.example"],
               "cosmetic_per_domain": {"news.example": [".share"]}}
  },
  "whitelisted_url_prefixes": ["pixel.example/p/keep"]
})";

TEST_F(BlockerTest, DecisionsStayConsistentWhileSwitchesChange) {
  BlockerPtr blocker = CreateBlocker(kRules);
  ASSERT_TRUE(blocker->IsInitialized());

  const std::vector<std::pair<std::string, std::string>> requests = {
      {"https://a.ads.example/x.js", "https://news.example/"},
      {"https://pixel.example/p/keep?x=1", "https://news.example/"},
      {"https://social.example/w.js", "https://shop.example/"},
      {"https://cdn.shop.example/app.js", "https://shop.example/"},
      {"https://b.pixel.example/t.gif", "https://shop.example/"},
      {"https://fonts.googleapis.com/css", "https://news.example/"},
  };
  constexpr int kDecisionThreads = 4;
  constexpr int kFlips = 60;

  // The decision threads run until the switches have been flipped kFlips
  // times, so that every flip lands among decisions.
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kDecisionThreads; ++t) {
    threads.emplace_back([&, t] {
      int mine = 0;
      for (size_t round = t; !stop.load(); ++round) {
        const auto& [url, page] = requests[round % requests.size()];
        if (blocker->ShouldBlockRequest(url, page))
          ++mine;
      }
      refused += mine;
    });
  }

  // The UI side: switches, overrides and the bridge's reads.
  for (int flip = 0; flip < kFlips; ++flip) {
    const bool on = flip % 2 == 0;
    blocker->SetCategoryEnabled(flip % 3 ? "ads" : "social", on);
    blocker->SetSiteEnabled("news.example", on);
    if (flip % 5 == 0)
      blocker->SetEnabled(!on);
    blocker->GetCSSAndScriptForURL("https://news.example/");
    ParseJSON(blocker->GetStatsJSON());
    ParseJSON(blocker->GetCategoriesJSON());
  }
  stop = true;
  for (std::thread& thread : threads)
    thread.join();

  // Every refusal was counted once, under its host and its category.
  CefRefPtr<CefDictionaryValue> stats =
      ParseJSON(blocker->GetStatsJSON())->GetDictionary();
  EXPECT_EQ(refused.load(), stats->GetInt("total_blocked"));
  int by_domain = 0;
  CefRefPtr<CefListValue> domains = stats->GetList("blocked_by_domain");
  for (size_t i = 0; i < domains->GetSize(); ++i)
    by_domain += domains->GetDictionary(i)->GetInt("count");
  EXPECT_EQ(refused.load(), by_domain);
  CefRefPtr<CefDictionaryValue> categories =
      stats->GetDictionary("blocked_by_category");
  EXPECT_EQ(refused.load(),
            categories->GetInt("ads") + categories->GetInt("social"));

  // Once the switches rest, decisions follow them.
  blocker->SetEnabled(true);
  blocker->SetCategoryEnabled("ads", true);
  blocker->SetCategoryEnabled("social", false);
  blocker->SetSiteEnabled("news.example", true);
  std::thread([&] {
    EXPECT_TRUE(blocker->ShouldBlockRequest("https://a.ads.example/x.js",
                                            "https://news.example/"));
    EXPECT_FALSE(blocker->ShouldBlockRequest("https://social.example/w.js",
                                             "https://shop.example/"));
  }).join();
  blocker->SetSiteEnabled("news.example", false);
  std::thread([&] {
    EXPECT_FALSE(blocker->ShouldBlockRequest("https://a.ads.example/x.js",
                                             "https://news.example/"));
  }).join();
}

// Sums the "count" members of the statistics' domain list.
int SumOfDomainCounts(CefRefPtr<CefDictionaryValue> stats) {
  int sum = 0;
  CefRefPtr<CefListValue> domains = stats->GetList("blocked_by_domain");
  for (size_t i = 0; i < domains->GetSize(); ++i)
    sum += domains->GetDictionary(i)->GetInt("count");
  return sum;
}

int SumOfCategoryCounts(CefRefPtr<CefDictionaryValue> stats) {
  int sum = 0;
  CefRefPtr<CefDictionaryValue> categories =
      stats->GetDictionary("blocked_by_category");
  CefDictionaryValue::KeyList ids;
  categories->GetKeys(ids);
  for (const CefString& id : ids)
    sum += categories->GetInt(id);
  return sum;
}

// Refusals counted on four threads at once, while the UI side reads the
// statistics and resets them once: every read agrees with itself, and the
// final figures are exact per host and per category.
TEST_F(BlockerTest, CountsStayExactOnFourThreads) {
  BlockerPtr blocker = CreateBlocker(kRules);
  ASSERT_TRUE(blocker->IsInitialized());

  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  // Each thread refuses one host of its own and two shared ones, and
  // allows one request, in every round.
  auto requests_of = [](int thread) {
    return std::vector<std::string>{
        "https://t" + std::to_string(thread) + ".ads.example/x.js",
        "https://pixel.example/p.gif", "https://social.example/w.js",
        "https://cdn.shop.example/app.js"};
  };

  std::atomic<bool> reset_done{false};
  std::atomic<int> refused_after_reset{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::vector<std::string> requests = requests_of(t);
      int mine = 0;
      for (int round = 0; round < kRounds; ++round) {
        // Refusals decided before the reset is seen may or may not survive
        // it; those decided after it are all counted.
        const bool after_reset = reset_done.load();
        for (const std::string& url : requests) {
          if (blocker->ShouldBlockRequest(url, "https://shop.example/") &&
              after_reset) {
            ++mine;
          }
        }
      }
      refused_after_reset += mine;
    });
  }

  for (int read = 0; read < 40; ++read) {
    CefRefPtr<CefDictionaryValue> stats =
        ParseJSON(blocker->GetStatsJSON())->GetDictionary();
    const int total = stats->GetInt("total_blocked");
    EXPECT_EQ(total, SumOfDomainCounts(stats));
    EXPECT_EQ(total, SumOfCategoryCounts(stats));
    if (read == 20) {
      blocker->ResetStats();
      reset_done = true;
    }
  }
  for (std::thread& thread : threads)
    thread.join();

  CefRefPtr<CefDictionaryValue> stats =
      ParseJSON(blocker->GetStatsJSON())->GetDictionary();
  const int total = stats->GetInt("total_blocked");
  EXPECT_GE(total, refused_after_reset.load());
  EXPECT_EQ(total, SumOfDomainCounts(stats));
  EXPECT_EQ(total, SumOfCategoryCounts(stats));

  // Without a reset in between, every refusal is counted exactly once.
  blocker->ResetStats();
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::vector<std::string> requests = requests_of(t);
      for (int round = 0; round < kRounds; ++round) {
        for (const std::string& url : requests)
          blocker->ShouldBlockRequest(url, "https://shop.example/");
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();

  stats = ParseJSON(blocker->GetStatsJSON())->GetDictionary();
  EXPECT_EQ(kThreads * kRounds * 3, stats->GetInt("total_blocked"));
  std::map<std::string, int> by_domain;
  CefRefPtr<CefListValue> domains = stats->GetList("blocked_by_domain");
  for (size_t i = 0; i < domains->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> entry = domains->GetDictionary(i);
    by_domain[entry->GetString("domain").ToString()] = entry->GetInt("count");
  }
  std::map<std::string, int> expected = {
      {"pixel.example", kThreads * kRounds},
      {"social.example", kThreads * kRounds}};
  for (int t = 0; t < kThreads; ++t)
    expected["t" + std::to_string(t) + ".ads.example"] = kRounds;
  EXPECT_EQ(expected, by_domain);
  CefRefPtr<CefDictionaryValue> categories =
      stats->GetDictionary("blocked_by_category");
  EXPECT_EQ(kThreads * kRounds * 2, categories->GetInt("ads"));
  EXPECT_EQ(kThreads * kRounds, categories->GetInt("social"));

  // The categories list reads the same merged counts.
  CefRefPtr<CefListValue> listed =
      ParseJSON(blocker->GetCategoriesJSON())->GetList();
  for (size_t i = 0; i < listed->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> category = listed->GetDictionary(i);
    EXPECT_EQ(categories->GetInt(category->GetString("id")),
              category->GetInt("blocked_count"));
  }
}

}  // namespace
}  // namespace client
