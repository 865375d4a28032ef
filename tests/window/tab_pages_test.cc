// Tabs on real pages: what a page may open and frame, what the content
// blocker refuses and what history records.

#include <memory>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/test_pages/scheme_test.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/memory_page_server.h"
#include "window_test_util.h"

namespace client {
namespace {

using window_test::RunUntil;

// A web site and a product host, served from memory.
const char kSite[] = "client://shop.example/";
const char kProductHost[] = "pennyloom://framed/";

class TabPagesTest : public window_test::ServedPagesWindowTest {
 protected:
  void Open(CefRefPtr<CefRequestContext> context = nullptr) {
    OpenServing({{"client", "shop.example"}, {"pennyloom", "framed"}}, context);
  }

  // Clicks the middle of the active tab's page.
  void ClickPage() {
    CefRefPtr<CefBrowserView> view = tabs_->GetActiveBrowserView();
    const CefRect page = view->GetBoundsInScreen();
    const CefRect window = window_->window()->GetBoundsInScreen();
    window_->views_window()->TestSendMouseClick(
        page.x - window.x + page.width / 2, page.y - window.y + page.height / 2,
        false);
  }
};

TEST_F(TabPagesTest, AWebPageCannotFrameAProductPage) {
  Open();
  pages_->Put("framed/inner-web", "<title>inner</title>");
  pages_->Put("framed/inner-product", "<title>inner</title>");
  pages_->Put("shop.example/frames.html",
              "<title>web</title><iframe src='pennyloom://framed/inner-web'>"
              "</iframe>");
  pages_->Put("framed/host.html",
              "<title>product</title>"
              "<iframe src='pennyloom://framed/inner-product'></iframe>");

  Load(std::string(kSite) + "frames.html");
  Load(std::string(kProductHost) + "host.html");
  // The product page's own frame loads; the web page's never did.
  EXPECT_TRUE(RunUntil([&] { return Requested("framed/inner-product"); }));
  EXPECT_FALSE(Requested("framed/inner-web"));
}

struct RefusalCase {
  const char* url;
  const char* initiator;
  cef_resource_type_t type;
  bool refused;
};

class ProductPageRuleTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(ProductPageRuleTest, OnlyTheBrowserAndProductPagesOpenThem) {
  const RefusalCase& c = GetParam();
  EXPECT_EQ(c.refused, BaseClientHandler::IsRefusedProductPageRequest(
                           c.url, c.initiator, c.type))
      << c.url << " from " << c.initiator;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ProductPageRuleTest,
    testing::Values(
        RefusalCase{"pennyloom://app/history", "", RT_MAIN_FRAME, false},
        RefusalCase{"pennyloom://app/history", "pennyloom://app", RT_SUB_FRAME,
                    false},
        RefusalCase{"pennyloom://app/history", "https://shop.example",
                    RT_MAIN_FRAME, true},
        RefusalCase{"PENNYLOOM://app/history", "https://shop.example",
                    RT_SUB_FRAME, true},
        RefusalCase{"pennyloom://app/app.js", "null", RT_SCRIPT, true},
        RefusalCase{"pennyloom://app/?view=cef-expedition-overlay-v2&"
                    "expeditionId=7",
                    "https://shop.example", RT_SUB_FRAME, false},
        RefusalCase{"pennyloom://app/?view=cef-expedition-overlay-v2",
                    "https://shop.example", RT_MAIN_FRAME, true},
        RefusalCase{"https://shop.example/", "https://other.example",
                    RT_SUB_FRAME, false}));

struct NavigationCase {
  const char* url;
  const char* shown;
  cef_transition_type_t transition;
  bool main_frame;
  bool refused;
};

class ProductNavigationRuleTest
    : public testing::TestWithParam<NavigationCase> {};

TEST_P(ProductNavigationRuleTest, OnlyTheBrowserAndProductPagesNavigateThere) {
  const NavigationCase& c = GetParam();
  EXPECT_EQ(c.refused, BaseClientHandler::IsRefusedProductNavigation(
                           c.url, c.shown, c.transition, c.main_frame))
      << c.url << " from " << c.shown << " (" << c.transition << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ProductNavigationRuleTest,
    testing::Values(
        // Typed or loaded by the browser, and history, from any page.
        NavigationCase{"pennyloom://app/history", "https://shop.example/",
                       TT_EXPLICIT, true, false},
        NavigationCase{"pennyloom://app/history", "",
                       static_cast<cef_transition_type_t>(TT_EXPLICIT |
                                                          TT_FORWARD_BACK_FLAG),
                       true, false},
        // Product pages move between their own pages.
        NavigationCase{"pennyloom://app/history", "pennyloom://app/startpage",
                       TT_LINK, true, false},
        // Web pages, blank popups and redirects can't get there.
        NavigationCase{"pennyloom://app/history", "https://shop.example/",
                       TT_LINK, true, true},
        NavigationCase{"PENNYLOOM://app/history", "about:blank", TT_LINK, true,
                       true},
        NavigationCase{"pennyloom://app/history", "https://shop.example/",
                       TT_FORM_SUBMIT, true, true},
        NavigationCase{"pennyloom://app/history", "https://shop.example/",
                       static_cast<cef_transition_type_t>(
                           TT_EXPLICIT | TT_SERVER_REDIRECT_FLAG),
                       true, true},
        NavigationCase{"pennyloom://app/history", "https://shop.example/",
                       TT_EXPLICIT, false, true},
        // The overlay the browser puts into web pages is a frame of theirs.
        NavigationCase{"pennyloom://app/?view=cef-expedition-overlay-v2",
                       "https://shop.example/", TT_LINK, false, false},
        NavigationCase{"https://other.example/", "https://shop.example/",
                       TT_LINK, true, false}));

TEST_F(TabPagesTest, TrackerRequestsAreCancelled) {
  Open();
  ASSERT_TRUE(PennyloomContentBlocker::GetInstance()->IsInitialized());
  pages_->Put("shop.example/tracked.html",
              "<title>tracked</title>"
              "<script src='https://2mdn.net/pixel.js'></script>");
  Load(std::string(kSite) + "tracked.html");
  // The page's address can show before its script is asked for: wait for
  // the blocker to count the tracker.
  EXPECT_TRUE(RunUntil([] {
    return PennyloomContentBlocker::GetInstance()->GetStatsJSON().find(
               "\"domain\":\"2mdn.net\"") != std::string::npos;
  })) << PennyloomContentBlocker::GetInstance()->GetStatsJSON();
}

// The title of the newest visit of |url|, or nothing without a visit.
std::optional<std::string> VisitTitle(const std::string& url) {
  for (const HistoryVisit& visit :
       PennyloomHistoryManager::GetInstance()->SearchVisits(url, 10)) {
    if (visit.url == url) {
      return visit.title;
    }
  }
  return std::nullopt;
}

TEST_F(TabPagesTest, VisitsAreRecordedWithTheirPagesTitlesExceptInPrivate) {
  Open();
  pages_->Put("shop.example/visited.html", "<title>visited</title>");
  pages_->Put("shop.example/next.html", "<title>next page</title>");
  const std::string visited = std::string(kSite) + "visited.html";
  const std::string next = std::string(kSite) + "next.html";
  Load(visited);
  // Each visit carries its own page's title, not the one the tab showed
  // when the address changed.
  EXPECT_TRUE(RunUntil([&] { return VisitTitle(visited) == "visited"; }))
      << VisitTitle(visited).value_or("(none)");
  Load(next);
  EXPECT_TRUE(RunUntil([&] { return VisitTitle(next) == "next page"; }))
      << VisitTitle(next).value_or("(none)");
  EXPECT_EQ("visited", VisitTitle(visited).value_or("(none)"));
  window_.reset();

  Open(PennyloomProfileManager::GetInstance()->GetGuestRequestContext());
  pages_->Put("shop.example/private.html", "<title>private</title>");
  const std::string private_page = std::string(kSite) + "private.html";
  Load(private_page);
  EXPECT_FALSE(VisitTitle(private_page).has_value());
}

// The "client" test scheme's page in a tab: its title, and its image from
// the same scheme, drawn at the logo's size.
TEST_F(TabPagesTest, ClientSchemePageShowsItsImageInATab) {
  scheme_test::RegisterSchemeHandlers();
  Open();
  Load("client://tests/handler.html");
  EXPECT_TRUE(RunUntil([&] {
    return tabs_->GetTabState(0)->title == "Client Scheme Handler";
  })) << tabs_->GetTabState(0)->title;
  window_test::RunScript(
      tabs_->GetActiveBrowser(),
      "var img = document.images[0]; function report() { document.title ="
      " 'logo ' + img.naturalWidth + 'x' + img.naturalHeight; }"
      " img.complete ? report() : (img.onload = img.onerror = report);");
  EXPECT_TRUE(RunUntil([&] {
    return tabs_->GetTabState(0)->title == "logo 96x96";
  })) << tabs_->GetTabState(0)->title;
}

TEST_F(TabPagesTest, APopupOpenedWithAClickBecomesATabAndKeepsItsOpener) {
  Open();
  // The popup is the engine's own new page: the opener gets its window
  // back from window.open, and the popup knows its opener.
  pages_->Put("shop.example/opener.html",
              "<title>opener</title><body style='margin:0'>"
              "<div style='height:100vh' onclick=\"var w = window.open("
              "'about:blank', 'p', 'width=300'); document.title = "
              "(w && w.opener === window) ? 'opened' : 'lost';\">"
              "</div></body>");
  Load(std::string(kSite) + "opener.html");
  // Under load the first click can land before the page takes input; the
  // window name makes a second click reuse the same popup.
  bool opened = false;
  for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
    ClickPage();
    opened = RunUntil([&] { return tabs_->GetTabCount() == 2; },
                      std::chrono::seconds(2));
  }
  ASSERT_TRUE(opened);
  EXPECT_EQ(1, tabs_->GetActiveTabIndex());
  EXPECT_TRUE(
      RunUntil([&] { return tabs_->GetTabState(0)->title == "opened"; }));
}

TEST_F(TabPagesTest, APopupWithoutAClickIsRefused) {
  Open();
  pages_->Put("shop.example/pushy.html",
              "<title>pushy</title><script>"
              "window.open('client://shop.example/ad.html', 'ad');"
              "document.title = 'tried';</script>");
  pages_->Put("shop.example/ad.html", "<title>ad</title>");
  Load(std::string(kSite) + "pushy.html");
  ASSERT_TRUE(
      RunUntil([&] { return tabs_->GetTabState(0)->title == "tried"; }));
  // Give a refused window the time it would have taken to open.
  RunUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(1u, tabs_->GetTabCount());
  EXPECT_FALSE(Requested("shop.example/ad.html"));
}

}  // namespace
}  // namespace client
