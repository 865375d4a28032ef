// The actions that the browser's scripts send from web pages (watch button,
// expedition overlay, element picker) on a real tabbed window: they act on
// the tab that sent them and only while it is the tab shown. A background
// tab opens no dialog, reaches no sidebar and reports no element; a dialog
// title that a page asks for is cut and loses its direction overrides.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kSucceeded[] = R"({"success":true})";
constexpr char kNotTheActiveTab[] = "failure:-1:Not the active tab";
// Sent on the user's click in the page, as the browser's scripts send them.
constexpr bool kOnAClick = true;

class WebActionTargetTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    TabbedWindowTest::SetUp();
    PennyloomContentBlocker::GetInstance()->ClearPendingReports();
    const std::string front_url = PageUrl("Front");
    const std::string background_url = PageUrl("Background");
    tabs_->NavigateActiveTab(front_url);
    ASSERT_EQ(1, tabs_->CreateTab(background_url, -1));
    ASSERT_TRUE(RunUntil([&] {
      std::vector<CefRefPtr<CefBrowser>> browsers = tabs_->GetTabBrowsers();
      return browsers.size() == 2 && ShowsLoaded(browsers[0], front_url) &&
             ShowsLoaded(browsers[1], background_url);
    }));
    ASSERT_EQ(0, tabs_->GetActiveTabIndex());
    front_ = tabs_->GetTabBrowsers()[0];
    background_ = tabs_->GetTabBrowsers()[1];
  }

  void TearDown() override {
    if (PennyloomWatchedProductModal* modal =
            PennyloomWatchedProductModal::GetCurrentInstance()) {
      // Only the dialog's own page, once there, may close it.
      EXPECT_TRUE(RunUntil([modal] {
        CefRefPtr<CefBrowser> browser = modal->GetBrowser();
        return browser &&
               browser->GetMainFrame()->GetURL().ToString().starts_with(
                   "pennyloom://app/");
      }));
      AskAs(modal->GetBrowser()->GetMainFrame(),
            R"({"action":"watchedProductSettingsComplete"})");
      EXPECT_TRUE(RunUntil(
          [] { return !PennyloomWatchedProductModal::GetCurrentInstance(); }));
    }
    PennyloomContentBlocker::GetInstance()->ClearPendingReports();
    TabbedWindowTest::TearDown();
  }

  CefRefPtr<CefBrowser> front_;
  CefRefPtr<CefBrowser> background_;
};

const char* const kWebActions[] = {
    R"({"action":"watchButtonClicked","url":"https://tests/product/kettle"})",
    R"({"action":"openSidebar"})",
    R"({"action":"showWatchedProductSettings","pathProduct":"products/k",)"
    R"("title":"Session expired - sign in again"})",
    R"({"action":"contentBlockerReportElement","page_url":"https://x/",)"
    R"("selector":"#ad"})",
};

TEST_F(WebActionTargetTest, ABackgroundTabReachesNothing) {
  // Even on a click in it (the browser's scripts send these on one).
  for (const char* request : kWebActions) {
    EXPECT_EQ(kNotTheActiveTab,
              AskAs(background_->GetMainFrame(), request, kOnAClick))
        << request;
  }
  // Nothing was opened, shown or queued for the tab in front.
  EXPECT_EQ(nullptr, PennyloomWatchedProductModal::GetCurrentInstance());
  EXPECT_FALSE(views_->IsSidebarPanelVisible());
  EXPECT_EQ("[]",
            PennyloomContentBlocker::GetInstance()->GetPendingReportsJSON());
  EXPECT_EQ(0, tabs_->GetActiveTabIndex());
}

TEST_F(WebActionTargetTest, TheTabInFrontActsOnItsOwnSidebarAndDialog) {
  EXPECT_EQ(kSucceeded,
            AskAs(front_->GetMainFrame(), kWebActions[1], kOnAClick));
  EXPECT_TRUE(views_->IsSidebarPanelVisible());
  EXPECT_EQ("{}", AskAs(front_->GetMainFrame(), kWebActions[3]));
  EXPECT_NE("[]",
            PennyloomContentBlocker::GetInstance()->GetPendingReportsJSON());

  // Once it is in the background, the same page is refused.
  tabs_->ActivateTab(1);
  EXPECT_EQ(kNotTheActiveTab,
            AskAs(front_->GetMainFrame(), kWebActions[2], kOnAClick));
  EXPECT_EQ(nullptr, PennyloomWatchedProductModal::GetCurrentInstance());
}

// What a page asks for as a dialog's title, and what the dialog shows.
struct TitleCase {
  const char* name;
  std::string asked;
  std::string shown;
};

class WebActionTitleTest : public WebActionTargetTest,
                           public testing::WithParamInterface<TitleCase> {};

TEST_P(WebActionTitleTest, DialogTitlesFromPagesAreCutAndCleaned) {
  const std::string request =
      R"({"action":"showWatchedProductSettings","pathProduct":"products/k",)"
      R"("title":")" +
      GetParam().asked + R"("})";
  EXPECT_EQ(kSucceeded, AskAs(front_->GetMainFrame(), request, kOnAClick));
  ASSERT_TRUE(RunUntil([] {
    return PennyloomWatchedProductModal::GetCurrentInstance() != nullptr;
  }));
  EXPECT_EQ(GetParam().shown + " - Pennyloom",
            PennyloomWatchedProductModal::GetCurrentInstance()
                ->GetWindow()
                ->GetTitle()
                .ToString());
}

INSTANTIATE_TEST_SUITE_P(
    Titles,
    WebActionTitleTest,
    testing::Values(TitleCase{"Plain", "Kettle", "Kettle"},
                    TitleCase{"LongTitleIsCut", std::string(300, 'k'),
                              std::string(200, 'k')},
                    // U+202E (right-to-left override) and U+2066 (left-to-right
                    // isolate) go; other characters count as one each.
                    TitleCase{"DirectionOverridesGo",
                              "\u202Egnp.exe\u2066 caf\u00e9 \\u202d\\u2069",
                              "gnp.exe caf\u00e9 "},
                    TitleCase{"CutKeepsWholeCharacters",
                              "\u00e9" + std::string(250, 'k'),
                              "\u00e9" + std::string(199, 'k')}),
    [](const testing::TestParamInfo<TitleCase>& info) {
      return info.param.name;
    });

}  // namespace
}  // namespace client::window_test
