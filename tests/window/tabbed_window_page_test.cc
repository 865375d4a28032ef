// What a window's page is: in a window with tabs the active tab shows it and
// the hidden own browser loads nothing; without tabs the own browser is the
// page. The commands that act on "the page" follow the active tab.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/client/client_handler_std.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/menus/client_app_menu_delegate.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/local_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

// Every request reaches the server: nothing may come from the cache.
constexpr char kNoStore[] = "Cache-Control: no-store\r\n";

int RequestsFor(const test_support::LocalHttpServer& server,
                const std::string& path) {
  int count = 0;
  for (const auto& request : server.requests()) {
    count += request.path == path ? 1 : 0;
  }
  return count;
}

std::string MainFrameURL(CefRefPtr<CefBrowser> browser) {
  return browser && browser->GetMainFrame()
             ? browser->GetMainFrame()->GetURL().ToString()
             : std::string();
}

// Lets the engine run a while longer, for work that must not come.
void Settle() {
  RunUntil([] { return false; }, std::chrono::milliseconds(700));
}

TEST(TabbedWindowFirstPageTest, TheFirstPageIsRequestedOnce) {
  const struct {
    const char* name;
    std::vector<std::string> switches;
    bool tabs;
  } kCases[] = {
      {"tabs", {}, true},
      {"disable-tabs", {"disable-tabs"}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test_support::LocalHttpServer server;
    server.PutResponse("/first", "200 OK", kNoStore,
                       "<html><head><title>First</title></head>"
                       "<body>first page</body></html>");
    const std::string url = server.Url("/first");
    auto config =
        std::make_unique<RootWindowConfig>(CommandLineWith(c.switches));
    config->url = url;
    OpenWindow window(std::move(config));
    ASSERT_TRUE(window.ready());
    RootWindowViews* root = window.root();

    ASSERT_TRUE(
        RunUntil([&] { return ShowsLoaded(root->GetActiveBrowser(), url); }));
    Settle();
    EXPECT_EQ(1, RequestsFor(server, "/first"));

    CefRefPtr<CefBrowser> own = root->GetBrowser();
    CefRefPtr<PennyloomTabManager> tabs =
        window.views_window()->GetTabManager();
    if (c.tabs) {
      // The page is the first tab's; the hidden own browser has none.
      ASSERT_TRUE(tabs);
      EXPECT_EQ(1, tabs->GetTabCount());
      EXPECT_TRUE(root->GetActiveBrowser()->IsSame(tabs->GetActiveBrowser()));
      EXPECT_FALSE(root->GetActiveBrowser()->IsSame(own));
      EXPECT_EQ("", MainFrameURL(own));
    } else {
      EXPECT_FALSE(tabs);
      EXPECT_TRUE(root->GetActiveBrowser()->IsSame(own));
    }
    EXPECT_TRUE(window.CloseAndWait());
  }
}

// A window with tabs, opened by each test on its own address.
class TabbedWindowPageTest : public TabbedWindowTest {
 protected:
  void SetUp() override {}

  void Open(const std::string& url) {
    auto config = std::make_unique<RootWindowConfig>(CommandLineWith({}));
    config->url = url;
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(std::move(config)));
    ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(url); }));
  }
};

// Waits until |browser| shows the Tests page |page| and answers its text.
std::string TestsPageText(CefRefPtr<CefBrowser> browser,
                          const std::string& page) {
  const std::string url = std::string("https://tests/") + page;
  if (!RunUntil([&] { return ShowsLoaded(browser, url); })) {
    return "(not shown: " + MainFrameURL(browser) + ")";
  }
  return PageText(browser);
}

TEST_F(TabbedWindowPageTest, TestsCommandsActOnTheActiveTab) {
  const std::string first = PageUrl("firsttab");
  const std::string second = PageUrl("secondtab");
  ASSERT_NO_FATAL_FAILURE(Open(first));
  CefRefPtr<CefBrowser> first_tab = tabs_->GetActiveBrowser();
  const int index = tabs_->CreateTab(second, -1);
  ASSERT_EQ(1, index);
  tabs_->ActivateTab(index);
  ASSERT_TRUE(
      RunUntil([&] { return ShowsLoaded(tabs_->GetActiveBrowser(), second); }));
  CefRefPtr<CefBrowser> second_tab = tabs_->GetActiveBrowser();

  // From the window's menu: the active (second) tab's text.
  MainContext::Get()->GetRootWindowManager()->OnTest(window_->root(),
                                                     commands::kTestGetText);
  const std::string text = TestsPageText(second_tab, "get_text.html");
  EXPECT_NE(std::string::npos, text.find("Text:")) << text;
  EXPECT_NE(std::string::npos, text.find("secondtab")) << text;
  EXPECT_EQ(first, MainFrameURL(first_tab));

  // From the menu bar, after the first tab became active again: its source.
  tabs_->ActivateTab(0);
  ClientAppMenuDelegate menu_bar;
  const commands::Command* get_source =
      commands::FindCommand(commands::kTestGetSource);
  ASSERT_TRUE(get_source);
  EXPECT_TRUE(
      menu_bar.PerformAction(std::string(get_source->menu_action), nullptr));
  const std::string source = TestsPageText(first_tab, "get_source.html");
  EXPECT_NE(std::string::npos, source.find("Source:")) << source;
  EXPECT_NE(std::string::npos, source.find("<title>firsttab</title>"))
      << source;

  // The own browser stayed out of it.
  EXPECT_EQ("", MainFrameURL(window_->root()->GetBrowser()));
}

TEST_F(TabbedWindowPageTest,
       SSLInformationOfTheActiveTabOpensInAWindowOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(Open("https://tests/request"));
  RootWindowViews* root = window_->root();
  CefRefPtr<CefBrowser> page = root->GetActiveBrowser();
  ASSERT_TRUE(page);
  CefRefPtr<ClientHandlerStd> handler = ClientHandlerStd::GetForClient(
      root->GetBrowser()->GetHost()->GetClient());
  ASSERT_TRUE(handler);
  // The hidden own browser has no connection to describe; the tab has.
  EXPECT_FALSE(handler->HasSSLInformation(root->GetBrowser()));
  ASSERT_TRUE(RunUntil([&] { return handler->HasSSLInformation(page); }));

  // The information window has no controls: its own browser is its page,
  // also while tabs are on.
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  const size_t windows_before = manager->GetRootWindows().size();
  handler->ShowSSLInformation(page);
  scoped_refptr<RootWindow> info;
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& candidate : manager->GetRootWindows()) {
      if (candidate != root && candidate->GetBrowser()) {
        info = candidate;
      }
    }
    return info && !info->GetBrowser()->IsLoading() &&
           MainFrameURL(info->GetBrowser()).starts_with("data:text/html");
  }));
  EXPECT_TRUE(info->GetActiveBrowser()->IsSame(info->GetBrowser()));
  const std::string text = PageText(info->GetBrowser());
  EXPECT_NE(std::string::npos, text.find("SSL Connection")) << text;
  EXPECT_NE(std::string::npos, text.find("tests")) << text;

  info->Close(/*force=*/true);
  info = nullptr;
  EXPECT_TRUE(RunUntil(
      [&] { return manager->GetRootWindows().size() == windows_before; }));
}

}  // namespace
}  // namespace client::window_test
