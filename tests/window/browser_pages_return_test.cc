// The browser's own pages (tab strip, omnibar, dropdown, sidebar, dialog)
// whose renderers end, as the task manager's End, a crash or the system's
// out-of-memory killer end them: each comes back at once in a new renderer,
// on its address, showing what it showed before.

#include <signal.h>
#include <sys/types.h>

#include <QWebEnginePage>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "page_hooks/periphery_registry.h"
#include "pennyloom/browser/client/own_page_renewal.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown_html.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kTabTitlesScript[] =
    "Array.from(document.querySelectorAll('.tab .title'))"
    ".map(function(t){return t.textContent;}).join('|')";
constexpr char kOmnibarFieldScript[] = "document.getElementById('input').value";
constexpr char kOmnibarHasKeysScript[] =
    "document.hasFocus()&&document.activeElement.id==='input'";
constexpr char kDropdownRowsScript[] =
    "Array.from(document.querySelectorAll('.row'))"
    ".map(function(r){return r.textContent.trim();}).join('|')";

qint64 RendererOf(CefRefPtr<CefBrowser> browser) {
  QWebEnginePage* page =
      browser ? cefqt::PeripheryPageForBrowser(browser->GetIdentifier())
              : nullptr;
  return page ? page->renderProcessPid() : 0;
}

// Kills |browser|'s renderer; its process id, 0 when it had none.
qint64 KillRendererOf(CefRefPtr<CefBrowser> browser) {
  const qint64 pid = RendererOf(browser);
  if (pid <= 0 || kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
    return 0;
  }
  return pid;
}

// |browser| shows |url| again, loaded, in a renderer other than |ended|.
bool CameBack(CefRefPtr<CefBrowser> browser,
              const std::string& url,
              qint64 ended) {
  return RunUntil([&] {
    const qint64 now = RendererOf(browser);
    return now > 0 && now != ended && ShowsLoaded(browser, url);
  });
}

// Types |text| through the X server into the window that has the keys.
bool TypeKeys(const std::string& text) {
  const std::string command =
      "timeout 30 xdotool type --delay 40 '" + text + "' >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

class BrowserPagesReturnTest : public TabbedWindowTest {
 protected:
  // Asks the window, through |browser|'s page as the page itself asks, for
  // the omnibar's suggestions for |text|: "answered" once the answer came.
  std::string AskThroughThePage(CefRefPtr<CefBrowser> browser,
                                const std::string& text) {
    static int serial = 0;
    const std::string name = "__asked" + std::to_string(++serial);
    RunScript(browser, "window." + name +
                           "='waiting';whenPageBridge(function(){"
                           "window.cefQuery({request:JSON.stringify({action:"
                           "'omnibarGetSuggestions',query:'" +
                           text + "'}),onSuccess:function(){window." + name +
                           "='answered';},onFailure:function(){window." + name +
                           "='refused';}});},function(){window." + name +
                           "='no bridge';});");
    return AnswerOnceItIs(browser, "window." + name, "answered");
  }

  // A second tab on a page of its own, made active.
  void OpenTab(const std::string& url) {
    const int index = tabs_->CreateTab(url, -1);
    ASSERT_GE(index, 0);
    tabs_->ActivateTab(index);
    ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(url); }));
  }

  CefRefPtr<CefBrowser> Omnibar() {
    return views_->GetOmnibarHtml()->GetBrowser();
  }

  // What the page of |browser| answers for |expression| once it equals
  // |expected|, else its last answer.
  std::string AnswerOnceItIs(CefRefPtr<CefBrowser> browser,
                             const std::string& expression,
                             const std::string& expected) {
    std::string answer;
    RunUntil([&] {
      answer = Evaluate(browser->GetMainFrame(), expression);
      return answer == expected;
    });
    return answer;
  }
};

TEST_F(BrowserPagesReturnTest, TheTabStripComesBackWithTheTabs) {
  ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Kettles")));
  CefRefPtr<CefBrowser> strip = views_->GetTabStrip()->GetBrowser();
  const std::string url = "pennyloom://tabs/";
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(strip, url); }));
  std::string shown;
  ASSERT_TRUE(RunUntil([&] {
    shown = Evaluate(strip->GetMainFrame(), kTabTitlesScript);
    return shown.ends_with("|Kettles");
  })) << shown;

  const qint64 ended = KillRendererOf(strip);
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(CameBack(strip, url, ended)) << "the tab strip did not come back";
  EXPECT_EQ(shown, AnswerOnceItIs(strip, kTabTitlesScript, shown));
}

// Renderers that keep ending right after the page came back (a page that
// can't live) make it wait longer each time, so that it does not keep the
// machine busy starting renderers; it still comes back each time. The first
// end brings it back at once, the fifth in a row only after seconds.
TEST_F(BrowserPagesReturnTest, AStripEndedAgainAndAgainStillComesBack) {
  CefRefPtr<CefBrowser> strip = views_->GetTabStrip()->GetBrowser();
  ASSERT_TRUE(
      RunUntil([&] { return ShowsLoaded(strip, "pennyloom://tabs/"); }));
  const std::string url = strip->GetMainFrame()->GetURL();
  std::vector<std::chrono::milliseconds> waits;
  std::string said;
  for (int end = 1; end <= 5; ++end) {
    const auto killed = std::chrono::steady_clock::now();
    const qint64 ended = KillRendererOf(strip);
    ASSERT_GT(ended, 0) << end;
    // The page is loaded again, in a new renderer, once its pause is over:
    // timed to the renderer's start, which a busy machine delays far less
    // than the whole load.
    ASSERT_TRUE(RunUntil([&] {
      const qint64 now = RendererOf(strip);
      return now > 0 && now != ended;
    })) << "no new renderer after end "
        << end;
    waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - killed));
    said += " " + std::to_string(waits.back().count()) + " ms";
    ASSERT_TRUE(CameBack(strip, url, ended)) << "not back after end " << end;
  }
  // Not before: the fifth return waits whatever the machine's load.
  EXPECT_GE(waits.back(), std::chrono::milliseconds(3500)) << said;
  EXPECT_GT(waits.back(), waits.front() + std::chrono::milliseconds(2000))
      << said;
}

TEST_F(BrowserPagesReturnTest, TheOmnibarComesBackWithTheAddressAndTheKeys) {
  const std::string page = PageUrl("Teapots");
  ASSERT_NO_FATAL_FAILURE(OpenTab(page));
  CefRefPtr<CefBrowser> omnibar = Omnibar();
  const std::string url = "pennyloom://omnibar/";
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(omnibar, url); }));
  const std::string address = PennyloomOmnibarHtml::DisplayTextForAddress(page);
  ASSERT_EQ(address, AnswerOnceItIs(omnibar, kOmnibarFieldScript, address));
  // The user gives the field the keys (Ctrl+L).
  window_->window()->Activate();
  views_->FocusAddress(/*with_dropdown=*/false);
  CefRefPtr<CefBrowserView> view = views_->GetOmnibarHtml()->GetBrowserView();
  ASSERT_TRUE(RunUntil([&] { return view->HasFocus(); }));
  ASSERT_EQ("true", AnswerOnceItIs(omnibar, kOmnibarHasKeysScript, "true"));

  const qint64 ended = KillRendererOf(omnibar);
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(CameBack(omnibar, url, ended)) << "the omnibar did not come back";
  EXPECT_EQ(address, AnswerOnceItIs(omnibar, kOmnibarFieldScript, address));
  EXPECT_EQ("true", AnswerOnceItIs(omnibar, kOmnibarHasKeysScript, "true"));
  EXPECT_TRUE(view->HasFocus());
}

TEST_F(BrowserPagesReturnTest, TheDropdownComesBackWithItsSuggestions) {
  views_->FocusAddress(/*with_dropdown=*/false);
  CefRefPtr<PennyloomOmnibarDropdownHtml> dropdown =
      views_->GetOmnibarDropdownHtml();
  ASSERT_TRUE(RunUntil([&] {
    return ShowsLoaded(dropdown->GetBrowser(), "pennyloom://omnibar-dropdown/");
  }));
  CefRefPtr<CefBrowser> browser = dropdown->GetBrowser();
  // The omnibar's page hands the window two suggestions for what is typed.
  dropdown->ShowWithSuggestions(
      R"([{"text":"red kettle","secondaryText":"Search","iconName":"search"},)"
      R"({"text":"Kettles","secondaryText":"shop.example/kettles"}])",
      0, 2);
  std::string rows;
  ASSERT_TRUE(RunUntil([&] {
    rows = Evaluate(browser->GetMainFrame(), kDropdownRowsScript);
    return rows.find("red kettle") != std::string::npos &&
           rows.find("Kettles") != std::string::npos;
  })) << rows;

  const qint64 ended = KillRendererOf(browser);
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(CameBack(browser, "pennyloom://omnibar-dropdown/", ended))
      << "the dropdown did not come back";
  EXPECT_EQ(rows, AnswerOnceItIs(browser, kDropdownRowsScript, rows));
  EXPECT_TRUE(dropdown->IsVisible());
}

TEST_F(BrowserPagesReturnTest, TheSidebarComesBackOnTheTabsProduct) {
  const std::string product = "https://tests/product/teapot";
  tabs_->NavigateActiveTab(product);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(product); }));
  ASSERT_TRUE(OpenSidebarPageOnce());
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(0);
  const std::string url = sidebar->GetMainFrame()->GetURL();
  ASSERT_TRUE(RunUntil([&] {
    return PageText(sidebar).find(product) != std::string::npos;
  })) << PageText(sidebar);

  const qint64 ended = KillRendererOf(sidebar);
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(CameBack(sidebar, url, ended)) << "the sidebar did not come back";
  EXPECT_TRUE(RunUntil([&] {
    return PageText(sidebar).find(product) != std::string::npos;
  })) << "the web application does not show the tab's page: "
      << PageText(sidebar);
}

TEST_F(BrowserPagesReturnTest, TheSignInDialogComesBack) {
  ASSERT_TRUE(OpenSidebarPageOnce());
  EXPECT_EQ(R"({"success":true})",
            AskAs(SidebarFrame(), R"({"action":"showSignIn"})"));
  const std::string url = "pennyloom://app/?view=cef-sign-in";
  ASSERT_TRUE(RunUntil([&] {
    return PennyloomAuthModal::GetCurrentInstance() &&
           ShowsLoaded(PennyloomAuthModal::GetCurrentInstance()->GetBrowser(),
                       url);
  }));
  CefRefPtr<CefBrowser> dialog =
      PennyloomAuthModal::GetCurrentInstance()->GetBrowser();

  const qint64 ended = KillRendererOf(dialog);
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(CameBack(dialog, url, ended)) << "the dialog did not come back";
  EXPECT_TRUE(RunUntil(
      [&] { return PageText(dialog).find("Password") != std::string::npos; }));
  PennyloomAuthModal::GetCurrentInstance()->Close();
  EXPECT_TRUE(
      RunUntil([] { return !PennyloomAuthModal::GetCurrentInstance(); }));
}

// The user ends the omnibar's renderer with the task manager's End button,
// clicked in the page: the omnibar comes back showing the page's address.
TEST_F(BrowserPagesReturnTest, TheTaskManagersEndOnTheOmnibar) {
  const std::string page = "https://tests/task_manager";
  ASSERT_NO_FATAL_FAILURE(OpenTab(page));
  CefRefPtr<CefBrowser> omnibar = Omnibar();
  const std::string url = "pennyloom://omnibar/";
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(omnibar, url); }));
  const qint64 before = RendererOf(omnibar);
  ASSERT_GT(before, 0);
  // The End button of the omnibar's row, in the page.
  const std::string where =
      "(function(){var rows=document.querySelectorAll('#tasks tr');"
      "for(var i=0;i<rows.length;++i){if(rows[i].cells[0].textContent!=="
      "'Tab: Omnibar')continue;var b=rows[i].querySelector('button');"
      "if(!b)return '';var r=b.getBoundingClientRect();"
      "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);}"
      "return '';})()";
  CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
  std::string point;
  ASSERT_TRUE(RunUntil([&] {
    point = Evaluate(tab->GetMainFrame(), where);
    return !point.empty() && point != "(no answer)";
  })) << point;
  const CefRect view = tabs_->GetActiveBrowserView()->GetBoundsInScreen();
  const CefRect frame = window_->window()->GetBoundsInScreen();
  const int x = std::stoi(point) + view.x - frame.x;
  const int y = std::stoi(point.substr(point.find(',') + 1)) + view.y - frame.y;
  views_->TestSendMouseClick(x, y, /*right_button=*/false);

  ASSERT_TRUE(CameBack(omnibar, url, before))
      << "the omnibar did not come back";
  const std::string address = PennyloomOmnibarHtml::DisplayTextForAddress(page);
  EXPECT_EQ(address, AnswerOnceItIs(omnibar, kOmnibarFieldScript, address));
}

// What the user is typing into the omnibar when its renderer ends is there
// again when the page comes back, with the keys: typing goes on at its end.
TEST_F(BrowserPagesReturnTest, TextBeingTypedInTheOmnibarComesBackWithIt) {
  ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Teapots")));
  CefRefPtr<CefBrowser> omnibar = Omnibar();
  const std::string url = "pennyloom://omnibar/";
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(omnibar, url); }));
  window_->window()->Activate();
  views_->FocusAddress(/*with_dropdown=*/false);
  CefRefPtr<CefBrowserView> view = views_->GetOmnibarHtml()->GetBrowserView();
  ASSERT_TRUE(RunUntil([&] { return view->HasFocus(); }));
  ASSERT_EQ("true", AnswerOnceItIs(omnibar, kOmnibarHasKeysScript, "true"));
  ASSERT_TRUE(TypeKeys("kett"));
  ASSERT_EQ("kett", AnswerOnceItIs(omnibar, kOmnibarFieldScript, "kett"));
  // The window has heard of the text once its suggestions have come.
  CefRefPtr<PennyloomOmnibarDropdownHtml> dropdown =
      views_->GetOmnibarDropdownHtml();
  ASSERT_TRUE(RunUntil([&] {
    CefRefPtr<CefBrowser> rows = dropdown->GetBrowser();
    return rows &&
           Evaluate(rows->GetMainFrame(), kDropdownRowsScript).find("kett") !=
               std::string::npos;
  }));

  const qint64 ended = KillRendererOf(omnibar);
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(CameBack(omnibar, url, ended)) << "the omnibar did not come back";
  EXPECT_EQ("kett", AnswerOnceItIs(omnibar, kOmnibarFieldScript, "kett"))
      << "the text being typed was lost";
  ASSERT_EQ("true", AnswerOnceItIs(omnibar, kOmnibarHasKeysScript, "true"));
  ASSERT_TRUE(TypeKeys("le"));
  EXPECT_EQ("kettle", AnswerOnceItIs(omnibar, kOmnibarFieldScript, "kettle"));
}

// The user types an address into the omnibar, through the window, while
// the omnibar's renderer ends once, or twice in a row (the second time
// before the page is back): every key arrives, in order, after the text
// typed before.
class OmnibarKeysAcrossEndsTest : public BrowserPagesReturnTest,
                                  public testing::WithParamInterface<int> {};

TEST_P(OmnibarKeysAcrossEndsTest, EveryKeyArrivesInOrder) {
  const int ends = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Teapots")));
  CefRefPtr<CefBrowser> omnibar = Omnibar();
  const std::string url = "pennyloom://omnibar/";
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(omnibar, url); }));
  window_->window()->Activate();
  CefRefPtr<CefBrowserView> view = views_->GetOmnibarHtml()->GetBrowserView();
  ASSERT_TRUE(RunUntil([&] {
    return system("timeout 30 xdotool key ctrl+l >/dev/null 2>&1") == 0 &&
           RunUntil([&] { return view->HasFocus(); },
                    std::chrono::seconds(2)) &&
           Evaluate(omnibar->GetMainFrame(), kOmnibarHasKeysScript) == "true";
  }));

  // Typed at a person's pace from another thread, while this one runs the
  // window: the renderer ends after the twelfth key. One xdotool per key:
  // a single one may hand the display its keys only at its end.
  const std::string before = "127.0.0.1:87";
  const std::string typed = before + "71/teapots/x";
  std::atomic<bool> typed_all{false};
  std::jthread typing([&typed, &typed_all] {
    for (const char key : typed) {
      const std::string command = "timeout 30 xdotool type '" +
                                  std::string(1, key) + "' >/dev/null 2>&1";
      EXPECT_EQ(0, system(command.c_str())) << key;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    typed_all = true;
  });
  std::string shown;
  ASSERT_TRUE(RunUntil([&] {
    shown = Evaluate(omnibar->GetMainFrame(), kOmnibarFieldScript);
    return shown.starts_with(before);
  })) << shown;
  qint64 ended = KillRendererOf(omnibar);
  ASSERT_GT(ended, 0);
  for (int end = 2; end <= ends; ++end) {
    // Ended again as soon as it has a renderer, before the page is back.
    ASSERT_TRUE(RunUntil([&] {
      const qint64 now = RendererOf(omnibar);
      return now > 0 && now != ended;
    }));
    ended = KillRendererOf(omnibar);
    ASSERT_GT(ended, 0);
  }
  // The window takes the keys as they come.
  ASSERT_TRUE(RunUntil([&] { return typed_all.load(); }));
  ASSERT_TRUE(CameBack(omnibar, url, ended)) << "the omnibar did not come back";
  EXPECT_EQ(typed, AnswerOnceItIs(omnibar, kOmnibarFieldScript, typed))
      << "keys typed across " << ends << " end(s) were lost";
  EXPECT_EQ("true", AnswerOnceItIs(omnibar, kOmnibarHasKeysScript, "true"));
}

INSTANTIATE_TEST_SUITE_P(Ends,
                         OmnibarKeysAcrossEndsTest,
                         testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("Once")
                                                  : std::string("TwiceInARow");
                         });

// The web engine at times gives the document of a page that came back in a
// new renderer none of the browser's scripts (most often once pages have
// been closed): such a page showed, took typed text, and nothing it did
// reached the browser. Whatever order the pages end in, each comes back
// talking to the window.
TEST_F(BrowserPagesReturnTest, EveryPageComesBackTalkingInAnyOrderOfEnds) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Closed " + std::to_string(i))));
  }
  while (tabs_->GetTabCount() > 1) {
    const size_t before = tabs_->GetTabCount();
    tabs_->CloseTab(static_cast<int>(before) - 1);
    ASSERT_TRUE(RunUntil([&] { return tabs_->GetTabCount() < before; }));
  }
  views_->FocusAddress(/*with_dropdown=*/false);
  CefRefPtr<PennyloomOmnibarDropdownHtml> dropdown =
      views_->GetOmnibarDropdownHtml();
  dropdown->ShowWithSuggestions(
      R"([{"text":"kettle","secondaryText":"Search","iconName":"search"}])", 0,
      1);
  struct Page {
    const char* name;
    CefRefPtr<CefBrowser> browser;
    std::string url;
  };
  ASSERT_TRUE(RunUntil([&] {
    return dropdown->GetBrowser() &&
           ShowsLoaded(dropdown->GetBrowser(), "pennyloom://omnibar-dropdown/");
  }));
  const Page strip{"tab strip", views_->GetTabStrip()->GetBrowser(),
                   "pennyloom://tabs/"};
  const Page omnibar{"omnibar", Omnibar(), "pennyloom://omnibar/"};
  const Page suggestions{"dropdown", dropdown->GetBrowser(),
                         "pennyloom://omnibar-dropdown/"};
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(strip.browser, strip.url); }));
  ASSERT_TRUE(
      RunUntil([&] { return ShowsLoaded(omnibar.browser, omnibar.url); }));
  const std::vector<std::vector<Page>> orders = {
      {strip, omnibar}, {omnibar, strip}, {suggestions, strip, omnibar}};
  for (const std::vector<Page>& order : orders) {
    std::string said;
    for (const Page& page : order) {
      said += std::string(said.empty() ? "" : ", then ") + page.name;
      const qint64 ended = KillRendererOf(page.browser);
      ASSERT_GT(ended, 0) << said;
      ASSERT_TRUE(CameBack(page.browser, page.url, ended))
          << page.name << " did not come back after " << said;
    }
    for (const Page& page : order) {
      EXPECT_EQ("answered", AskThroughThePage(page.browser, "kettle"))
          << page.name << " came back without the bridge after " << said;
    }
  }
}

// The browser's pages renewed once grown: here any growth counts, and the
// look comes a tenth of a second after a tab closed.
class GrownPagesRenewalTest : public BrowserPagesReturnTest {
 protected:
  void SetUp() override {
    OwnPageRenewal::GetInstance()->SetLimitsForTesting(
        std::numeric_limits<int64_t>::min() / 2,
        std::chrono::milliseconds(100));
    BrowserPagesReturnTest::SetUp();
  }
  void TearDown() override {
    BrowserPagesReturnTest::TearDown();
    OwnPageRenewal::GetInstance()->SetLimitsForTesting(
        OwnPageRenewal::kGrowthLimitBytes, OwnPageRenewal::kRest);
  }

  // The tab strip's titles once it shows every tab, the last |last|.
  std::string StripTitlesEndingWith(const std::string& last) {
    std::string shown;
    RunUntil([&] {
      shown = Evaluate(views_->GetTabStrip()->GetBrowser()->GetMainFrame(),
                       kTabTitlesScript);
      return shown.ends_with(last);
    });
    return shown;
  }
};

// A tab closes; a while later the tab strip and the omnibar have fresh
// renderers and show what they showed.
TEST_F(GrownPagesRenewalTest, TheStripAndOmnibarComeBackFreshWithTheirState) {
  ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Kettles")));
  ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Teapots")));
  CefRefPtr<CefBrowser> strip = views_->GetTabStrip()->GetBrowser();
  CefRefPtr<CefBrowser> omnibar = Omnibar();
  ASSERT_TRUE(RunUntil([&] {
    return ShowsLoaded(strip, "pennyloom://tabs/") &&
           ShowsLoaded(omnibar, "pennyloom://omnibar/");
  }));
  ASSERT_TRUE(StripTitlesEndingWith("|Kettles|Teapots").ends_with("|Teapots"));
  const qint64 strip_before = RendererOf(strip);
  const qint64 omnibar_before = RendererOf(omnibar);

  tabs_->CloseTab(tabs_->GetTabCount() - 1);
  ASSERT_TRUE(CameBack(strip, "pennyloom://tabs/", strip_before))
      << "the tab strip kept its renderer";
  ASSERT_TRUE(CameBack(omnibar, "pennyloom://omnibar/", omnibar_before))
      << "the omnibar kept its renderer";
  const std::string shown = StripTitlesEndingWith("|Kettles");
  EXPECT_TRUE(shown.ends_with("|Kettles")) << shown;
  EXPECT_EQ(std::string::npos, shown.find("Teapots")) << shown;
  const std::string address =
      PennyloomOmnibarHtml::DisplayTextForAddress(PageUrl("Kettles"));
  EXPECT_EQ(address, AnswerOnceItIs(omnibar, kOmnibarFieldScript, address));
}

// The omnibar holds the keys (the user is typing) while a tab in the
// background closes: it keeps its renderer while the tab strip's is renewed.
TEST_F(GrownPagesRenewalTest, TheOmnibarWithTheKeysKeepsItsRenderer) {
  ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Kettles")));
  ASSERT_NO_FATAL_FAILURE(OpenTab(PageUrl("Teapots")));
  tabs_->ActivateTab(tabs_->GetTabCount() - 2);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(PageUrl("Kettles")); }));
  CefRefPtr<CefBrowser> strip = views_->GetTabStrip()->GetBrowser();
  CefRefPtr<CefBrowser> omnibar = Omnibar();
  ASSERT_TRUE(RunUntil([&] {
    return ShowsLoaded(strip, "pennyloom://tabs/") &&
           ShowsLoaded(omnibar, "pennyloom://omnibar/");
  }));
  window_->window()->Activate();
  views_->FocusAddress(/*with_dropdown=*/false);
  CefRefPtr<CefBrowserView> view = views_->GetOmnibarHtml()->GetBrowserView();
  ASSERT_TRUE(RunUntil([&] { return view->HasFocus(); }));
  ASSERT_EQ("true", AnswerOnceItIs(omnibar, kOmnibarHasKeysScript, "true"));
  const qint64 strip_before = RendererOf(strip);
  const qint64 omnibar_before = RendererOf(omnibar);

  tabs_->CloseTab(tabs_->GetTabCount() - 1);
  ASSERT_TRUE(CameBack(strip, "pennyloom://tabs/", strip_before))
      << "the tab strip kept its renderer";
  EXPECT_EQ(omnibar_before, RendererOf(omnibar));
  EXPECT_TRUE(view->HasFocus());
}

}  // namespace
}  // namespace client::window_test
