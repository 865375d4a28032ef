// What a shopper reads on the browser's pages and the web application's
// views, on a real tabbed window: prices with two decimals wherever they
// show, the settings page in words rather than stored JSON, and history rows
// whose long titles stay clear of their buttons.

#include <cstdio>
#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/local_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kSucceeded[] = R"({"success":true})";

// Signed in, with a lamp seen at 24.5 USD and watched below a target typed
// as "20", and a kettle seen at 89 USD and not watched.
constexpr char kShopperSettings[] =
    R"({"account.email":"wes@example.com",)"
    R"("catalog.products":"{\"tests-lamp\":{)"
    R"(\"url\":\"https://tests/product/lamp\",\"title\":\"Desk Lamp\",)"
    R"(\"price\":24.5,\"currency\":\"USD\",\"seen\":2000},)"
    R"(\"tests-kettle\":{\"url\":\"https://tests/product/kettle\",)"
    R"(\"title\":\"Kettle\",\"price\":89,\"currency\":\"USD\",)"
    R"(\"seen\":1000}}",)"
    R"("watching.products":"[{\"path\":\"products/tests-lamp\",)"
    R"(\"title\":\"Desk Lamp\",\"url\":\"https://tests/product/lamp\",)"
    R"(\"price\":24.5,\"currency\":\"USD\",\"targetPrice\":20,)"
    R"(\"targetPriceText\":\"20\"}]"})";

bool TextShows(CefRefPtr<CefBrowser> browser, const std::string& part) {
  return RunUntil(
      [&] { return PageText(browser).find(part) != std::string::npos; });
}

class ShopperPagesTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    std::remove(pennyloom_http::GetSettingsFilePath().c_str());
    ASSERT_NO_FATAL_FAILURE(TabbedWindowTest::SetUp());
  }

  void TearDown() override {
    TabbedWindowTest::TearDown();
    std::remove(pennyloom_http::GetSettingsFilePath().c_str());
  }

  // The active tab on |url|, loaded.
  CefRefPtr<CefBrowser> Open(const std::string& url) {
    tabs_->NavigateActiveTab(url);
    EXPECT_TRUE(RunUntil([&] { return ActiveTabShows(url); })) << url;
    return tabs_->GetActiveBrowser();
  }

  // The first tab's sidebar has its page, which has read kShopperSettings.
  void SignInWithAWatchedLamp() {
    ASSERT_TRUE(pennyloom_http::WriteSettingsFile(kShopperSettings));
    ASSERT_TRUE(OpenSidebarPageOnce());
    ASSERT_TRUE(RunUntil([this] {
      return PageText(SidebarBrowser(0)).find("Colossix") != std::string::npos;
    }));
    EXPECT_EQ(kSucceeded, AskAs(SidebarBrowser(0)->GetMainFrame(),
                                R"({"action":"sidebarReady"})"));
    ASSERT_TRUE(TextShows(SidebarBrowser(0), "Signed in as wes@example.com"));
  }
};

// The watch dialog suggests 10% below today's price written as a price is
// ("80.10", not "80.1"); the sidebar's watched list and the Watching page
// show a target typed "20" as "20.00 USD" and a price kept as 24.5 as
// "24.50 USD".
TEST_F(ShopperPagesTest, PricesShowWithTwoDecimalsEverywhere) {
  ASSERT_NO_FATAL_FAILURE(SignInWithAWatchedLamp());
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(0);

  EXPECT_EQ(kSucceeded, AskAs(sidebar->GetMainFrame(),
                              R"({"action":"showWatchedProductSettings",)"
                              R"("pathProduct":"products/tests-kettle",)"
                              R"("title":"Kettle"})"));
  CefRefPtr<CefBrowser> dialog;
  ASSERT_TRUE(RunUntil([&] {
    PennyloomWatchedProductModal* modal =
        PennyloomWatchedProductModal::GetCurrentInstance();
    dialog = modal ? modal->GetBrowser() : nullptr;
    return dialog && PageText(dialog).find("Now ") != std::string::npos;
  }));
  EXPECT_TRUE(TextShows(dialog, "Now 89.00 USD")) << PageText(dialog);
  EXPECT_EQ("80.10", Evaluate(dialog->GetMainFrame(),
                              "document.getElementById('target-price').value"));
  RunScript(dialog, "document.getElementById('cancel').click();");
  ASSERT_TRUE(RunUntil(
      [] { return !PennyloomWatchedProductModal::GetCurrentInstance(); }));

  RunScript(sidebar, "document.getElementById('show-watching').click();");
  EXPECT_TRUE(TextShows(sidebar, "below 20.00 USD")) << PageText(sidebar);

  CefRefPtr<CefBrowser> page = Open("pennyloom://app/watching");
  EXPECT_TRUE(TextShows(page, "24.50 USD · target 20.00 USD"))
      << PageText(page);
}

// The settings page names what the web application remembers in words: the
// products it has seen, newest first, with their prices, and no stored JSON
// or key of the file.
TEST_F(ShopperPagesTest, TheSettingsPageListsTheProductsSeenRecently) {
  ASSERT_TRUE(pennyloom_http::WriteSettingsFile(kShopperSettings));
  CefRefPtr<CefBrowser> page = Open("pennyloom://app/settings");
  ASSERT_TRUE(TextShows(page, "Products seen recently")) << PageText(page);
  ASSERT_TRUE(TextShows(page, "Kettle"));
  const std::string text = PageText(page);
  EXPECT_NE(std::string::npos, text.find("Signed in as wes@example.com"));
  const size_t lamp = text.find("Desk Lamp");
  const size_t kettle = text.find("Kettle");
  ASSERT_NE(std::string::npos, lamp) << text;
  EXPECT_LT(lamp, kettle) << "the newest first";
  EXPECT_NE(std::string::npos, text.find("24.50 USD", lamp)) << text;
  EXPECT_NE(std::string::npos, text.find("89.00 USD", kettle)) << text;
  for (const char* stored : {"catalog.products", "{", "\"url\"", "seen\":"}) {
    EXPECT_EQ(std::string::npos, text.find(stored)) << stored << "\n" << text;
  }
  // The product's title links to its page.
  EXPECT_EQ("https://tests/product/kettle",
            Evaluate(page->GetMainFrame(),
                     "document.querySelectorAll('#recent-products a')[1]"
                     ".getAttribute('href')"));
}

// A visit whose title is longer than the row is cut with an ellipsis where
// the row's buttons begin; its whole title shows on hover.
TEST_F(ShopperPagesTest, ALongHistoryTitleStopsBeforeTheRowsButtons) {
  const std::string title = "Autumn sale " + std::string(60, 'x') + " " +
                            std::string(40, 'W') + " everything must go, " +
                            std::string(30, 'm');
  test_support::LocalHttpServer server;
  server.Put("/long", "<html><head><title>" + title +
                          "</title></head><body>long</body></html>");
  Open(server.Url("/long"));

  // History is written in order but not at once: the page is opened once
  // the visit is kept.
  ASSERT_TRUE(RunUntil([&] {
    for (const HistoryVisit& visit :
         PennyloomHistoryManager::GetInstance()->GetRecentVisits(5)) {
      if (visit.title == title) {
        return true;
      }
    }
    return false;
  }));
  CefRefPtr<CefBrowser> page = Open("pennyloom://app/history");
  ASSERT_TRUE(TextShows(page, "Autumn sale")) << PageText(page);
  // The first row's title, its box, and the first of its buttons.
  const std::string row = "document.querySelector('#main ul.list li')";
  const std::string link = row + ".querySelector('.title')";
  EXPECT_EQ("true",
            Evaluate(page->GetMainFrame(),
                     link + ".getBoundingClientRect().right <= " + row +
                         ".querySelector('button').getBoundingClientRect()"
                         ".left"));
  EXPECT_EQ("true", Evaluate(page->GetMainFrame(),
                             link + ".scrollWidth > " + link + ".clientWidth"))
      << "the title is not cut";
  EXPECT_EQ("ellipsis",
            Evaluate(page->GetMainFrame(),
                     "getComputedStyle(" + link + ").textOverflow"));
  EXPECT_EQ(title, Evaluate(page->GetMainFrame(), link + ".title"));
}

}  // namespace
}  // namespace client::window_test
