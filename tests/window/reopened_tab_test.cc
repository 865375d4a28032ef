// Reopen Closed Tab (Ctrl+Shift+T) puts a closed tab back where it stood in
// the strip, the newest first, and makes it the active tab.

#include <string>
#include <vector>

#include "gtest/gtest.h"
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

}  // namespace
}  // namespace client::window_test
