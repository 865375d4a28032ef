// Tabs that pages open, on real pages in a real tabbed window: however a tab
// comes to be, its page gets the same request filtering, content blocker and
// bridge rules as a tab the user opened; pages open blank popups to write
// into after a click, and a page opening windows without one gets null at
// once and stays usable.

#include <iterator>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "include/cef_request_context.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_panel.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/notice_bar.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/local_http_server.h"
#include "support/memory_page_server.h"
#include "window_test_util.h"

namespace client {
namespace {

using window_test::RunUntil;
using window_test::ShowsLoaded;

// A refused navigation or popup leaves nothing to wait for: this is the time
// it would have taken to show up.
constexpr auto kRefusedGrace = std::chrono::milliseconds(1500);

class PopupTabsTest : public window_test::ServedPagesWindowTest {
 protected:
  void SetUp() override { OpenServing({{"pennyloom", "framed"}}); }

  // Clicks the middle of the active tab's page with |button|, as the user's
  // mouse does.
  void ClickPage(cef_mouse_button_type_t button = MBT_LEFT) {
    CefRefPtr<CefBrowserView> view = tabs_->GetActiveBrowserView();
    const CefRect page = view->GetBoundsInScreen();
    CefRefPtr<CefWindow> window = window_->window();
    window->SendMouseMove(page.x + page.width / 2, page.y + page.height / 2);
    window->SendMouseEvents(button, /*mouse_down=*/true, /*mouse_up=*/true);
  }

  // Clicks until |done| holds: under load the first click can land before
  // the page takes input.
  bool ClickUntil(const std::function<bool()>& done,
                  cef_mouse_button_type_t button = MBT_LEFT) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      ClickPage(button);
      if (RunUntil(done, std::chrono::seconds(2))) {
        return true;
      }
    }
    return false;
  }

  CefRefPtr<CefBrowser> TabBrowser(int index) {
    TabState* state = tabs_->GetTabState(index);
    if (!state || !state->browser_view) {
      return nullptr;
    }
    return state->browser_view->GetBrowser();
  }

  std::string TabTitle(int index) {
    TabState* state = tabs_->GetTabState(index);
    return state ? state->title : std::string();
  }

  bool BlockerCounted(const std::string& host) {
    return PennyloomContentBlocker::GetInstance()->GetStatsJSON().find(
               "\"domain\":\"" + host + "\"") != std::string::npos;
  }

  test_support::LocalHttpServer site_;
};

// The page every new tab shows. A click on it loads a tracker, asks the
// bridge for a privileged action, then tries to become a product page.
std::string ProbePage(const std::string& name) {
  return "<title>probe</title><body style='margin:0'>"
         "<div style='height:100vh' onclick='probe()'></div><script>"
         "function probe() {"
         "  var s = document.createElement('script');"
         "  s.src = 'https://" +
         name +
         ".2mdn.net/pixel.js';"
         "  document.body.appendChild(s);"
         "  window.cefQuery({request: JSON.stringify({action: 'tabCreate',"
         "    url: 'about:blank'}),"
         "    onSuccess: function() { next('granted'); },"
         "    onFailure: function() { next('refused'); }});"
         "}"
         "function next(word) {"
         "  document.title = 'bridge:' + word;"
         "  location.href = 'pennyloom://framed/secret-" +
         name +
         ".html';"
         "}</script></body>";
}

enum class Way { kClick, kDuplicate, kMoveAfterClick };

struct OpenCase {
  const char* name;
  Way way;
  // The opener's page body; a click in its middle opens the probe.
  const char* body;
  cef_mouse_button_type_t button;
};

class NewTabFilteringTest : public PopupTabsTest,
                            public testing::WithParamInterface<OpenCase> {};

TEST_P(NewTabFilteringTest, TheNewTabIsFilteredAsAnyOther) {
  const OpenCase& c = GetParam();
  const std::string name = c.name;
  const std::string probe = site_.Url("/probe-" + name + ".html");
  site_.Put("/probe-" + name + ".html", ProbePage(name));
  pages_->Put("framed/secret-" + name + ".html", "<title>secret</title>");

  if (c.way == Way::kDuplicate) {
    Load(probe);
    tabs_->DuplicateTab(0);
    ASSERT_EQ(2u, tabs_->GetTabCount());
  } else {
    std::string body = c.body;
    body.replace(body.find("PROBE"), 5, probe);
    site_.Put(
        "/opener-" + name + ".html",
        "<title>opener</title><body style='margin:0'>" + body + "</body>");
    Load(site_.Url("/opener-" + name + ".html"));
    ASSERT_TRUE(
        ClickUntil([&] { return tabs_->GetTabCount() == 2; }, c.button));
  }
  int tab = 1;
  if (c.way == Way::kMoveAfterClick) {
    tabs_->MoveTab(1, 0);
    tab = 0;
  }
  tabs_->ActivateTab(tab);
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(TabBrowser(tab), probe); }));
  ASSERT_EQ(tab, tabs_->GetActiveTabIndex());

  ASSERT_TRUE(ClickUntil([&] { return TabTitle(tab).starts_with("bridge:"); }))
      << TabTitle(tab);
  EXPECT_EQ("bridge:refused", TabTitle(tab));
  EXPECT_EQ(2u, tabs_->GetTabCount());
  EXPECT_TRUE(RunUntil([&] { return BlockerCounted(name + ".2mdn.net"); }))
      << PennyloomContentBlocker::GetInstance()->GetStatsJSON();
  // The product page is never asked for; the tab stays where it was, with
  // the page's own address.
  EXPECT_FALSE(
      RunUntil([&] { return Requested("framed/secret-" + name + ".html"); },
               kRefusedGrace));
  EXPECT_EQ(probe, TabBrowser(tab)->GetMainFrame()->GetURL().ToString());
  EXPECT_EQ(probe, tabs_->GetTabState(tab)->url);
}

INSTANTIATE_TEST_SUITE_P(
    Ways,
    NewTabFilteringTest,
    testing::Values(
        OpenCase{"opener", Way::kClick,
                 "<div style='height:100vh' "
                 "onclick=\"window.open('PROBE', 'p')\"></div>",
                 MBT_LEFT},
        OpenCase{"sized", Way::kClick,
                 "<div style='height:100vh' "
                 "onclick=\"window.open('PROBE', 'p', 'width=300')\"></div>",
                 MBT_LEFT},
        OpenCase{"noopener", Way::kClick,
                 "<div style='height:100vh' "
                 "onclick=\"window.open('PROBE', '_blank', 'noopener')\">"
                 "</div>",
                 MBT_LEFT},
        OpenCase{"link", Way::kClick,
                 "<a href='PROBE' target='_blank' "
                 "style='display:block;height:100vh'>go</a>",
                 MBT_LEFT},
        OpenCase{"background", Way::kClick,
                 "<a href='PROBE' style='display:block;height:100vh'>go</a>",
                 MBT_MIDDLE},
        OpenCase{"moved", Way::kMoveAfterClick,
                 "<div style='height:100vh' "
                 "onclick=\"window.open('PROBE', 'p')\"></div>",
                 MBT_LEFT},
        OpenCase{"duplicated", Way::kDuplicate, "", MBT_LEFT}),
    [](const testing::TestParamInfo<OpenCase>& info) {
      return std::string(info.param.name);
    });

// A web page can't open the product's pages, in a popup, a new tab or a
// background tab.
TEST_F(PopupTabsTest, AWebPageCannotOpenAProductPage) {
  pages_->Put("framed/target.html", "<title>target</title>");
  const std::string ways[] = {
      "<div style='height:100vh' onclick=\"document.title = 'tried:' + "
      "!!window.open('pennyloom://framed/target.html', 'p')\"></div>",
      "<a href='pennyloom://framed/target.html' target='_blank' "
      "onclick=\"document.title = 'tried:link'\" "
      "style='display:block;height:100vh'>go</a>",
  };
  int index = 0;
  for (const std::string& body : ways) {
    const std::string path = "/opens-" + std::to_string(index++) + ".html";
    site_.Put(path, "<title>opener</title><body style='margin:0'>" + body +
                        "</body>");
    Load(site_.Url(path));
    ASSERT_TRUE(ClickUntil([&] { return TabTitle(0).starts_with("tried:"); }))
        << body;
    EXPECT_FALSE(
        RunUntil([&] { return tabs_->GetTabCount() > 1; }, kRefusedGrace))
        << body;
  }
  // A middle click asks for a background tab.
  Load(site_.Url("/opens-1.html"));
  ClickPage(MBT_MIDDLE);
  EXPECT_FALSE(
      RunUntil([&] { return tabs_->GetTabCount() > 1; }, kRefusedGrace));
  EXPECT_FALSE(Requested("framed/target.html"));
}

// Blank popups that a page writes into after the user's click (a receipt,
// a payment page) open as tabs and take what the opener writes.
TEST_F(PopupTabsTest, BlankPopupsOpenAfterAClickAndTakeTheOpenersText) {
  const std::string calls[] = {
      "window.open('')",
      "window.open()",
      "window.open('', 'receipt', 'width=400,height=300')",
  };
  int index = 0;
  for (const std::string& call : calls) {
    const std::string word = "receipt" + std::to_string(index);
    const std::string path = "/writer-" + std::to_string(index++) + ".html";
    site_.Put(path,
              "<title>writer</title><body style='margin:0'>"
              "<div style='height:100vh' onclick=\"var w = " +
                  call + "; w.document.write('<title>" + word +
                  "</title><p>paid</p>'); w.document.close();\"></div>"
                  "</body>");
    Load(site_.Url(path));
    ASSERT_TRUE(ClickUntil([&] { return tabs_->GetTabCount() == 2; })) << call;
    // The title comes from what the opener wrote into its window.
    EXPECT_TRUE(RunUntil([&] { return TabTitle(1) == word; }))
        << call << ": " << TabTitle(1);
    EXPECT_EQ(1, tabs_->GetActiveTabIndex()) << call;
    tabs_->CloseTab(1);
    ASSERT_TRUE(RunUntil([&] { return tabs_->GetTabCount() == 1; }));
    tabs_->ActivateTab(0);
  }
}

// A page that opens windows in a loop without a click gets null for each at
// once, no window opens, and the user can leave the page right away. The
// window tells of the refusal once, naming the first address, until the
// tab goes to another page.
TEST_F(PopupTabsTest, AFloodOfPopupsWithoutAClickGetsNullAndLeavesThePage) {
  site_.Put("/flood.html",
            "<title>flood</title><script>"
            "var opened = 0;"
            "for (var i = 0; i < 500; i++) {"
            "  if (window.open('/ad.html', 'ad' + i)) opened++;"
            "}"
            "document.title = 'opened=' + opened;</script>");
  site_.Put("/ad.html", "<title>ad</title>");
  site_.Put("/away.html", "<title>away</title>");
  Load(site_.Url("/flood.html"));
  ASSERT_TRUE(RunUntil([&] { return TabTitle(0).starts_with("opened="); }));
  EXPECT_EQ("opened=0", TabTitle(0));
  ASSERT_TRUE(window_->views_window()->GetNoticeBar());
  EXPECT_EQ(
      "Pennyloom blocked a pop-up from this page: " + site_.Url("/ad.html"),
      window_->views_window()->GetNoticeBar()->GetText());
  // Leaving is as quick as for any page: well inside this bound, where a
  // page wedged by its dropped windows took minutes.
  const std::string away = site_.Url("/away.html");
  tabs_->NavigateActiveTab(away);
  EXPECT_TRUE(
      RunUntil([&] { return ShowsLoaded(tabs_->GetActiveBrowser(), away); },
               std::chrono::seconds(10)));
  EXPECT_EQ("", window_->views_window()->GetNoticeBar()->GetText());
  EXPECT_EQ(1u, tabs_->GetTabCount());
  for (const auto& request : site_.requests()) {
    EXPECT_NE("/ad.html", request.path);
  }
}

// The notice bar's "Open Pop-up" button, when it shows; null otherwise.
CefRefPtr<CefButton> OpenPopupButton(CefRefPtr<NoticeBar> bar) {
  CefRefPtr<CefPanel> panel = bar ? bar->GetPanel() : nullptr;
  for (int i = 0; panel && i < static_cast<int>(panel->GetChildViewCount());
       ++i) {
    CefRefPtr<CefButton> button = panel->GetChildViewAt(i)->AsButton();
    CefRefPtr<CefLabelButton> label =
        button ? button->AsLabelButton() : nullptr;
    if (label && label->IsVisible() && label->GetText() == "Open Pop-up") {
      return button;
    }
  }
  return nullptr;
}

// "Open Pop-up" opens only the web: a refused pop-up of any other address
// is told without the button, and what the button runs opens nothing for
// it (a script, data, a local file, a source view, a blob, the browser's
// own pages, a blank page). A web address is offered and opens in a tab.
TEST_F(PopupTabsTest, OpenPopUpOpensOnlyWebAddresses) {
  site_.Put("/opener.html", "<title>opener</title>");
  site_.Put("/asked.html", "<title>asked</title>");
  const std::string asked = site_.Url("/asked.html");
  const struct {
    std::string url;
    bool offered;
  } kCases[] = {
      {"javascript:document.title='ran'", false},
      {"JavaScript:document.title='ran'", false},
      {"data:text/html,<title>ran</title>", false},
      {"file:///etc/passwd", false},
      {"view-source:" + asked, false},
      {"blob:" + site_.Url("/0b8e4a1c-5a6d-4a3e-9d0f-1c2b3a4d5e6f"), false},
      {"pennyloom://app/profiles", false},
      {"about:blank", false},
      {asked, true},
  };
  CefRefPtr<NoticeBar> bar = window_->views_window()->GetNoticeBar();
  ASSERT_TRUE(bar);
  for (size_t n = 0; n < std::size(kCases); ++n) {
    const auto& c = kCases[n];
    SCOPED_TRACE(c.url);
    // A new load of the opener: each load tells of one refused pop-up.
    Load(site_.Url("/opener.html?" + std::to_string(n)));
    tabs_->OnPopupAborted(tabs_->GetActiveBrowser(), /*blocked=*/true, c.url);
    ASSERT_TRUE(RunUntil([&] {
      return bar->GetText().starts_with("Pennyloom blocked a pop-up");
    }));
    CefRefPtr<CefButton> button = OpenPopupButton(bar);
    EXPECT_EQ(c.offered, button != nullptr);
    if (button) {
      bar->OnButtonPressed(button);
    } else {
      // What the button runs, should anything reach it.
      tabs_->OpenBlockedPopup(tabs_->GetActiveTabIndex());
    }
    EXPECT_TRUE(RunUntil([&] { return bar->GetText().empty(); }));
    if (!c.offered) {
      EXPECT_EQ(1u, tabs_->GetTabCount());
      continue;
    }
    ASSERT_EQ(2u, tabs_->GetTabCount());
    EXPECT_EQ(1, tabs_->GetActiveTabIndex());
    EXPECT_TRUE(RunUntil([&] { return ShowsLoaded(TabBrowser(1), asked); }));
    tabs_->CloseTab(1);
  }
}

}  // namespace
}  // namespace client
