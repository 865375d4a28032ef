// A tab whose page stops responding (a click that runs a loop): once the
// engine finds its renderer unresponsive, a dialog over that tab asks
// whether to wait or to end the page. It holds only that tab: another tab
// clicked in the strip takes the keys typed next, and the question is back
// with the hung tab. Ending the page shows the tab's stopped notice; waiting
// asks again later, and a page that answers after all takes the question
// away. A tab is watched afresh in every renderer it gets: after its page
// was ended, killed or left for another site, a page that hangs there is
// asked about again. Everything the user does goes through the X server,
// under a window manager.

#include <signal.h>
#include <sys/types.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWebEnginePage>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "hang_monitor/hang_monitor.h"
#include "include/views/cef_browser_view.h"
#include "page_hooks/periphery_registry.h"
#include "pennyloom/browser/tabs/ended_tab_notice.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"
#include "support/private_display.h"
#include "support/thread_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kQuestionTitle[] = "Page unresponsive";
// Short enough for a test, long enough for a loaded page on a busy host.
constexpr int kDeadlineMs = 2000;

// Runs xdotool on the test's display; the window's events are handled
// afterwards, in order, by the waits of the test.
bool XdoTool(const std::string& args) {
  const std::string command = "timeout 30 xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// Moves the pointer to |at| on the screen and clicks there.
bool ClickAt(const QPoint& at) {
  return XdoTool("mousemove --sync " + std::to_string(at.x()) + " " +
                 std::to_string(at.y()) + " click 1");
}

// A page titled |title| that is one button: the first click arms it (the
// page then takes clicks), the next runs |on_click|.
std::string ButtonHtml(const std::string& title, const std::string& on_click) {
  return "<!DOCTYPE html><html><head><title>" + title +
         "</title><style>html,body{margin:0;height:100%}"
         "button{width:100%;height:100%}</style></head><body>"
         "<button onclick=\"if(!window.armed){window.armed=true;return;}" +
         on_click + "\">" + title + "</button></body></html>";
}

// That page as a file in HOME.
std::string ButtonPage(const std::string& title, const std::string& on_click) {
  const std::string path = std::string(getenv("HOME")) + "/" + title + ".html";
  std::ofstream(path) << ButtonHtml(title, on_click);
  return "file://" + path;
}

class HungTabTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_manager_.Start()) << "openbox did not start";
    TabbedWindowTest::SetUp();
  }
  void TearDown() override {
    cefqt::SetHangDeadlineForTesting(15000);
    TabbedWindowTest::TearDown();
  }

  // Opens |url| in a new active tab; its index. Pages are given the short
  // deadline once the window's pages have loaded.
  int OpenTab(const std::string& url) {
    const int index = tabs_->CreateTab(url, -1);
    tabs_->ActivateTab(index);
    EXPECT_TRUE(RunUntil([&] { return ActiveTabShows(url); })) << url;
    cefqt::SetHangDeadlineForTesting(kDeadlineMs);
    return index;
  }

  static QWidget* ViewOf(CefRefPtr<CefBrowser> browser) {
    return browser ? cefqt::PeripheryViewForBrowser(browser->GetIdentifier())
                   : nullptr;
  }

  // Clicks the active tab's page until it has taken a click, then once
  // more, which runs its button's script.
  bool ClickThePageTwice() {
    CefRefPtr<CefFrame> frame = tabs_->GetActiveBrowser()->GetMainFrame();
    const bool armed = RunUntil([&] {
      return ClickAt(ActivePageMiddle()) &&
             RunUntil([&] { return Evaluate(frame, "window.armed") == "true"; },
                      std::chrono::seconds(2));
    });
    return armed && ClickAt(ActivePageMiddle());
  }

  // The middle of the active tab's page on the screen.
  QPoint ActivePageMiddle() {
    QWidget* view = ViewOf(tabs_->GetActiveBrowser());
    return view ? view->mapToGlobal(view->rect().center()) : QPoint();
  }

  // The middle of the tab at |index| in the strip, on the screen.
  QPoint TabInStrip(int index) {
    CefRefPtr<CefBrowser> strip = views_->GetTabStrip()->GetBrowser();
    const std::string box =
        Evaluate(strip->GetMainFrame(),
                 "(function(){var r=document.querySelectorAll('#tabs .tab')[" +
                     std::to_string(index) +
                     "].getBoundingClientRect();"
                     "return Math.round(r.left+r.width/2)+','+"
                     "Math.round(r.top+r.height/2);})()");
    QWidget* view = ViewOf(strip);
    const size_t comma = box.find(',');
    if (!view || comma == std::string::npos) {
      return QPoint();
    }
    return view->mapToGlobal(
        QPoint(std::stoi(box), std::stoi(box.substr(comma + 1))));
  }

  // The question about a hung page, while it shows.
  static QMessageBox* Question() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box && box->isVisible() &&
          box->windowTitle() == QLatin1String(kQuestionTitle)) {
        return box;
      }
    }
    return nullptr;
  }

  // The question shows, mapped on the screen where the user sees it.
  static bool QuestionShown() {
    return Question() && XdoTool(std::string("search --onlyvisible --name '^") +
                                 kQuestionTitle + "$'");
  }

  static QAbstractButton* Button(const char* text) {
    QMessageBox* box = Question();
    if (!box) {
      return nullptr;
    }
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == QLatin1String(text)) {
        return button;
      }
    }
    return nullptr;
  }

  // Clicks the question's button |text| as the user does, again should the
  // first click come before the dialog takes clicks; true once it went.
  static bool Answer(const char* text) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      QAbstractButton* button = Button(text);
      if (!button) {
        return false;
      }
      if (!ClickAt(button->mapToGlobal(button->rect().center()))) {
        return false;
      }
      if (RunUntil([] { return !Question(); }, std::chrono::seconds(2))) {
        return true;
      }
    }
    return false;
  }

  CefRefPtr<EndedTabNotice> Notice() { return tabs_->GetEndedTabNotice(); }

  // The process id of the active tab's renderer, 0 while it has none.
  qint64 ActiveRenderer() {
    CefRefPtr<CefBrowser> browser = tabs_->GetActiveBrowser();
    QWebEnginePage* page =
        browser ? cefqt::PeripheryPageForBrowser(browser->GetIdentifier())
                : nullptr;
    return page ? page->renderProcessPid() : 0;
  }

  test_support::WindowManager window_manager_;
};

TEST_F(HungTabTest, TheQuestionHoldsOnlyItsTabAndEndingShowsTheNotice) {
  const std::string hung = ButtonPage("Looper", "while(true){}");
  const int index = OpenTab(hung);
  ASSERT_TRUE(ClickThePageTwice());
  ASSERT_TRUE(RunUntil(QuestionShown)) << "nothing told of the hung page";
  EXPECT_NE(-1, Question()->text().indexOf(QLatin1String("Looper")))
      << Question()->text().toStdString();
  ASSERT_TRUE(Button("Wait"));
  ASSERT_TRUE(Button("End the page"));

  // Another tab, clicked in the strip: the question goes with its tab, and
  // the keys typed next are that tab's.
  ASSERT_TRUE(ClickAt(TabInStrip(0)));
  ASSERT_TRUE(RunUntil([&] { return tabs_->GetActiveTabIndex() == 0; }));
  EXPECT_TRUE(RunUntil([] { return !Question(); }))
      << "the question stayed over another tab";
  const std::string typed = PageUrl("Typed");
  ASSERT_TRUE(XdoTool("key ctrl+l"));
  ASSERT_TRUE(XdoTool("type --delay 20 '" + typed + "'"));
  ASSERT_TRUE(XdoTool("key Return"));
  EXPECT_TRUE(RunUntil([&] { return ActiveTabShows(typed); }))
      << "the keys typed for another tab were lost";
  EXPECT_FALSE(Question());

  // Back on the hung tab, the question is back; ending the page shows why
  // the tab is empty and how to reload it.
  ASSERT_TRUE(ClickAt(TabInStrip(index)));
  ASSERT_TRUE(RunUntil([&] { return tabs_->GetActiveTabIndex() == index; }));
  ASSERT_TRUE(RunUntil(QuestionShown)) << "the hung tab's question went";
  ASSERT_TRUE(Answer("End the page"));
  ASSERT_TRUE(RunUntil([&] { return Notice() && Notice()->IsShown(); }))
      << "the ended page's tab says nothing";
  const std::string text = Notice()->GetText();
  EXPECT_NE(std::string::npos, text.find("This tab's page has stopped"))
      << text;
  EXPECT_NE(std::string::npos, text.find("Reload")) << text;
  EXPECT_EQ(typed, tabs_->GetTabState(0)->url)
      << "the other tab's page went too";
}

// A click's handler runs on the button's release: a page that took the
// press at once and hangs on the release is asked about all the same.
TEST_F(HungTabTest, APageThatHangsOnAClicksReleaseIsAskedAbout) {
  const std::string path = std::string(getenv("HOME")) + "/Release.html";
  std::ofstream(path)
      << "<!DOCTYPE html><html><head><title>Release</title><style>"
         "html,body{margin:0;height:100%}button{width:100%;height:100%}"
         "</style></head><body><button onmousedown=\"window.presses="
         "(window.presses||0)+1\" onclick=\"if(!window.armed){window.armed="
         "true;return;}while(true){}\">Release</button></body></html>";
  OpenTab("file://" + path);
  CefRefPtr<CefFrame> frame = tabs_->GetActiveBrowser()->GetMainFrame();
  // The page takes clicks (the first arms it).
  ASSERT_TRUE(RunUntil([&] {
    return ClickAt(ActivePageMiddle()) &&
           RunUntil([&] { return Evaluate(frame, "window.armed") == "true"; },
                    std::chrono::seconds(2));
  }));
  // The press, and the renderer's answers after it, before the release.
  const std::string presses = Evaluate(frame, "window.presses");
  ASSERT_TRUE(XdoTool("mousedown 1"));
  ASSERT_TRUE(
      RunUntil([&] { return Evaluate(frame, "window.presses") != presses; }));
  // The page was asked after all the work it was given (the press, the
  // test's scripts): no ping for longer than the pings' spacing.
  const int id = tabs_->GetActiveBrowser()->GetIdentifier();
  int pings = -1;
  auto pinged = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunUntil([&] {
    const auto now = std::chrono::steady_clock::now();
    if (cefqt::HangPingsSentForTesting(id) != pings) {
      pings = cefqt::HangPingsSentForTesting(id);
      pinged = now;
    }
    return now - pinged > std::chrono::milliseconds(kDeadlineMs / 2);
  }));
  ASSERT_TRUE(XdoTool("mouseup 1"));
  EXPECT_TRUE(RunUntil(QuestionShown))
      << "nothing told of the page that hung on the release";
}

// A page that stays busy until it is let go (a synchronous request the
// server holds): waiting asks again after another deadline, and the page's
// answer takes the question away, leaving the page as it was.
TEST_F(HungTabTest, WaitingAsksAgainUntilThePageAnswers) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/slow.html", ButtonHtml("Slow",
                                      "var x=new XMLHttpRequest();"
                                      "x.open('GET','/answer',false);x.send();"
                                      "document.title=x.responseText;"));
  server.Put("/answer", "Answered");
  server.Hold("/answer");
  OpenTab(server.Url("/slow.html"));
  ASSERT_TRUE(ClickThePageTwice());
  ASSERT_TRUE(RunUntil(QuestionShown)) << "nothing told of the hung page";
  ASSERT_TRUE(Answer("Wait"));
  EXPECT_TRUE(RunUntil(QuestionShown)) << "waiting did not ask again";
  server.Release("/answer");
  EXPECT_TRUE(RunUntil([] { return !Question(); }))
      << "the question stayed after the page answered";
  EXPECT_TRUE(RunUntil([&] {
    return tabs_->GetActiveBrowser()->GetMainFrame() &&
           Evaluate(tabs_->GetActiveBrowser()->GetMainFrame(),
                    "document.title") == "Answered";
  }));
  EXPECT_FALSE(Notice() && Notice()->IsShown());
}

// How the renderer a tab had went before the tab loads a page that hangs.
enum class RendererWent { kEndedFromTheQuestion, kKilled, kLeftForAnotherSite };

class HungTabAfterRendererWentTest
    : public HungTabTest,
      public testing::WithParamInterface<RendererWent> {};

// The tab's page that hangs next runs in a renderer the tab got after its
// first one went; the user is asked about it as about the first.
TEST_P(HungTabAfterRendererWentTest, TheTabsNextRendererIsWatchedToo) {
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  server.Put("/looper.html", ButtonHtml("Looper", "while(true){}"));
  server.Put("/again.html", ButtonHtml("Again", "while(true){}"));
  OpenTab(server.Url("/looper.html"));
  const qint64 first = ActiveRenderer();
  ASSERT_GT(first, 0);
  switch (GetParam()) {
    case RendererWent::kEndedFromTheQuestion:
      ASSERT_TRUE(ClickThePageTwice());
      ASSERT_TRUE(RunUntil(QuestionShown)) << "nothing told of the hung page";
      ASSERT_TRUE(Answer("End the page"));
      ASSERT_TRUE(RunUntil([&] { return Notice() && Notice()->IsShown(); }));
      break;
    case RendererWent::kKilled:
      ASSERT_EQ(0, kill(static_cast<pid_t>(first), SIGKILL));
      ASSERT_TRUE(RunUntil([&] { return Notice() && Notice()->IsShown(); }));
      break;
    case RendererWent::kLeftForAnotherSite:
      break;
  }
  // The first page's site again, or another site, which the tab leaves its
  // renderer for.
  std::string again = server.Url("/again.html");
  if (GetParam() == RendererWent::kLeftForAnotherSite) {
    again.replace(again.find("127.0.0.1"), 9, "localhost");
  }
  tabs_->NavigateActiveTab(again);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(again); }));
  ASSERT_TRUE(RunUntil([&] {
    const qint64 now = ActiveRenderer();
    return now > 0 && now != first;
  })) << "the page did not get a renderer of its own";

  ASSERT_TRUE(ClickThePageTwice());
  ASSERT_TRUE(RunUntil(QuestionShown))
      << "nothing told of the page that hung in the tab's next renderer";
  EXPECT_NE(-1, Question()->text().indexOf(QLatin1String("Again")))
      << Question()->text().toStdString();
  // The looping renderer goes before the window.
  const qint64 hung = ActiveRenderer();
  if (hung > 0) {
    kill(static_cast<pid_t>(hung), SIGKILL);
  }
}

INSTANTIATE_TEST_SUITE_P(WaysToGo,
                         HungTabAfterRendererWentTest,
                         testing::Values(RendererWent::kEndedFromTheQuestion,
                                         RendererWent::kKilled,
                                         RendererWent::kLeftForAnotherSite),
                         [](const testing::TestParamInfo<RendererWent>& info)
                             -> std::string {
                           switch (info.param) {
                             case RendererWent::kEndedFromTheQuestion:
                               return "EndedFromTheQuestion";
                             case RendererWent::kKilled:
                               return "Killed";
                             case RendererWent::kLeftForAnotherSite:
                               return "LeftForAnotherSite";
                           }
                           return "Unknown";
                         });

// The browser's own pages (the tab strip, the omnibar) are never asked
// about: once the engine finds one's renderer unresponsive (a script the
// browser ran there loops past the deadline), the browser has chosen to
// wait, and no question shows; the page answers again when its loop ends.
TEST_F(HungTabTest, TheBrowsersOwnPagesAreWaitedForNeverAskedAbout) {
  // The active tab's page lives in a renderer of its own, which the own
  // pages' loop does not hold.
  OpenTab(PageUrl("Quiet"));
  const struct {
    const char* name;
    std::function<CefRefPtr<CefBrowser>()> browser;
  } pages[] = {
      {"tab strip", [&] { return views_->GetTabStrip()->GetBrowser(); }},
      {"omnibar", [&] { return views_->GetOmnibarHtml()->GetBrowser(); }},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    CefRefPtr<CefBrowser> browser = page.browser();
    ASSERT_TRUE(browser);
    // Three deadlines long: the ping sent with the script waits behind it.
    RunScript(browser, "var end = Date.now() + " +
                           std::to_string(3 * kDeadlineMs) +
                           "; while (Date.now() < end) {}");
    ASSERT_TRUE(RunUntil([&] {
      return browser->GetHost()->IsRenderProcessUnresponsive();
    })) << "the loop was not found";
    EXPECT_FALSE(Question()) << "the user was asked about the " << page.name;
    EXPECT_TRUE(RunUntil([&] {
      return !browser->GetHost()->IsRenderProcessUnresponsive();
    })) << "the page did not answer again";
    EXPECT_FALSE(Question());
  }
}

}  // namespace
}  // namespace client::window_test
