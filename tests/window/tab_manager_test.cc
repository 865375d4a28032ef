// The tab model of a real tabbed window: operations as a table of steps,
// each with the observer calls it makes and the tab list it leaves.

#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/local_http_server.h"
#include "window_test_util.h"

namespace client {
namespace {

using window_test::CommandLineWith;
using window_test::OpenWindow;
using window_test::RunScript;
using window_test::RunUntil;

const char kStartPage[] = "pennyloom://app/startpage";

// Writes each observer call as text: "created 1", "moved 4>2" and so on.
class RecordingObserver : public PennyloomTabManager::Observer {
 public:
  void OnTabCreated(int index, const TabState& state) override {
    calls.push_back("created " + std::to_string(index));
  }
  void OnTabClosed(int index) override {
    calls.push_back("closed " + std::to_string(index));
  }
  void OnTabActivated(int index) override {
    calls.push_back("activated " + std::to_string(index));
  }
  void OnTabUpdated(int index, const TabState& state) override {
    calls.push_back("updated " + std::to_string(index));
  }
  void OnTabMoved(int from_index, int to_index) override {
    calls.push_back("moved " + std::to_string(from_index) + ">" +
                    std::to_string(to_index));
  }

  std::vector<std::string> calls;
};

std::string Page(const std::string& name) {
  return "about:blank#" + name;
}

class TabManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    auto config = std::make_unique<RootWindowConfig>(CommandLineWith({}));
    config->url = Page("A");
    window_ = std::make_unique<OpenWindow>(std::move(config));
    ASSERT_TRUE(window_->ready());
    tabs_ = window_->views_window()->GetTabManager();
    ASSERT_TRUE(tabs_);
    ASSERT_EQ(1u, tabs_->GetTabCount());
    // Tabs closed by earlier tests of this process are not this test's.
    ClosedTabEntry entry;
    while (PennyloomHistoryManager::GetInstance()->PopClosedTab(&entry)) {
    }
  }

  void TearDown() override {
    if (tabs_) {
      tabs_->RemoveObserver(&observer_);
    }
    tabs_ = nullptr;
    window_.reset();
  }

  // Opens tabs B, C, ... after A, leaving A active, and starts recording.
  void OpenTabs(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      tabs_->CreateTab(Page(name), -1);
    }
    tabs_->AddObserver(&observer_);
  }

  // The tabs' names, pinned ones marked with "*", the active one in [].
  std::string Layout() {
    std::string text;
    for (int i = 0; i < static_cast<int>(tabs_->GetTabCount()); ++i) {
      const TabState* state = tabs_->GetTabState(i);
      std::string name = state->url.substr(state->url.find('#') + 1);
      if (state->is_pinned) {
        name += "*";
      }
      if (i == tabs_->GetActiveTabIndex()) {
        name = "[" + name + "]";
      }
      text += (text.empty() ? "" : " ") + name;
    }
    return text;
  }

  bool WaitForBrowsers() {
    return RunUntil([this] {
      for (int i = 0; i < static_cast<int>(tabs_->GetTabCount()); ++i) {
        if (tabs_->GetTabState(i)->browser_id < 0) {
          return false;
        }
      }
      return true;
    });
  }

  std::unique_ptr<OpenWindow> window_;
  CefRefPtr<PennyloomTabManager> tabs_;
  RecordingObserver observer_;
};

struct Step {
  const char* name;
  std::vector<std::string> tabs;  // opened after A, before the step
  std::function<void(PennyloomTabManager*)> run;
  std::vector<std::string> calls;
  const char* layout;
};

class TabOperationTest : public TabManagerTest,
                         public testing::WithParamInterface<Step> {};

TEST_P(TabOperationTest, ChangesTheListAndTellsTheObserver) {
  const Step& step = GetParam();
  OpenTabs(step.tabs);
  step.run(tabs_.get());
  EXPECT_EQ(step.calls, observer_.calls);
  EXPECT_EQ(step.layout, Layout());
}

const Step kSteps[] = {
    {"AppendOutOfRange",
     {"B", "C"},
     [](PennyloomTabManager* t) { t->CreateTab(Page("N"), 7); },
     {"created 3"},
     "[A] B C N"},
    {"InsertLeftOfActiveKeepsIt",
     {"B", "C"},
     [](PennyloomTabManager* t) {
       t->ActivateTab(1);
       t->CreateTab(Page("N"), 1);
     },
     {"activated 1", "created 1"},
     "A N [B] C"},
    {"ActivatingTheActiveTabSaysNothing",
     {"B"},
     [](PennyloomTabManager* t) { t->ActivateTab(0); },
     {},
     "[A] B"},
    {"ClosingTheActiveRightmostActivatesItsLeft",
     {"B", "C"},
     [](PennyloomTabManager* t) {
       t->ActivateTab(2);
       t->CloseTab(2);
     },
     {"activated 2", "closed 2", "activated 1"},
     "A [B]"},
    {"ClosingTheActiveMiddleActivatesItsRight",
     {"B", "C"},
     [](PennyloomTabManager* t) {
       t->ActivateTab(1);
       t->CloseTab(1);
     },
     {"activated 1", "closed 1", "activated 1"},
     "A [C]"},
    {"ClosingLeftOfTheActiveKeepsIt",
     {"B", "C"},
     [](PennyloomTabManager* t) {
       t->ActivateTab(2);
       t->CloseTab(0);
     },
     {"activated 2", "closed 0"},
     "B [C]"},
    {"InvalidCloseDoesNothing",
     {"B"},
     [](PennyloomTabManager* t) {
       t->CloseTab(2);
       t->CloseTab(-1);
     },
     {},
     "[A] B"},
    {"PinningMovesToTheGroupEdge",
     {"B", "C", "D", "E"},
     [](PennyloomTabManager* t) {
       t->PinTab(1, true);  // B* A C D E
       t->PinTab(2, true);  // B* C* A D E
       t->PinTab(4, true);  // B* C* E* A D
       t->PinTab(3, true);  // already at the edge
     },
     {"moved 1>0", "moved 2>1", "moved 4>2", "updated 3"},
     "B* C* E* [A*] D"},
    {"MovesStayInTheirGroup",
     {"B", "C", "D"},
     [](PennyloomTabManager* t) {
       t->PinTab(1, true);  // B* A C D
       t->PinTab(2, true);  // B* C* A D
       t->MoveTab(3, 1);    // refused: unpinned before the boundary
       t->MoveTab(0, 2);    // refused: pinned past the boundary
       t->MoveTab(0, 1);    // accepted
     },
     {"moved 1>0", "moved 2>1", "moved 0>1"},
     "C* B* [A] D"},
    {"UnpinningMovesToTheUnpinnedEdge",
     {"B", "C", "D"},
     [](PennyloomTabManager* t) {
       t->PinTab(1, true);
       t->PinTab(2, true);
       t->PinTab(3, true);  // B* C* D* A
       t->PinTab(0, false);
     },
     {"moved 1>0", "moved 2>1", "moved 3>2", "moved 0>2"},
     "C* D* B [A]"},
    {"MovingTheActiveTabCarriesTheActiveIndex",
     {"B", "C"},
     [](PennyloomTabManager* t) {
       t->MoveTab(0, 2);
       t->ActivateTab(1);
       t->MoveTab(2, 0);
     },
     {"moved 0>2", "activated 1", "moved 2>0"},
     "A B [C]"},
    {"DuplicateOpensRightWithoutActivating",
     {"B"},
     [](PennyloomTabManager* t) { t->DuplicateTab(0); },
     {"created 1"},
     "[A] A B"},
    {"CloseOthersKeepsPinnedAndTheGivenTab",
     {"B", "C", "D", "E"},
     [](PennyloomTabManager* t) {
       t->PinTab(0, true);
       t->CloseOtherTabs(1);
     },
     {"updated 0", "closed 4", "closed 3", "closed 2"},
     "[A*] B"},
    {"CloseOthersOutsideTheListClosesNothing",
     {"B", "C"},
     [](PennyloomTabManager* t) { t->CloseOtherTabs(5); },
     {},
     "[A] B C"},
    {"CloseToTheRightOfTheLastDoesNothing",
     {"B", "C"},
     [](PennyloomTabManager* t) {
       t->CloseTabsToRight(2);
       t->CloseTabsToRight(0);
     },
     {"closed 2", "closed 1"},
     "[A]"},
};

INSTANTIATE_TEST_SUITE_P(Steps,
                         TabOperationTest,
                         testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<Step>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(TabManagerTest, ANewTabStartsAsNewTabWithTheDefaultFavicon) {
  OpenTabs({});
  const int index = tabs_->CreateTab(Page("N"), -1);
  const TabState* state = tabs_->GetTabState(index);
  ASSERT_TRUE(state);
  EXPECT_EQ("New Tab", state->title);
  ASSERT_TRUE(state->favicon);
  EXPECT_EQ(16u, state->favicon->GetWidth());
  EXPECT_FALSE(state->is_pinned || state->is_muted || state->is_loading);
  EXPECT_EQ(0.0, state->loading_progress);
  EXPECT_FALSE(tabs_->GetTabState(-1));
  EXPECT_FALSE(tabs_->GetTabState(static_cast<int>(tabs_->GetTabCount())));
  // The engine makes the browser as soon as the view joins the window, and
  // the tab is found by that browser's id.
  CefRefPtr<CefBrowser> browser = state->browser_view->GetBrowser();
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->GetIdentifier(), state->browser_id);
  EXPECT_GT(state->browser_id, 0);
  EXPECT_EQ(index, tabs_->FindTabIndexByBrowserId(browser->GetIdentifier()));
  EXPECT_EQ(-1, tabs_->FindTabIndexByBrowserId(1 << 30));
}

TEST_F(TabManagerTest, ClosingTheOnlyTabShowsTheStartPageAndRecordsNothing) {
  OpenTabs({});
  ASSERT_TRUE(WaitForBrowsers());
  tabs_->CloseTab(0);
  EXPECT_TRUE(observer_.calls.empty());
  EXPECT_EQ(1u, tabs_->GetTabCount());
  EXPECT_TRUE(
      RunUntil([this] { return tabs_->GetTabState(0)->url == kStartPage; }));
  ClosedTabEntry entry;
  EXPECT_FALSE(PennyloomHistoryManager::GetInstance()->PopClosedTab(&entry));
}

// |column| of the visits of addresses of |server| in History.db, in the
// order of |order|, as a second connection to the file reads them.
std::vector<std::string> ReadVisits(const test_support::LocalHttpServer& server,
                                    const std::string& column,
                                    const std::string& order) {
  const std::string path = std::string(getenv("HOME")) +
                           "/Library/Application Support/Pennyloom/Default/"
                           "History.db";
  std::vector<std::string> urls;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT " + column +
                            " FROM visits WHERE substr(url, 1, ?1) = ?2 "
                            "ORDER BY " +
                            order;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) ==
        SQLITE_OK) {
      const std::string prefix = server.Url("/");
      sqlite3_bind_int(statement, 1, static_cast<int>(prefix.size()));
      sqlite3_bind_text(statement, 2, prefix.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        urls.push_back(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return urls;
}

// The visits of addresses of |server|, oldest first.
std::vector<std::string> VisitedUrls(
    const test_support::LocalHttpServer& server) {
  return ReadVisits(server, "url", "visit_time, id");
}

TEST_F(TabManagerTest, SameDocumentNavigationsKeepOneVisitPerDocument) {
  test_support::LocalHttpServer server;
  // Rewrites its own address many times while it loads, and once more when
  // loaded: one document, one visit at its latest address.
  server.Put("/app",
             "<html><head><title>app</title></head><body><script>"
             "for (var i = 0; i < 150; i++)"
             "  history.pushState({}, '', '/app?item=' + i);"
             "location.hash = 'top';"
             "onload = function() {"
             "  setTimeout(function() {"
             "    history.replaceState({}, '', '/app?item=last');"
             "  }, 0);"
             "};"
             "</script></body></html>");
  server.Put("/other", "<html><head><title>other</title></head></html>");
  OpenTabs({});
  ASSERT_TRUE(WaitForBrowsers());

  tabs_->NavigateActiveTab(server.Url("/app"));
  ASSERT_TRUE(RunUntil([&] {
    return tabs_->GetTabState(0)->url == server.Url("/app?item=last");
  }));
  // The visit follows within the second that a document's updates wait.
  EXPECT_TRUE(RunUntil([&] {
    return VisitedUrls(server) ==
           std::vector<std::string>{server.Url("/app?item=last")};
  })) << testing::PrintToString(VisitedUrls(server));

  // A new document is a new visit; going back to the first one is too.
  tabs_->NavigateActiveTab(server.Url("/other"));
  ASSERT_TRUE(RunUntil([&] { return VisitedUrls(server).size() == 2; }));
  EXPECT_EQ((std::vector<std::string>{server.Url("/app?item=last"),
                                      server.Url("/other")}),
            VisitedUrls(server));
}

// Another address of the same site opened while the page still loads, by
// the user or by the page's own script, is another document: both visits
// stay.
TEST_F(TabManagerTest, AnAddressOpenedWhileThePageLoadsKeepsBothVisits) {
  test_support::LocalHttpServer server;
  server.PutUnfinished("/slow", "<title>slow</title><p>still loading");
  // Goes on by itself while the rest of it never comes.
  server.PutUnfinished("/slow-then-next",
                       "<title>slow</title><script>setTimeout(function() {"
                       "location.href = '/next'; }, 100);</script>");
  server.Put("/next", "<title>next</title>");
  OpenTabs({});
  ASSERT_TRUE(WaitForBrowsers());

  // Typed while the page loads.
  tabs_->NavigateActiveTab(server.Url("/slow"));
  std::vector<std::string> expected = {server.Url("/slow")};
  ASSERT_TRUE(RunUntil([&] { return VisitedUrls(server) == expected; }))
      << testing::PrintToString(VisitedUrls(server));
  ASSERT_TRUE(tabs_->GetTabState(0)->is_loading);
  tabs_->NavigateActiveTab(server.Url("/next"));
  expected.push_back(server.Url("/next"));
  EXPECT_TRUE(RunUntil([&] {
    return tabs_->GetTabState(0)->title == "next" &&
           VisitedUrls(server) == expected;
  })) << testing::PrintToString(VisitedUrls(server));

  // By the page's script.
  tabs_->NavigateActiveTab(server.Url("/slow-then-next"));
  expected.push_back(server.Url("/slow-then-next"));
  expected.push_back(server.Url("/next"));
  EXPECT_TRUE(RunUntil([&] {
    return tabs_->GetTabState(0)->url == server.Url("/next") &&
           VisitedUrls(server) == expected;
  })) << testing::PrintToString(VisitedUrls(server));
}

// Tabs on one address each keep their own visit: the title or address one
// of them reports reaches its own row, never another tab's, and a row the
// user deleted stays deleted.
TEST_F(TabManagerTest, TabsOnOneAddressKeepTheirOwnVisits) {
  test_support::LocalHttpServer server;
  // Still loading, a page's titles name its visit.
  server.PutUnfinished("/same", "<title>page</title><p>still loading");
  const std::string same = server.Url("/same");
  const std::string moved = server.Url("/same?moved");
  // "address title" of each visit, first recorded first.
  auto rows = [&] { return ReadVisits(server, "url || ' ' || title", "id"); };
  auto rows_are = [&](const std::vector<std::string>& expected) {
    const bool reached = RunUntil([&] { return rows() == expected; });
    EXPECT_TRUE(reached) << testing::PrintToString(rows());
    return reached;
  };
  auto run_in_tab = [&](int index, const std::string& code) {
    tabs_->ActivateTab(index);
    RunScript(tabs_->GetActiveBrowser(), code);
  };
  OpenTabs({});
  ASSERT_TRUE(WaitForBrowsers());
  tabs_->NavigateActiveTab(same);
  ASSERT_TRUE(rows_are({same + " page"}));
  const int second = tabs_->CreateTab(same, -1);
  ASSERT_TRUE(rows_are({same + " page", same + " page"}));

  // The first tab's page names itself, then moves.
  run_in_tab(0, "document.title = 'first'");
  ASSERT_TRUE(rows_are({same + " first", same + " page"}));
  run_in_tab(0,
             "history.pushState({}, '', '/same?moved');"
             "document.title = 'first, moved'");
  ASSERT_TRUE(rows_are({moved + " first, moved", same + " page"}));

  // The user deletes the second tab's visit (on the history page).
  const int third = tabs_->CreateTab(same, -1);
  ASSERT_TRUE(
      rows_are({moved + " first, moved", same + " page", same + " page"}));
  const std::vector<std::string> ids = ReadVisits(server, "id", "id");
  ASSERT_EQ(3u, ids.size());
  ASSERT_TRUE(
      PennyloomHistoryManager::GetInstance()->DeleteVisit(std::stoll(ids[1])));
  run_in_tab(second, "document.title = 'second, deleted'");
  ASSERT_TRUE(RunUntil(
      [&] { return tabs_->GetTabState(second)->title == "second, deleted"; }));
  run_in_tab(third, "document.title = 'third'");
  EXPECT_TRUE(rows_are({moved + " first, moved", same + " third"}));
}

TEST_F(TabManagerTest, ReopensClosedTabsNewestFirstWhereTheyStood) {
  const std::string older = "https://tests/reopen-older";
  const std::string newer = "https://tests/reopen-newer";
  tabs_->CreateTab(older, -1);
  tabs_->CreateTab(newer, -1);
  ASSERT_TRUE(WaitForBrowsers());
  tabs_->CloseTab(1);  // older
  tabs_->CloseTab(1);  // newer
  ASSERT_EQ(1u, tabs_->GetTabCount());

  EXPECT_EQ(1, tabs_->ReopenClosedTab());
  EXPECT_EQ(1, tabs_->GetActiveTabIndex());
  EXPECT_EQ(newer, tabs_->GetTabState(1)->url);
  EXPECT_EQ("New Tab", tabs_->GetTabState(1)->title);
  EXPECT_EQ(1, tabs_->ReopenClosedTab());
  EXPECT_EQ(older, tabs_->GetTabState(1)->url);
  EXPECT_EQ(newer, tabs_->GetTabState(2)->url);
  EXPECT_EQ(-1, tabs_->ReopenClosedTab());
}

TEST_F(TabManagerTest, MuteWaitsForTheBrowserAndReachesIt) {
  OpenTabs({});
  const int index = tabs_->CreateTab(Page("M"), -1);
  // The tab's browser is made as its view joins the window, so the mute has
  // a browser to reach at once; a tab index without one stores nothing.
  CefRefPtr<CefBrowser> browser =
      tabs_->GetTabState(index)->browser_view->GetBrowser();
  ASSERT_TRUE(browser);
  observer_.calls.clear();
  tabs_->MuteTab(index + 1, true);
  EXPECT_TRUE(observer_.calls.empty());
  EXPECT_FALSE(browser->GetHost()->IsAudioMuted());

  tabs_->MuteTab(index, true);
  EXPECT_TRUE(tabs_->GetTabState(index)->is_muted);
  EXPECT_TRUE(browser->GetHost()->IsAudioMuted());
  EXPECT_FALSE(tabs_->GetTabState(0)
                   ->browser_view->GetBrowser()
                   ->GetHost()
                   ->IsAudioMuted());
  EXPECT_EQ(std::vector<std::string>{"updated 1"}, observer_.calls);

  tabs_->MuteTab(index, false);
  EXPECT_FALSE(tabs_->GetTabState(index)->is_muted);
  EXPECT_FALSE(browser->GetHost()->IsAudioMuted());
}

TEST_F(TabManagerTest, TabStripStateEscapesTitlesForTheScript) {
  OpenTabs({"B"});
  tabs_->GetTabState(1)->title = "say \"hi\"\\\nit's";
  tabs_->GetTabState(1)->loading_progress = 0.5;
  CefRefPtr<PennyloomTabStripHtml> strip =
      window_->views_window()->GetTabStrip();
  ASSERT_TRUE(strip);
  const std::string json = strip->BuildTabStateJSON();
  EXPECT_NE(std::string::npos,
            json.find(R"("title":"say \"hi\"\\\nit\'s","faviconUrl":"")"))
      << json;
  EXPECT_NE(std::string::npos, json.find(R"("loadingProgress":0.5,)")) << json;
  EXPECT_TRUE(json.ends_with(R"(],"activeIndex":0})")) << json;
  EXPECT_TRUE(json.starts_with(R"({"tabs":[{"browserId":)")) << json;
}

}  // namespace
}  // namespace client
