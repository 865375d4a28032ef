// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Decisions on several threads while another thread flips the switches and
// overrides and reads what the bridge reads. Meant to be run under
// ThreadSanitizer as well (a build with -fsanitize=thread).

#include <atomic>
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
  "whitelisted_url_prefixes": ["keep=1"]
})";

TEST_F(BlockerTest, DecisionsStayConsistentWhileSwitchesChange) {
  BlockerPtr blocker = CreateBlocker(kRules);
  ASSERT_TRUE(blocker->IsInitialized());

  const std::vector<std::pair<std::string, std::string>> requests = {
      {"https://a.ads.example/x.js", "https://news.example/"},
      {"https://pixel.example/p?keep=1", "https://news.example/"},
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

}  // namespace
}  // namespace client
