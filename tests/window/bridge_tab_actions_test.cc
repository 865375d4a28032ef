// The bridge's tab actions on a real tabbed window, put to the bridge as the
// window's tab strip page ("pennyloom://tabs/") would put them.

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/tab_actions.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

// Answers are compared as whole strings, so spacing and member order count; an answer with more
// members, such as tabCreate's newTabIndex, is spelled out where it is expected.
constexpr char kSucceeded[] = R"({"success":true})";

// Requests go out from the tab strip's own main frame, and their effect is then read from the
// window's tab manager, so each action is checked by its answer and by what it did.
class BridgeTabActionsTest : public TabbedWindowTest {
 protected:
  // The strip gets its frame and address some time after the window opens, so the condition tests
  // the frame for null before asking its URL. The macro is needed because a fatal failure inside
  // OpenTabbedWindow returns only from that function.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(nullptr, [this] {
      return TabStripFrame() &&
             TabStripFrame()->GetURL().ToString().starts_with(
                 "pennyloom://tabs/");
    }));
  }

  // Returns the success JSON, or a refusal flattened to "failure:<code>:<message>", which lets one
  // string comparison cover both outcomes.
  std::string Ask(const std::string& request) {
    return AskAs(TabStripFrame(), request);
  }

  // A tab can exist before its browser does, and its id is negative until then. The wait's result
  // is dropped, so -1 comes back if no browser appears in time. The index must name an existing
  // tab, as its state is dereferenced directly.
  int BrowserIdOfTab(int index) {
    int id = -1;
    RunUntil([&] {
      id = tabs_->GetTabState(index)->browser_id;
      return id >= 0;
    });
    return id;
  }
};

// The steps build on each other: every index below depends on the tabs that the earlier requests
// created, moved or closed.
TEST_F(BridgeTabActionsTest, IndexActionsCheckTheIndexAndAct) {
  EXPECT_EQ("failure:-1:Missing required parameter: tabIndex",
            Ask(R"({"action":"tabActivate"})"));
  // With a single tab only index 0 is valid, so 1 is the first index past the end; the -1 below
  // tries the other side of the range.
  EXPECT_EQ("failure:-1:Invalid tab index",
            Ask(R"({"action":"tabActivate","tabIndex":1})"));
  EXPECT_EQ("failure:-1:Invalid tab index",
            Ask(R"({"action":"tabCloseOthers","tabIndex":-1})"));
  EXPECT_EQ(1u, tabs_->GetTabCount());

  // No members: the start page in a new rightmost tab, activated.
  EXPECT_EQ(R"({"newTabIndex":1,"success":true})",
            Ask(R"({"action":"tabCreate"})"));
  EXPECT_EQ(1, tabs_->GetActiveTabIndex());
  EXPECT_EQ("pennyloom://app/startpage", tabs_->GetTabState(1)->url);
  // The tab is added at index 2, but "activate":false leaves tab 1 active.
  EXPECT_EQ(R"({"newTabIndex":2,"success":true})",
            Ask(R"({"action":"tabCreate","url":"about:blank",)"
                R"("activate":false})"));
  EXPECT_EQ(1, tabs_->GetActiveTabIndex());

  EXPECT_EQ(kSucceeded, Ask(R"({"action":"tabActivate","tabIndex":2})"));
  EXPECT_EQ(2, tabs_->GetActiveTabIndex());

  // Pin toggles; a pinned tab joins the pinned group on the left.
  EXPECT_EQ(kSucceeded, Ask(R"({"action":"tabPin","tabIndex":2})"));
  // Pinning moved the tab from index 2 to 0, so the request that unpins it must name its new
  // index.
  EXPECT_TRUE(tabs_->GetTabState(0)->is_pinned);
  EXPECT_EQ(kSucceeded, Ask(R"({"action":"tabPin","tabIndex":0})"));
  EXPECT_FALSE(tabs_->GetTabState(0)->is_pinned);

  // Called for its wait alone: tab 0 is now the about:blank tab, and muting is asked for only once
  // it has a browser.
  BrowserIdOfTab(0);
  EXPECT_EQ(kSucceeded, Ask(R"({"action":"tabMute","tabIndex":0})"));
  EXPECT_TRUE(tabs_->GetTabState(0)->is_muted);
  EXPECT_EQ(kSucceeded, Ask(R"({"action":"tabMute","tabIndex":0})"));
  EXPECT_FALSE(tabs_->GetTabState(0)->is_muted);

  EXPECT_EQ("failure:-1:Missing required parameters: fromIndex, toIndex",
            Ask(R"({"action":"tabMove","fromIndex":0})"));
  // Three tabs are open, so the valid targets are 0 to 2 and 3 is just outside.
  EXPECT_EQ("failure:-1:Invalid tab index",
            Ask(R"({"action":"tabMove","fromIndex":0,"toIndex":3})"));

  // Tabs 1 and 2 go and tab 0 stays. The count is read without waiting, so the tabs must be gone
  // by the time the answer is in.
  EXPECT_EQ(kSucceeded, Ask(R"({"action":"tabCloseToRight","tabIndex":0})"));
  EXPECT_EQ(1u, tabs_->GetTabCount());
}

TEST_F(BridgeTabActionsTest, CloseFindsTheTabByItsBrowser) {
  Ask(R"({"action":"tabCreate","url":"about:blank"})");
  const int browser_id = BrowserIdOfTab(1);
  // Fatal, because a leftover -1 would be sent as the id in the closing request below.
  ASSERT_GE(browser_id, 0);

  EXPECT_EQ("failure:-1:Missing required parameter: browserId",
            Ask(R"({"action":"tabClose"})"));
  EXPECT_EQ("failure:-1:Tab not found for browserId",
            Ask(R"({"action":"tabClose","browserId":999999})"));
  EXPECT_EQ(2u, tabs_->GetTabCount());
  EXPECT_EQ(kSucceeded, Ask(R"({"action":"tabClose","browserId":)" +
                            std::to_string(browser_id) + "}"));
  EXPECT_EQ(1u, tabs_->GetTabCount());
  // The lookup by id must fail too: the right count alone would not show which of the two tabs was
  // closed.
  EXPECT_EQ(-1, tabs_->FindTabIndexByBrowserId(browser_id));
}

TEST_F(BridgeTabActionsTest, NavigationsLoadOnlyAllowedAddresses) {
  // Kept to show, after all the refusals, that none of them moved the tab off its page.
  const std::string before = tabs_->GetTabState(0)->url;
  for (const char* url :
       {"javascript:alert(1)", "data:text/html,x", "file:///etc/passwd"}) {
    EXPECT_EQ("failure:-1:URL not allowed",
              Ask(std::string(R"({"action":"navigateActiveTab","url":")") +
                  url + "\"}"));
    // The same addresses must be refused for a new tab, and the count after the loop shows that
    // none was opened.
    EXPECT_EQ(
        "failure:-1:URL not allowed",
        Ask(std::string(R"({"action":"tabCreate","url":")") + url + "\"}"));
  }
  EXPECT_EQ(1u, tabs_->GetTabCount());
  // An empty address is answered as a missing one, not as one that is not allowed.
  EXPECT_EQ("failure:-1:Missing url parameter",
            Ask(R"({"action":"navigateActiveTab","url":""})"));
  // about:blank is an address that navigation accepts further down, so only the absent identifier
  // can cause this refusal.
  EXPECT_EQ("failure:-1:Missing identifier parameter",
            Ask(R"({"action":"navigateWithProduct","url":"about:blank"})"));
  EXPECT_EQ(before, tabs_->GetTabState(0)->url);

  const std::string page = PageUrl("bridgetarget");
  // The test's page is a local file, which pages may not open; a product
  // page may.
  EXPECT_EQ("failure:-1:URL not allowed",
            Ask(R"({"action":"navigateActiveTab","url":")" + page + "\"}"));
  EXPECT_EQ(kSucceeded,
            Ask(R"({"action":"navigateActiveTab","url":"about:blank"})"));
  // The tab's address may change only after the answer has come, hence the wait.
  EXPECT_TRUE(
      RunUntil([this] { return tabs_->GetTabState(0)->url == "about:blank"; }));

  // A new tab with its product shown in the tab's sidebar.
  EXPECT_EQ(R"({"newTabIndex":1,"success":true})",
            Ask(R"({"action":"tabCreateWithProduct","url":"about:blank",)"
                R"("identifier":"p-1","title":"Kettle"})"));
  EXPECT_EQ(1, tabs_->GetActiveTabIndex());
  EXPECT_TRUE(views_->IsSidebarPanelVisible());
}

TEST_F(BridgeTabActionsTest, DragRegionsAndContextMenuRequests) {
  EXPECT_EQ("failure:-1:Missing regions",
            Ask(R"({"action":"updateDragRegions"})"));
  // Regions of the wrong type get the same answer as no regions at all, while an empty list, tried
  // below, is accepted.
  EXPECT_EQ("failure:-1:Missing regions",
            Ask(R"({"action":"updateDragRegions","regions":"all"})"));
  // An element that is no object is an empty, non-draggable rectangle.
  EXPECT_EQ("{}", Ask(R"({"action":"updateDragRegions","regions":[)"
                      R"({"x":0,"y":0,"width":300,"height":35,)"
                      R"("draggable":true},5]})"));
  EXPECT_EQ("{}", Ask(R"({"action":"updateDragRegions","regions":[]})"));

  EXPECT_EQ("failure:-1:Missing required parameters: tabIndex, x, y",
            Ask(R"({"action":"contextMenu","tabIndex":0})"));
  // The window shows no menu for a tab it cannot find.
  EXPECT_EQ(kSucceeded,
            Ask(R"({"action":"contextMenu","tabIndex":7,"x":10,"y":10})"));
}

TEST_F(BridgeTabActionsTest, DragRegionsGoToTheWindowOfTheSendingTabStrip) {
  OpenWindow other(std::make_unique<RootWindowConfig>());
  ASSERT_TRUE(other.ready());
  CefRefPtr<ViewsWindow> other_views = other.views_window();
  // The strip's browser is created later than the strip, and the lookups below need it as the
  // sender.
  ASSERT_TRUE(RunUntil([&] {
    return other_views->GetTabStrip() &&
           other_views->GetTabStrip()->GetBrowser();
  }));
  // This test's first window stays the active one.
  MainContext::Get()->GetRootWindowManager()->OnRootWindowActivated(
      window_->root());

  // The other window is not the active one here, so this result can come only from matching the
  // sender to its own strip.
  EXPECT_EQ(other_views, pennyloom_http::GetWindowForDragRegions(
                             other_views->GetTabStrip()->GetBrowser()));
  EXPECT_EQ(views_, pennyloom_http::GetWindowForDragRegions(
                        views_->GetTabStrip()->GetBrowser()));
  // Any other sender: the active window.
  EXPECT_EQ(views_, pennyloom_http::GetWindowForDragRegions(other.browser()));
  EXPECT_TRUE(other.CloseAndWait());
}

// In a window without sidebars the tab strip's actions act on the tabs of
// the strip's own window.
TEST_F(BridgeTabActionsTest, TheTabStripOfAWindowWithoutSidebarsWorks) {
  OpenWindow plain(
      std::make_unique<RootWindowConfig>(CommandLineWith({"disable-sidebar"})));
  ASSERT_TRUE(plain.ready());
  CefRefPtr<ViewsWindow> views = plain.views_window();
  // Looks the frame up anew on each call and yields null while the strip or its browser does not
  // exist yet, so it can serve as a wait condition.
  auto strip = [&]() -> CefRefPtr<CefFrame> {
    CefRefPtr<PennyloomTabStripHtml> tab_strip = views->GetTabStrip();
    CefRefPtr<CefBrowser> browser =
        tab_strip ? tab_strip->GetBrowser() : nullptr;
    return browser ? browser->GetMainFrame() : nullptr;
  };
  ASSERT_TRUE(RunUntil([&] {
    return views->GetTabManager() &&
           views->GetTabManager()->GetTabCount() == 1 && strip() &&
           strip()->GetURL().ToString().starts_with("pennyloom://tabs/");
  }));
  // Confirms the premise: with a sidebar present, the test would not cover this case.
  ASSERT_EQ(nullptr, views->GetActiveSidebar());
  MainContext::Get()->GetRootWindowManager()->OnRootWindowActivated(
      plain.root());

  CefRefPtr<PennyloomTabManager> tabs = views->GetTabManager();
  EXPECT_EQ(R"({"newTabIndex":1,"success":true})",
            AskAs(strip(), R"({"action":"tabCreate"})"));
  EXPECT_EQ(2u, tabs->GetTabCount());
  // The tab just created took the activation, so going back to tab 0 is a real change.
  EXPECT_EQ(kSucceeded,
            AskAs(strip(), R"({"action":"tabActivate","tabIndex":0})"));
  EXPECT_EQ(0, tabs->GetActiveTabIndex());
  EXPECT_EQ(kSucceeded,
            AskAs(strip(),
                  R"({"action":"tabClose","browserId":)" +
                      std::to_string(tabs->GetTabState(1)->browser_id) + "}"));
  EXPECT_EQ(1u, tabs->GetTabCount());
  // The fixture's window, with its sidebar, kept its one tab.
  EXPECT_EQ(1u, tabs_->GetTabCount());
  EXPECT_TRUE(plain.CloseAndWait());
}

}  // namespace
}  // namespace client::window_test
