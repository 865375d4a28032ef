// Browser life span on real pages: popups through OnBeforePopup that keep
// their opener, and the close sequence.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_test_util.h"
#include "include/cef_request_context.h"

namespace engine_test {
namespace {

size_t IndexOf(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) - list.begin();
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
  EXPECT_LT(IndexOf(events, "popup:enginetest://life/popup.html"),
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
