// A tab opened, loaded and closed leaves nothing behind: not in the window's
// pages (the tab strip keeps one element per open tab, and the chrome pages
// get a state only when it changed) and not in the browser process (the
// closed tab's browser and its sidebar's are let go by everything that held
// them).

#include <chrono>
#include <string>

#include "gtest/gtest.h"
#include "include/cef_browser.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kWebPage[] = "https://tests/other_tests";

// Lets the engine run a while longer, for messages that must not come.
void Settle() {
  RunUntil([] { return false; }, std::chrono::milliseconds(700));
}

class TabCycleTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(nullptr, [this] {
      return Ready(TabStripFrame()) && Ready(OmnibarFrame());
    }));
  }

  bool Ready(CefRefPtr<CefFrame> frame) {
    return frame && !frame->GetBrowser()->IsLoading() &&
           frame->GetURL().ToString().starts_with("pennyloom://");
  }

  CefRefPtr<CefFrame> OmnibarFrame() {
    CefRefPtr<PennyloomOmnibarHtml> omnibar = views_->GetOmnibarHtml();
    CefRefPtr<CefBrowser> browser = omnibar ? omnibar->GetBrowser() : nullptr;
    return browser ? browser->GetMainFrame() : nullptr;
  }

  // Records, in |frame|'s page, the states of the messages of |type| it
  // receives from now on, after |shown| (a script giving the state the page
  // has): window.__states, the page's state first.
  void RecordStates(CefRefPtr<CefFrame> frame,
                    const std::string& type,
                    const std::string& shown) {
    ASSERT_EQ(
        "recording",
        Evaluate(frame, "(function(){window.__states=[JSON.stringify(" + shown +
                            ")];addEventListener('message',function(e){"
                            "if(e.data&&e.data.type==='" +
                            type +
                            "')window.__states.push(JSON.stringify(e."
                            "data.data));});return 'recording';})()"));
  }
  // The strip's frame, recording its states from the moment the active tab
  // has loaded and the pushes the strip asked for as it loaded (the state
  // it takes whole, again) have come.
  CefRefPtr<CefFrame> RecordStripStatesOnceSettled() {
    EXPECT_TRUE(RunUntil([this] {
      CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
      return tab && !tab->IsLoading();
    }));
    Settle();
    CefRefPtr<CefFrame> strip = TabStripFrame();
    RecordStates(strip, "tabStateUpdate", "window.__tabState");
    return strip;
  }
  // The states received since RecordStates.
  int Received(CefRefPtr<CefFrame> frame) {
    return std::stoi(Evaluate(frame, "window.__states.length")) - 1;
  }
  // How many of them equal the state before them: states sent again.
  std::string Repeated(CefRefPtr<CefFrame> frame) {
    return Evaluate(frame,
                    "window.__states.filter(function(s,i,a){"
                    "return i>0&&s===a[i-1];}).length");
  }

  // The tab strip's tab titles, joined by "|".
  std::string StripTitles() {
    return Evaluate(TabStripFrame(),
                    "Array.from(document.querySelectorAll('.tab .title'))."
                    "map(function(t){return t.textContent;}).join('|')");
  }

  // Opens a tab on |url|, makes it active and waits for its load.
  int OpenTab(const std::string& url) {
    const int index = tabs_->CreateTab(url, -1);
    tabs_->ActivateTab(index);
    return RunUntil([&] { return ActiveTabShows(url); }) ? index : -1;
  }
};

// The strip fills the element it has for a tab with each of that tab's
// states: a title, a load's steps make no new element, text or listener
// (made anew for each state, they waited for a late garbage collection).
TEST_F(TabCycleTest, TheTabStripFillsTheElementsItHas) {
  CefRefPtr<CefFrame> strip = TabStripFrame();
  const int tab = OpenTab(PageUrl("Cycling"));
  ASSERT_GE(tab, 0);
  ASSERT_TRUE(RunUntil([&] { return StripTitles().ends_with("|Cycling"); }))
      << StripTitles();
  ASSERT_EQ("ready",
            Evaluate(strip,
                     "(function(){window.__made=0;window.__element="
                     "document.querySelectorAll('.tab')[1];"
                     "['createElement','createElementNS','createTextNode',"
                     "'cloneNode'].forEach(function(n){var f=document[n];"
                     "document[n]=function(){++window.__made;"
                     "return f.apply(document,arguments);};});"
                     "return 'ready';})()"));
  CefRefPtr<CefBrowser> browser = tabs_->GetActiveBrowser();
  for (int i = 0; i < 4; ++i) {
    const std::string title = "Step" + std::to_string(i);
    browser->GetMainFrame()->ExecuteJavaScript(
        "document.title='" + title + "';", "", 0);
    EXPECT_TRUE(RunUntil([&] { return StripTitles().ends_with("|" + title); }))
        << StripTitles();
  }
  browser->Reload();
  EXPECT_TRUE(RunUntil([&] { return StripTitles().ends_with("|Cycling"); }))
      << StripTitles();
  EXPECT_EQ("0", Evaluate(strip, "window.__made"));
  EXPECT_EQ("true", Evaluate(strip,
                             "document.querySelectorAll('.tab')[1]==="
                             "window.__element"));

  // A closed tab's element goes with it.
  tabs_->CloseTab(tab);
  EXPECT_TRUE(RunUntil([&] {
    return Evaluate(strip, "document.querySelectorAll('.tab').length") == "1";
  }));
  EXPECT_EQ("false", Evaluate(strip, "document.contains(window.__element)"));
}

// A state the page has already is not pushed again; a page that has just
// loaded gets it all the same.
TEST_F(TabCycleTest, AChromePageGetsAStateOnlyWhenItChanged) {
  CefRefPtr<CefFrame> strip;
  ASSERT_NO_FATAL_FAILURE(strip = RecordStripStatesOnceSettled());
  for (int i = 0; i < 3; ++i) {
    views_->SyncTabStripState();
  }
  Settle();
  EXPECT_EQ("0", Repeated(strip));
  // Asked for by the page (a move onto itself), it comes even so.
  const int before = Received(strip);
  EXPECT_EQ(R"({"success":true})",
            AskAs(strip, R"({"action":"tabMove","fromIndex":0,"toIndex":0})"));
  EXPECT_TRUE(RunUntil([&] { return Received(strip) > before; }));

  CefRefPtr<PennyloomOmnibarHtml> omnibar = views_->GetOmnibarHtml();
  CefRefPtr<CefFrame> omnibar_frame = OmnibarFrame();
  omnibar->SetLoading(false);
  omnibar->SetNavigationState(false, false);
  ASSERT_NO_FATAL_FAILURE(RecordStates(omnibar_frame, "omnibarStateUpdate",
                                       omnibar->BuildStateJSON()));
  for (int i = 0; i < 3; ++i) {
    omnibar->SetLoading(false);
    omnibar->SetNavigationState(false, false);
  }
  Settle();
  EXPECT_EQ("0", Repeated(omnibar_frame));
  omnibar->SetAddress("https://example.com/kettle");
  EXPECT_TRUE(RunUntil([&] {
    return Evaluate(omnibar_frame, "window.__states[window.__states.length-1]")
               .find("example.com/kettle") != std::string::npos;
  }));
  EXPECT_EQ("0", Repeated(omnibar_frame));

  // The omnibar's page loaded again shows the address it was given before.
  const std::string kField = "document.getElementById('input').value";
  EXPECT_TRUE(RunUntil([&] {
    return Evaluate(omnibar_frame, kField) == "https://example.com/kettle";
  }));
  omnibar_frame->GetBrowser()->Reload();
  EXPECT_TRUE(RunUntil([&] {
    CefRefPtr<CefFrame> frame = OmnibarFrame();
    return Ready(frame) &&
           Evaluate(frame, kField) == "https://example.com/kettle";
  })) << Evaluate(OmnibarFrame(), kField);
}

// Changes that come one after another, as a load's steps do, reach the
// strip and the omnibar as one state, the last one: each state costs the
// page a script and a message that stay until its garbage is collected.
TEST_F(TabCycleTest, ChangesInARowReachAChromePageAsOneState) {
  CefRefPtr<CefFrame> strip;
  ASSERT_NO_FATAL_FAILURE(strip = RecordStripStatesOnceSettled());
  for (bool muted : {true, false, true, false, true}) {
    tabs_->MuteTab(0, muted);
  }
  EXPECT_TRUE(RunUntil([&] { return Received(strip) > 0; }));
  Settle();
  EXPECT_EQ(1, Received(strip));
  EXPECT_NE(std::string::npos,
            Evaluate(strip, "window.__states[1]").find("\"isMuted\":true"));

  CefRefPtr<PennyloomOmnibarHtml> omnibar = views_->GetOmnibarHtml();
  CefRefPtr<CefFrame> omnibar_frame = OmnibarFrame();
  ASSERT_NO_FATAL_FAILURE(RecordStates(omnibar_frame, "omnibarStateUpdate",
                                       omnibar->BuildStateJSON()));
  omnibar->SetLoading(true);
  omnibar->SetAddress("https://example.com/kettle");
  omnibar->SetNavigationState(true, false);
  omnibar->SetLoading(false);
  EXPECT_TRUE(RunUntil([&] { return Received(omnibar_frame) > 0; }));
  Settle();
  EXPECT_EQ(1, Received(omnibar_frame));
  EXPECT_EQ(omnibar->BuildStateJSON(),
            Evaluate(omnibar_frame, "window.__states[1]"));
}

// Closed, a tab on a web page lets go of its browser and of its sidebar's:
// once the engine has closed them nothing else holds them.
TEST_F(TabCycleTest, AClosedTabLetsGoOfItsBrowsers) {
  const int tab = OpenTab(kWebPage);
  ASSERT_GE(tab, 0);
  ASSERT_TRUE(RunUntil([&] {
    CefRefPtr<CefBrowser> sidebar = SidebarBrowser(tab);
    return sidebar && !sidebar->IsLoading() &&
           sidebar->GetMainFrame()->GetURL().ToString().starts_with(
               "pennyloom://");
  }));
  CefRefPtr<CefBrowser> browser = tabs_->GetActiveBrowser();
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(tab);
  const int browser_id = browser->GetIdentifier();
  const int sidebar_id = sidebar->GetIdentifier();

  tabs_->CloseTab(tab);
  EXPECT_TRUE(RunUntil([&] {
    return !CefBrowserHost::GetBrowserByIdentifier(browser_id) &&
           !CefBrowserHost::GetBrowserByIdentifier(sidebar_id);
  }));
  EXPECT_EQ(1, tabs_->GetTabCount());
  EXPECT_FALSE(views_->GetSidebarForTab(tab));
  EXPECT_EQ(-1, views_->FindTabIndexBySidebarBrowserId(sidebar_id));
  EXPECT_TRUE(RunUntil([&] {
    return browser->HasOneRef() && sidebar->HasOneRef();
  })) << "the closed tab's browser or its sidebar's is still held";
}

}  // namespace
}  // namespace client::window_test
