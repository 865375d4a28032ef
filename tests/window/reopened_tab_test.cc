// Reopen Closed Tab (Ctrl+Shift+T) puts a closed tab back where it stood in
// the strip, the newest first, and makes it the active tab.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "support/local_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

class ReopenedTabTest : public TabbedWindowTest {
 protected:
  // The tabs' addresses, in the strip's order.
  std::vector<std::string> Urls() {
    std::vector<std::string> urls;
    for (int i = 0; i < static_cast<int>(tabs_->GetTabCount()); ++i) {
      urls.push_back(tabs_->GetTabState(i)->url);
    }
    return urls;
  }

  // The index of the tab showing |url|, or -1.
  int FindUrl(const std::string& url) {
    const std::vector<std::string> urls = Urls();
    auto it = std::find(urls.begin(), urls.end(), url);
    return it == urls.end() ? -1 : static_cast<int>(it - urls.begin());
  }

  // Every tab shows the address it was opened on.
  bool AllLoaded(const std::vector<std::string>& urls) {
    return RunUntil([&] { return Urls() == urls; });
  }
};

TEST_F(ReopenedTabTest, AClosedTabComesBackWhereItStood) {
  test_support::LocalHttpServer server;
  std::vector<std::string> urls = {tabs_->GetTabState(0)->url};
  for (const char* name : {"/one", "/two", "/three", "/four"}) {
    server.Put(name, std::string("<title>") + (name + 1) + "</title>");
    urls.push_back(server.Url(name));
    tabs_->CreateTab(urls.back(), -1);
  }
  ASSERT_TRUE(AllLoaded(urls));

  // "two" (index 2), then "one" (index 1), while "four" is the active tab.
  tabs_->ActivateTab(4);
  tabs_->CloseTab(2);
  tabs_->CloseTab(1);
  ASSERT_TRUE(AllLoaded({urls[0], urls[3], urls[4]}));

  EXPECT_EQ(1, tabs_->ReopenClosedTab());
  EXPECT_EQ(1, tabs_->GetActiveTabIndex());
  EXPECT_EQ(2, tabs_->ReopenClosedTab());
  EXPECT_EQ(2, tabs_->GetActiveTabIndex());
  EXPECT_TRUE(AllLoaded(urls)) << "the tabs are not back in their places";
}

// Pinned tabs stay at the strip's start: a closed tab whose place now lies
// among them (tabs pinned since, or the tab itself was pinned) comes back
// right after them, unpinned, and the pinned tabs keep their order.
TEST_F(ReopenedTabTest, AReopenedTabNeverLandsAmongThePinnedTabs) {
  test_support::LocalHttpServer server;
  for (const char* name : {"/a", "/b", "/c", "/d"}) {
    server.Put(name, std::string("<title>") + (name + 1) + "</title>");
  }
  // Indexes into the tabs a, b, c, d: the tab closed, the tabs pinned
  // before it closes and those pinned after.
  const struct {
    const char* name;
    int closed;
    std::vector<int> pinned_before;
    std::vector<int> pinned_after;
  } kCases[] = {
      {"its place is taken by tabs pinned since", 1, {}, {2, 3}},
      {"it was pinned itself", 1, {1, 0}, {2}},
      {"every other tab is pinned", 0, {}, {1, 2, 3}},
  };
  for (size_t n = 0; n < std::size(kCases); ++n) {
    const auto& c = kCases[n];
    SCOPED_TRACE(c.name);
    std::vector<std::string> urls;
    for (const char* name : {"/a", "/b", "/c", "/d"}) {
      urls.push_back(server.Url(name) + "?case" + std::to_string(n));
      tabs_->CreateTab(urls.back(), -1);
    }
    // Only a, b, c and d stay, and no closed tab but this case's.
    while (tabs_->GetTabCount() > urls.size()) {
      tabs_->CloseTab(0);
    }
    ClosedTabEntry earlier;
    while (PennyloomHistoryManager::GetInstance()->PopClosedTab(&earlier)) {
    }
    ASSERT_TRUE(AllLoaded(urls));
    auto pin = [&](const std::vector<int>& which) {
      for (int tab : which) {
        tabs_->PinTab(FindUrl(urls[tab]), true);
      }
    };
    pin(c.pinned_before);
    const int closed_at = FindUrl(urls[c.closed]);
    tabs_->CloseTab(closed_at);
    pin(c.pinned_after);
    std::vector<std::string> pinned;
    for (int i = 0; i < static_cast<int>(tabs_->GetTabCount()); ++i) {
      if (tabs_->GetTabState(i)->is_pinned) {
        pinned.push_back(tabs_->GetTabState(i)->url);
      }
    }
    ASSERT_GT(static_cast<int>(pinned.size()), closed_at);

    const int index = tabs_->ReopenClosedTab();
    EXPECT_EQ(static_cast<int>(pinned.size()), index);
    ASSERT_TRUE(tabs_->GetTabState(index));
    EXPECT_EQ(urls[c.closed], tabs_->GetTabState(index)->url);
    EXPECT_FALSE(tabs_->GetTabState(index)->is_pinned);
    EXPECT_EQ(index, tabs_->GetActiveTabIndex());
    for (size_t i = 0; i < pinned.size(); ++i) {
      EXPECT_EQ(pinned[i], tabs_->GetTabState(static_cast<int>(i))->url);
      EXPECT_TRUE(tabs_->GetTabState(static_cast<int>(i))->is_pinned);
    }
  }
}

}  // namespace
}  // namespace client::window_test
