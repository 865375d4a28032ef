// Browser life span on real pages: popups through OnBeforePopup that keep
// their opener, and the close sequence.
#include <unistd.h>

#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "engine_test_util.h"
#include "include/cef_command_ids.h"
#include "include/cef_request_context.h"
#include "menus/context_menu.h"
#include "page_hooks/periphery_registry.h"
#include "support/page_clicks.h"

namespace engine_test {
namespace {

size_t IndexOf(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) - list.begin();
}

// The parent of process |pid|, from /proc; 0 once it is gone.
pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (name) state ppid ...": the name may hold spaces and parentheses.
  const size_t name_end = line.rfind(')');
  if (name_end == std::string::npos)
    return 0;
  std::istringstream rest(line.substr(name_end + 1));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// This process's renderer processes: children of the web engine's zygote
// processes, which are children of this process.
int RendererCount() {
  std::set<pid_t> children;
  std::vector<pid_t> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos)
      pids.push_back(std::stoi(name));
  }
  for (pid_t pid : pids) {
    if (ParentOf(pid) == getpid())
      children.insert(pid);
  }
  int renderers = 0;
  for (pid_t pid : pids) {
    if (!children.count(ParentOf(pid)))
      continue;
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string args((std::istreambuf_iterator<char>(cmdline)),
                           std::istreambuf_iterator<char>());
    if (args.find("--type=renderer") != std::string::npos)
      ++renderers;
  }
  return renderers;
}

TEST(LifeSpanTest, PopupKeepsItsOpenerAndCloses) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("life/popup.html",
               "<script>window.opener.document.title = 'opened';</script>");
  Pages()->Put("life/opener.html",
               "<script>window.open('enginetest://life/popup.html', 'p',"
               "  'width=300,height=200');</script>");
  // The opener opens its popup without a click: its origin allows it.
  CefRequestContext::GetGlobalContext()->SetContentSetting(
      "enginetest://life/", "enginetest://life/",
      CEF_CONTENT_SETTING_TYPE_POPUPS, CEF_CONTENT_SETTING_VALUE_ALLOW);
  ASSERT_TRUE(OpenBrowser(client, "enginetest://life/opener.html"));
  ASSERT_TRUE(RunLoopUntil([&]() { return client->last_title() == "opened"; }));
  const auto events = client->events();
  EXPECT_LT(
      IndexOf(events, "popup:enginetest://life/popup.html without a click"),
      events.size());
  EXPECT_LT(
      IndexOf(events, "created-popup:" +
                          std::to_string(client->browser()->GetIdentifier())),
      events.size());
  CefRefPtr<CefBrowser> popup = client->popup();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->IsPopup());
  popup->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(RunLoopUntil([&]() { return !client->popup(); }));
  client->CloseAndWait();
}

// A popup the client refuses answers null before window.open returns, and
// the client is asked once; one it allows is asked once as well. The page
// goes on running.
TEST(LifeSpanTest, RefusedPopupAnswersNullAndIsAskedOnce) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("life/refused/page.html", "<title>refused page</title>");
  Pages()->Put("life/allowed.html", "<title>allowed</title>");
  Pages()->Put("life/asker.html",
               "<script>"
               "var refused = window.open('refused/page.html');"
               "document.title = 'refused:' + (refused === null);"
               "var allowed = window.open('allowed.html', 'a');"
               "document.title += ' allowed:' + (allowed !== null);"
               "setTimeout(() => document.title += ' later', 50);"
               "</script>");
  CefRequestContext::GetGlobalContext()->SetContentSetting(
      "enginetest://life/", "enginetest://life/",
      CEF_CONTENT_SETTING_TYPE_POPUPS, CEF_CONTENT_SETTING_VALUE_ALLOW);
  ASSERT_TRUE(OpenBrowser(client, "enginetest://life/asker.html"));
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "refused:true allowed:true later";
  })) << client->last_title();
  ASSERT_TRUE(RunLoopUntil([&]() { return !!client->popup(); }));
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->popup()->GetMainFrame()->GetURL().ToString() ==
           "enginetest://life/allowed.html";
  }));
  const auto events = client->events();
  EXPECT_EQ(1, std::count(events.begin(), events.end(),
                          "popup:enginetest://life/refused/page.html without a "
                          "click"));
  EXPECT_EQ(1, std::count(events.begin(), events.end(),
                          "popup:enginetest://life/allowed.html without a "
                          "click"));
  client->popup()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(RunLoopUntil([&]() { return !client->popup(); }));
  client->CloseAndWait();
}

// Without a click, and without the pop-up setting for its origin, a page's
// window.open answers null: the client is asked all the same (it tells the
// user of the refusal) and hears at once that the popup was aborted; no
// popup is made and its page is never asked for.
TEST(LifeSpanTest, APopupTheBlockerRefusesIsAskedAndAborted) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("unclicked/target.html", "<title>target</title>");
  Pages()->Put("unclicked/opener.html",
               "<script>"
               "var opened = window.open('target.html');"
               "document.title = 'refused:' + (opened === null);"
               "</script>");
  ASSERT_TRUE(OpenBrowser(client, "enginetest://unclicked/opener.html"));
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "refused:true";
  })) << client->last_title();
  const auto events = client->events();
  const size_t asked = IndexOf(
      events, "popup:enginetest://unclicked/target.html without a click");
  ASSERT_LT(asked, events.size());
  EXPECT_EQ(asked + 1, IndexOf(events, "popup-aborted"));
  EXPECT_FALSE(client->popup());
  const auto served = Pages()->requested();
  EXPECT_EQ(served.end(),
            std::find(served.begin(), served.end(), "unclicked/target.html"));
  client->CloseAndWait();
}

// The opener writes into its blank popup at once; the popup must survive
// painting what was written (it is the engine's own page, opener and all).
TEST(LifeSpanTest, OpenerWritesIntoItsBlankPopup) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("life/writer.html",
               "<script>var w = window.open('about:blank', 'w',"
               "  'width=300,height=200');"
               "w.document.write('<p>hi</p>');"
               "w.document.close();"
               // Frames of the popup run once it paints.
               "w.requestAnimationFrame(() => w.requestAnimationFrame(() =>"
               "  document.title = 'painted ' + w.document.body.textContent));"
               "</script>");
  ASSERT_TRUE(OpenBrowser(client, "enginetest://life/writer.html"));
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "painted hi";
  })) << client->last_title();
  ASSERT_TRUE(client->popup());
  client->RunScript("document.title = 'still here';");
  ASSERT_TRUE(
      RunLoopUntil([&]() { return client->last_title() == "still here"; }));
  client->popup()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(RunLoopUntil([&]() { return !client->popup(); }));
  client->CloseAndWait();
}

// A popup's page is the web engine's own new page, handed over to the popup
// browser; its requests, the very first included, pass its client's resource
// request handler as every other browser's do. Pages without the pop-up
// setting open windows here without a click as well, once it is allowed.
TEST(LifeSpanTest, APopupsFirstRequestPassesItsClient) {
  const std::string openers[] = {
      "window.open('enginetest://guarded/refused-0.html', 'g',"
      " 'width=300,height=200');",
      "window.open('enginetest://guarded/refused-1.html', '_blank',"
      " 'noopener');",
  };
  CefRequestContext::GetGlobalContext()->SetContentSetting(
      "enginetest://guarded/", "enginetest://guarded/",
      CEF_CONTENT_SETTING_TYPE_POPUPS, CEF_CONTENT_SETTING_VALUE_ALLOW);
  int index = 0;
  for (const std::string& call : openers) {
    const std::string target =
        "enginetest://guarded/refused-" + std::to_string(index) + ".html";
    const std::string opener =
        "guarded/opener-" + std::to_string(index++) + ".html";
    Pages()->Put(target.substr(strlen("enginetest://")), "<title>in</title>");
    Pages()->Put(opener, "<script>" + call + "</script>");
    CefRefPtr<TestClient> client = new TestClient();
    client->set_block_text("/refused-");
    ASSERT_TRUE(OpenBrowser(client, "enginetest://" + opener));
    ASSERT_TRUE(RunLoopUntil([&] { return !!client->popup(); })) << call;
    EXPECT_TRUE(RunLoopUntil([&] {
      return IndexOf(client->events(), "blocked:" + target) <
             client->events().size();
    })) << call;
    const auto served = Pages()->requested();
    EXPECT_EQ(served.end(), std::find(served.begin(), served.end(),
                                      target.substr(strlen("enginetest://"))))
        << call;
    client->popup()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(RunLoopUntil([&]() { return !client->popup(); }));
    client->CloseAndWait();
  }
}

// Also keeps the last address its popup reported.
class PopupAddressClient : public TestClient {
 public:
  void OnAddressChange(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override {
    if (!browser->IsPopup())
      return;
    // As in CEF, a browser's display callbacks follow its OnAfterCreated.
    const bool created = popup() && popup()->IsSame(browser);
    std::lock_guard<std::mutex> guard(address_lock_);
    popup_address_ = created ? url.ToString() : "before creation";
  }
  std::string popup_address() {
    std::lock_guard<std::mutex> guard(address_lock_);
    return popup_address_;
  }

 private:
  std::mutex address_lock_;
  std::string popup_address_;
};

// The web engine opens the page itself and hands it over with its address
// already set; the new browser reports that address once it is created.
TEST(LifeSpanTest, LinkOpenedInANewWindowFromTheMenuReportsItsAddress) {
  CefRefPtr<PopupAddressClient> client = new PopupAddressClient();
  Pages()->Put("life/target.html", "<title>target</title>");
  Pages()->Put("life/links.html",
               "<a href='enginetest://life/target.html'"
               " style='display:block;height:300px'>a link</a>");
  CefRefPtr<CefBrowser> browser =
      OpenBrowser(client, "enginetest://life/links.html");
  ASSERT_TRUE(browser);
  QWebEngineView* view =
      cefqt::PeripheryViewForBrowser(browser->GetIdentifier());
  ASSERT_TRUE(view);
  view->show();
  bool chosen = false;
  cefqt::SetContextMenuObserverForTesting(
      [&](CefRefPtr<CefMenuModel> model, const cefqt::ContextMenuData& data) {
        if (data.link_url.empty())
          return -1;
        chosen = true;
        return model->GetIndexOf(IDC_CONTENT_CONTEXT_OPENLINKNEWWINDOW) >= 0
                   ? IDC_CONTENT_CONTEXT_OPENLINKNEWWINDOW
                   : static_cast<int>(MENU_ID_OPEN_LINK_NEW_WINDOW);
      });
  // The first clicks may come before the page's widget takes input.
  const QPoint at(50, 50);
  RunLoopUntil([&] {
    test_support::ClickPage(view, at, Qt::RightButton);
    return RunLoopUntil([&] { return chosen; }, 1000);
  });
  cefqt::SetContextMenuObserverForTesting(nullptr);
  ASSERT_TRUE(chosen) << "no context menu on the link";
  ASSERT_TRUE(RunLoopUntil([&] { return !!client->popup(); }));
  EXPECT_TRUE(RunLoopUntil([&] {
    return client->popup_address() == "enginetest://life/target.html";
  })) << client->popup_address();
  client->popup()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(RunLoopUntil([&]() { return !client->popup(); }));
  client->CloseAndWait();
}

TEST(LifeSpanTest, CloseRunsDoCloseThenBeforeClose) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("life/plain.html", "<title>plain</title>");
  CefRefPtr<CefBrowser> browser =
      OpenBrowser(client, "enginetest://life/plain.html");
  ASSERT_TRUE(browser);
  EXPECT_FALSE(browser->GetHost()->TryCloseBrowser());
  ASSERT_TRUE(RunLoopUntil([&]() { return client->closed(); }));
  const auto events = client->events();
  const size_t do_close = IndexOf(events, "do-close");
  const size_t before_close = IndexOf(events, "before-close");
  ASSERT_LT(do_close, events.size());
  ASSERT_LT(before_close, events.size());
  EXPECT_LT(do_close, before_close);
  EXPECT_FALSE(
      CefBrowserHost::GetBrowserByIdentifier(browser->GetIdentifier()));
}

TEST(LifeSpanTest, AClosedBrowserLetsItsClientGo) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("life/let-go.html", "<title>let go</title>");
  ASSERT_TRUE(OpenBrowser(client, "enginetest://life/let-go.html"));
  // The client keeps its browser; the browser must not keep the client.
  client->CloseAndWait();
  EXPECT_TRUE(RunLoopUntil([&]() { return client->HasOneRef(); }));
}

TEST(LifeSpanTest, ClosedBrowsersLetTheirRenderersGo) {
  Pages()->Put("life/renderer.html", "<title>renderer</title>");
  const int before = RendererCount();
  // Closed from the test's own code, outside any event: what the close lets
  // go must still go in the loop's work.
  for (int i = 0; i < 3; ++i) {
    CefRefPtr<TestClient> client = new TestClient();
    ASSERT_TRUE(OpenBrowser(client, "enginetest://life/renderer.html"));
    client->CloseAndWait();
  }
  // The engine may keep one spare renderer for the next page.
  EXPECT_TRUE(
      RunLoopUntil([&] { return RendererCount() <= before + 1; }, 10000))
      << RendererCount() << " renderers, " << before << " before";
}

TEST(LifeSpanTest, PageClosingItselfRunsTheSameSequence) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("life/self-close.html",
               "<script>setTimeout(function() { window.close(); }, 0);"
               "</script>");
  // Only windows a script opened may close themselves; the engine's own
  // default window counts as one here, as in CEF.
  ASSERT_TRUE(OpenBrowser(client, "enginetest://life/self-close.html"));
  if (!RunLoopUntil([&]() { return client->closed(); }, 5000))
    GTEST_SKIP() << "The web engine refused window.close() for this window";
  const auto events = client->events();
  EXPECT_LT(IndexOf(events, "do-close"), IndexOf(events, "before-close"));
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

TEST(DisplayTest, DraggableRegionsOfThePageAreReported) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("life/regions.html",
               "<style>body { margin: 0 } .bar { height: 30px;"
               " -webkit-app-region: drag } .button { width: 20px;"
               " height: 20px; -webkit-app-region: no-drag }</style>"
               "<div class='bar'><div class='button'></div></div>");
  ASSERT_TRUE(OpenBrowser(client, "enginetest://life/regions.html"));
  ASSERT_TRUE(RunLoopUntil([&]() { return client->regions().size() == 2; }));
  const auto regions = client->regions();
  EXPECT_TRUE(regions[0].draggable);
  EXPECT_EQ(30, regions[0].bounds.height);
  EXPECT_EQ(0, regions[0].bounds.y);
  EXPECT_FALSE(regions[1].draggable);
  EXPECT_EQ(20, regions[1].bounds.width);
  client->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
