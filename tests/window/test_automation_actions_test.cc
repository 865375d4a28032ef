// The bridge's test automation actions on a real tabbed window, put to the
// bridge as the window's tab strip page ("pennyloom://tabs/") puts them, and
// once through the page's own window.cefQuery. They act only when the
// browser runs with "enable-test-actions".

#include <QCursor>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/local_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kSwitch[] = "enable-test-actions";
constexpr char kRefused[] = "failure:-1:Test actions are not enabled";

// Gives the process's command line the switch for the life of the object.
class ScopedTestActions {
 public:
  ScopedTestActions() { CommandLine()->AppendSwitch(kSwitch); }
  ~ScopedTestActions() { CommandLine()->RemoveSwitch(kSwitch); }

 private:
  static CefRefPtr<CefCommandLine> CommandLine() {
    return MainContext::Get()->GetCommandLine();
  }
};

CefRefPtr<CefDictionaryValue> Parse(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  return value && value->GetType() == VTYPE_DICTIONARY ? value->GetDictionary()
                                                       : nullptr;
}

class TestAutomationActionsTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(nullptr, [this] {
      return TabStripFrame() &&
             TabStripFrame()->GetURL().ToString().starts_with(
                 "pennyloom://tabs/") &&
             !TabStripFrame()->GetBrowser()->IsLoading();
    }));
  }

  std::string Ask(const std::string& request) {
    return QueryAs(TabStripFrame(), request);
  }

  // Loads |url| in the active tab and waits until it has loaded.
  bool LoadPage(const std::string& url) {
    if (!RunUntil([this] { return tabs_->GetActiveBrowser() != nullptr; })) {
      return false;
    }
    tabs_->NavigateActiveTab(url);
    return RunUntil([&] { return ActiveTabShows(url); });
  }
};

TEST_F(TestAutomationActionsTest, WithoutTheSwitchEveryTestActionIsRefused) {
  const std::vector<std::string> requests = {
      R"({"action":"testGetState"})",
      R"({"action":"testSendKeyPress","keyCode":65})",
      R"({"action":"testSendMouseClick","x":10,"y":10})",
      R"({"action":"testActivateTab","tabIndex":0})",
      R"({"action":"testCreateTab"})",
      R"({"action":"testCloseTab","tabIndex":0})",
      R"({"action":"testShowAuthModal"})",
      R"({"action":"testShowWatchedProductModal","pathProduct":"products/1"})",
      R"({"action":"testGetSidebarState"})",
      R"({"action":"testGetPerTabSidebarInfo"})",
      R"({"action":"testNavigateActiveTab","url":"about:blank#x"})",
      R"({"action":"testToggleSidebar"})",
      R"({"action":"testShowSidebarForWatching"})",
      R"({"action":"testSetProductPage","isProductPage":true})",
      R"({"action":"testGetOmnibarState"})",
  };
  for (const std::string& request : requests) {
    EXPECT_EQ(kRefused, Ask(request)) << request;
  }
  EXPECT_EQ(1u, tabs_->GetTabCount());
  EXPECT_FALSE(views_->IsSidebarPanelVisible());

  // The web application's own name for the product-page mark needs no
  // switch.
  EXPECT_EQ(R"({"isProductPage":true,"success":true})",
            Ask(R"({"action":"setProductPage","isProductPage":true})"));
  EXPECT_EQ(R"({"isProductPage":false,"success":true})",
            Ask(R"({"action":"setProductPage"})"));

  // Through the page's own bridge as well: the refusal reaches the page,
  // which reports it by opening a tab whose address carries the message.
  TabStripFrame()->ExecuteJavaScript(
      "window.cefQuery({request:JSON.stringify({action:'testCreateTab'}),"
      "onSuccess:function(){},onFailure:function(code,message){"
      "window.cefQuery({request:JSON.stringify({action:'tabCreate',"
      "url:'pennyloom://app/startpage?'+encodeURIComponent(message)})});}});",
      TabStripFrame()->GetURL(), 0);
  ASSERT_TRUE(RunUntil([this] { return tabs_->GetTabCount() == 2; }));
  EXPECT_EQ("pennyloom://app/startpage?Test%20actions%20are%20not%20enabled",
            tabs_->GetTabState(1)->url);
}

TEST_F(TestAutomationActionsTest, AWebPageCannotReachThem) {
  ScopedTestActions enabled;
  ASSERT_TRUE(LoadPage(PageUrl("testactionsweb")));
  CefRefPtr<CefFrame> web_frame = tabs_->GetActiveBrowser()->GetMainFrame();
  EXPECT_EQ("declined", QueryAs(web_frame, R"({"action":"testCreateTab"})"));
  EXPECT_EQ("declined", QueryAs(web_frame, R"({"action":"setProductPage"})"));
  EXPECT_EQ(1u, tabs_->GetTabCount());
}

TEST_F(TestAutomationActionsTest, StateQueriesDescribeTheWindow) {
  ScopedTestActions enabled;
  CefRefPtr<CefDictionaryValue> state =
      Parse(Ask(R"({"action":"testGetState"})"));
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->GetBool("hasWindow"));
  EXPECT_TRUE(state->GetBool("hasTabs"));
  EXPECT_EQ(1, state->GetInt("tabCount"));
  EXPECT_EQ(0, state->GetInt("activeTabIndex"));
  EXPECT_EQ(1u, state->GetList("tabTitles")->GetSize());
  EXPECT_FALSE(state->GetBool("sidebarVisible"));
  const CefRect bounds = views_->GetWindow()->GetBoundsInScreen();
  CefRefPtr<CefDictionaryValue> shown = state->GetDictionary("windowBounds");
  ASSERT_TRUE(shown);
  EXPECT_EQ(bounds.width, shown->GetInt("width"));
  EXPECT_EQ(bounds.height, shown->GetInt("height"));

  // A sidebar never shown has no page yet (and no renderer); once opened
  // and closed again, both sidebar queries see its page.
  CefRefPtr<CefDictionaryValue> unopened =
      Parse(Ask(R"({"action":"testGetSidebarState"})"));
  ASSERT_TRUE(unopened);
  EXPECT_TRUE(unopened->GetBool("exists"));
  EXPECT_EQ("", unopened->GetString("browserUrl"));
  EXPECT_FALSE(SidebarBrowser(0));
  ASSERT_TRUE(OpenSidebarPageOnce());
  ASSERT_TRUE(RunUntil([this] {
    CefRefPtr<CefDictionaryValue> sidebar =
        Parse(Ask(R"({"action":"testGetSidebarState"})"));
    return sidebar && !sidebar->GetString("browserUrl").empty();
  }));
  CefRefPtr<CefDictionaryValue> sidebar =
      Parse(Ask(R"({"action":"testGetSidebarState"})"));
  EXPECT_TRUE(sidebar->GetBool("exists"));
  EXPECT_EQ(0, sidebar->GetInt("tabIndex"));
  EXPECT_FALSE(sidebar->GetBool("sidebarPanelVisible"));
  EXPECT_TRUE(sidebar->GetBool("setupComplete"));

  CefRefPtr<CefDictionaryValue> per_tab =
      Parse(Ask(R"({"action":"testGetPerTabSidebarInfo"})"));
  EXPECT_EQ(1, per_tab->GetInt("tabCount"));
  EXPECT_EQ(static_cast<int>(views_->GetSidebarCount()),
            per_tab->GetInt("sidebarCount"));
  EXPECT_EQ(0, per_tab->GetInt("activeSidebarTab"));
  EXPECT_EQ(sidebar->GetString("browserUrl"),
            per_tab->GetDictionary("sidebarBrowserUrls")->GetString("0"));

  CefRefPtr<CefDictionaryValue> omnibar =
      Parse(Ask(R"({"action":"testGetOmnibarState"})"));
  ASSERT_TRUE(omnibar);
  EXPECT_EQ(views_->GetOmnibarHtml()->BuildStateJSON(),
            Ask(R"({"action":"testGetOmnibarState"})"));
}

TEST_F(TestAutomationActionsTest, TabActionsCheckTheirIndexAndAnswerCounts) {
  ScopedTestActions enabled;
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {R"({"action":"testActivateTab"})",
       "failure:-1:Missing required parameter: tabIndex"},
      {R"({"action":"testActivateTab","tabIndex":1})",
       "failure:-1:Invalid tab index"},
      {R"({"action":"testActivateTab","tabIndex":-1})",
       "failure:-1:Invalid tab index"},
      {R"({"action":"testCloseTab","tabIndex":1})",
       "failure:-1:Invalid tab index"},
      {R"({"action":"testCreateTab","url":"javascript:x"})",
       "failure:-1:URL not allowed"},
      // Appended on the start page; the active tab stays where it was.
      {R"({"action":"testCreateTab"})",
       R"({"newTabIndex":1,"success":true,"tabCount":2})"},
      {R"({"action":"testCreateTab","url":"about:blank"})",
       R"({"newTabIndex":2,"success":true,"tabCount":3})"},
      {R"({"action":"testActivateTab","tabIndex":2})",
       R"({"activeTabIndex":2,"success":true})"},
      {R"({"action":"testCloseTab","tabIndex":1})",
       R"({"success":true,"tabCount":2})"},
      {R"({"action":"testSendKeyPress"})",
       "failure:-1:Missing required parameter: keyCode"},
      {R"({"action":"testSendMouseClick","x":3})",
       "failure:-1:Missing required parameters: x, y"},
      {R"({"action":"testNavigateActiveTab"})",
       "failure:-1:Missing url parameter"},
      {R"({"action":"testNavigateActiveTab","url":"data:text/html,x"})",
       "failure:-1:URL not allowed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer, Ask(c.request)) << c.request;
  }
  EXPECT_EQ("about:blank", tabs_->GetTabState(1)->url);
  EXPECT_EQ(1, tabs_->GetActiveTabIndex());

  EXPECT_EQ(R"({"success":true,"url":"pennyloom://app/history"})",
            Ask(R"({"action":"testNavigateActiveTab",)"
                R"("url":"pennyloom://app/history"})"));
  EXPECT_TRUE(RunUntil([this] {
    return tabs_->GetTabState(1)->url == "pennyloom://app/history";
  }));
}

TEST_F(TestAutomationActionsTest, SidebarAndProductPageActions) {
  ScopedTestActions enabled;
  // Served over HTTP: history keeps no local files.
  test_support::LocalHttpServer server;
  server.Put("/product",
             "<html><head><title>testactionsproduct</title></head></html>");
  ASSERT_TRUE(LoadPage(server.Url("/product")));

  EXPECT_EQ(R"({"isOnInternalPage":false,"sidebarVisible":true,)"
            R"("toggled":true})",
            Ask(R"({"action":"testToggleSidebar"})"));
  // Already visible: nothing to show.
  EXPECT_EQ(R"({"isOnInternalPage":false,"shown":false,)"
            R"("sidebarVisible":true})",
            Ask(R"({"action":"testShowSidebarForWatching"})"));
  EXPECT_EQ(R"({"isOnInternalPage":false,"sidebarVisible":false,)"
            R"("toggled":true})",
            Ask(R"({"action":"testToggleSidebar"})"));

  // The mark reaches the omnibar and the newest visit of the page.
  EXPECT_EQ(R"({"isProductPage":true,"success":true})",
            Ask(R"({"action":"testSetProductPage","isProductPage":true,)"
                R"("minerId":"m-7"})"));
  CefRefPtr<CefDictionaryValue> omnibar =
      Parse(Ask(R"({"action":"testGetOmnibarState"})"));
  EXPECT_TRUE(omnibar->GetBool("isProductPage"));
  EXPECT_EQ(0, omnibar->GetInt("expeditionState"));
  const std::vector<HistoryVisit> visits =
      PennyloomHistoryManager::GetInstance()->GetRecentVisits(1);
  ASSERT_EQ(1u, visits.size());
  EXPECT_EQ(server.Url("/product"), visits[0].url);
  EXPECT_TRUE(visits[0].is_product_page);
  EXPECT_EQ("m-7", visits[0].miner_id);

  // On an internal page the window keeps its sidebar shut.
  tabs_->NavigateActiveTab("pennyloom://app/history");
  ASSERT_TRUE(
      RunUntil([&] { return ActiveTabShows("pennyloom://app/history"); }));
  EXPECT_EQ(R"({"isOnInternalPage":true,"sidebarVisible":false,)"
            R"("toggled":false})",
            Ask(R"({"action":"testToggleSidebar"})"));
}

TEST_F(TestAutomationActionsTest, ModalActionsOpenTheSidebarsDialogs) {
  ScopedTestActions enabled;
  EXPECT_EQ("failure:-1:Missing required parameter: pathProduct",
            Ask(R"({"action":"testShowWatchedProductModal"})"));
  EXPECT_EQ(nullptr, PennyloomWatchedProductModal::GetCurrentInstance());

  EXPECT_EQ(R"({"success":true})", Ask(R"({"action":"testShowAuthModal"})"));
  EXPECT_NE(nullptr, PennyloomAuthModal::GetCurrentInstance());
  EXPECT_EQ(R"({"success":true})",
            Ask(R"({"action":"testShowWatchedProductModal",)"
                R"("pathProduct":"products/7","title":"Kettle"})"));
  EXPECT_NE(nullptr, PennyloomWatchedProductModal::GetCurrentInstance());
}

TEST_F(TestAutomationActionsTest, ClicksAndKeysLandInTheWindowsOwnPage) {
  ScopedTestActions enabled;
  ASSERT_TRUE(LoadPage(PageUrl("testactionsinput")));
  CefRefPtr<CefFrame> tab = tabs_->GetActiveBrowser()->GetMainFrame();
  // The page tells where it was pressed by its address's fragment (titles
  // are throttled).
  tab->ExecuteJavaScript(
      "document.addEventListener('mousedown',function(e){"
      "location.hash='at'+e.clientX+','+e.clientY+'-'+Date.now();});"
      "location.hash='armed';",
      tab->GetURL(), 0);
  auto fragment = [this] {
    const std::string url = tabs_->GetTabState(0)->url;
    const size_t hash = url.find('#');
    return hash == std::string::npos ? std::string() : url.substr(hash + 1);
  };
  ASSERT_TRUE(RunUntil([&] { return fragment() == "armed"; })) << fragment();

  const CefRect window = views_->GetWindow()->GetBoundsInScreen();
  const CefRect content = tabs_->GetActiveBrowserView()->GetBoundsInScreen();
  const std::string y =
      std::to_string(content.y - window.y + content.height / 2);
  const std::string x =
      std::to_string(content.x - window.x + content.width / 2);
  // A window that is not yet active may take the first press for itself.
  auto click_until = [&](const std::string& click_x, const char* expected) {
    return RunUntil([&] {
      EXPECT_EQ(R"({"success":true})",
                Ask(R"({"action":"testSendMouseClick","x":)" + click_x +
                    R"(,"y":)" + y + "}"));
      return RunUntil([&] { return fragment().starts_with(expected); },
                      std::chrono::seconds(2));
    });
  };
  // The press lands where it was aimed: the middle of the page.
  const std::string middle = "at" + std::to_string(content.width / 2) + "," +
                             std::to_string(content.height / 2) + "-";
  EXPECT_TRUE(click_until(x, middle.c_str())) << fragment();
  // Far left of the window: the click is kept at the window's left edge
  // instead of pressing outside the window. What a press there does is the
  // window's: its resize border under a window manager, else the page.
  EXPECT_EQ(R"({"success":true})",
            Ask(R"({"action":"testSendMouseClick","x":-5000,"y":)" + y + "}"));
  const CefRect bounds = views_->GetWindow()->GetBoundsInScreen();
  const QPoint pointer = QCursor::pos();
  EXPECT_EQ(bounds.x, pointer.x());
  EXPECT_EQ(bounds.y + std::stoi(y), pointer.y());

  // A key press reaches the window's keys: Ctrl+T opens a tab.
  EXPECT_EQ(R"({"success":true})",
            Ask(R"({"action":"testSendKeyPress","keyCode":84,)"
                R"("eventFlags":128})"));
  EXPECT_TRUE(RunUntil([this] { return tabs_->GetTabCount() == 2; }));
}

}  // namespace
}  // namespace client::window_test
