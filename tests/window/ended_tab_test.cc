// A tab whose renderer is ended (its process killed, as the hang page's
// Terminate and the system's out-of-memory killer do) says what happened and
// how to reload, whatever page it had gone on to, and its Reload button,
// pressed with the mouse through the X server, brings the page back.

#include <signal.h>
#include <sys/types.h>

#include <QWebEnginePage>
#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "page_hooks/periphery_registry.h"
#include "pennyloom/browser/tabs/ended_tab_notice.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

std::string Text(const CefRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height);
}

// Runs xdotool on the test's display; the window's events are handled
// afterwards, in order, by the waits of the test.
bool XdoTool(const std::string& args) {
  const std::string command = "timeout 30 xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

class EndedTabTest : public TabbedWindowTest {
 protected:
  // Kills the renderer of the active tab's page; its process id, 0 when it
  // had none.
  qint64 KillActiveTabsRenderer() {
    CefRefPtr<CefBrowser> browser = tabs_->GetActiveBrowser();
    QWebEnginePage* page =
        browser ? cefqt::PeripheryPageForBrowser(browser->GetIdentifier())
                : nullptr;
    const qint64 pid = page ? page->renderProcessPid() : 0;
    if (pid <= 0 || kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
      return 0;
    }
    return pid;
  }

  qint64 ActiveTabsRenderer() {
    CefRefPtr<CefBrowser> browser = tabs_->GetActiveBrowser();
    QWebEnginePage* page =
        browser ? cefqt::PeripheryPageForBrowser(browser->GetIdentifier())
                : nullptr;
    return page ? page->renderProcessPid() : 0;
  }

  CefRefPtr<EndedTabNotice> Notice() { return tabs_->GetEndedTabNotice(); }

  bool NoticeShown() {
    CefRefPtr<EndedTabNotice> notice = Notice();
    return notice && notice->IsShown() && notice->GetPanel()->IsDrawn();
  }

  std::string ActiveTabUrl() {
    CefRefPtr<CefBrowser> browser = tabs_->GetActiveBrowser();
    return browser ? browser->GetMainFrame()->GetURL().ToString() : "";
  }
};

TEST_F(EndedTabTest, TheTabsFirstPageEndedSaysSoAndReloadsOnTheButton) {
  const std::string page = PageUrl("Teapots");
  const int index = tabs_->CreateTab(page, -1);
  ASSERT_GE(index, 0);
  tabs_->ActivateTab(index);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(page); }));
  ASSERT_FALSE(NoticeShown());

  const qint64 ended = KillActiveTabsRenderer();
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(RunUntil([&] { return NoticeShown(); }))
      << "the tab shows nothing about its ended page";
  const std::string text = Notice()->GetText();
  EXPECT_NE(std::string::npos, text.find("This tab's page has stopped"))
      << text;
  EXPECT_NE(std::string::npos, text.find("was ended")) << text;
  EXPECT_NE(std::string::npos, text.find("F5")) << text;
  EXPECT_NE(std::string::npos, text.find("Reload")) << text;
  // The notice stands in the page's place; the address stays the page's.
  EXPECT_FALSE(tabs_->GetActiveBrowserView()->IsVisible());
  const CefRect page_area =
      tabs_->GetActiveBrowserView()->GetParentView()->GetBounds();
  EXPECT_TRUE(RunUntil([&] {
    return Text(Notice()->GetPanel()->GetBounds()) == Text(page_area);
  })) << Text(Notice()->GetPanel()->GetBounds())
      << " in " << Text(page_area);
  EXPECT_EQ(page, ActiveTabUrl());
  EXPECT_EQ(page, tabs_->GetTabState(index)->url);

  // Another tab shows its page; back on the ended one, the notice again.
  tabs_->ActivateTab(0);
  EXPECT_FALSE(Notice()->IsShown());
  EXPECT_TRUE(tabs_->GetActiveBrowserView()->IsVisible());
  tabs_->ActivateTab(index);
  EXPECT_TRUE(RunUntil([&] { return NoticeShown(); }));

  // The Reload button, clicked in the window: the page, in a new renderer.
  CefRefPtr<CefWindow> window = window_->window();
  ASSERT_TRUE(RunUntil([&] { return window->IsVisible(); }));
  CefRefPtr<CefView> reload = window->GetViewForID(EndedTabNotice::kReloadId);
  ASSERT_TRUE(reload);
  const CefRect button = reload->GetBoundsInScreen();
  const CefRect frame = window->GetBoundsInScreen();
  const std::string at = std::to_string(button.x - frame.x + button.width / 2) +
                         " " +
                         std::to_string(button.y - frame.y + button.height / 2);
  const std::string title = "Teapots";
  ASSERT_TRUE(RunUntil([&] {
    return XdoTool("search --onlyvisible --name '^" + title + "$'");
  }));
  ASSERT_TRUE(XdoTool("search --onlyvisible --name '^" + title +
                      "$' mousemove --window %1 " + at + " click 1"));
  EXPECT_TRUE(RunUntil([&] {
    return ActiveTabShows(page) && !Notice()->IsShown() &&
           tabs_->GetActiveBrowserView()->IsVisible() &&
           ActiveTabsRenderer() > 0 && ActiveTabsRenderer() != ended;
  })) << "the page did not come back";
}

// A tab opened on one page (as Ctrl+T opens one on the start page) and gone
// on to another says so too: it is never swapped for the page it was opened
// with without a word. Its reload brings back the page that ended.
TEST_F(EndedTabTest, ATabEndedOnAnotherPageSaysSoToo) {
  const std::string first = PageUrl("Kettles");
  const std::string later = PageUrl("Cups");
  const int index = tabs_->CreateTab(first, -1);
  ASSERT_GE(index, 0);
  tabs_->ActivateTab(index);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(first); }));
  tabs_->NavigateActiveTab(later);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(later); }));

  const qint64 ended = KillActiveTabsRenderer();
  ASSERT_GT(ended, 0);
  ASSERT_TRUE(RunUntil([&] { return NoticeShown(); }))
      << "the tab went on without a word: " << ActiveTabUrl();
  EXPECT_NE(std::string::npos,
            Notice()->GetText().find("This tab's page has stopped"));
  EXPECT_EQ(later, ActiveTabUrl());
  EXPECT_EQ(later, tabs_->GetTabState(index)->url);
  EXPECT_FALSE(tabs_->GetActiveBrowserView()->IsVisible());

  tabs_->ReloadTab(index);
  EXPECT_TRUE(RunUntil([&] {
    return ActiveTabShows(later) && !Notice()->IsShown() &&
           ActiveTabsRenderer() > 0 && ActiveTabsRenderer() != ended;
  })) << ActiveTabUrl();
  EXPECT_TRUE(tabs_->GetActiveBrowserView()->IsVisible());
}

}  // namespace
}  // namespace client::window_test
