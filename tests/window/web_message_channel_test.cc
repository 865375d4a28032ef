// The web application's message channel on a real tabbed window: requests
// put to the bridge as the tabs' sidebar pages would put them, and what they
// do to the demo product page in the active tab and to the omnibar.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/web_message_channel.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kKettle[] = "https://tests/product/kettle";
constexpr char kTeapot[] = "https://tests/product/teapot";
// Not a product page: the web application in its tab's sidebar stays idle.
constexpr char kOtherPage[] = "https://tests/other_tests";
// A product page of ours that runs no web application, so that only the
// test speaks for the sidebar.
constexpr char kQuietSidebarPage[] = "pennyloom://app/startpage";

std::string Member(const std::string& json, const std::string& key) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    return "(not an object)";
  }
  CefRefPtr<CefValue> member = value->GetDictionary()->GetValue(key);
  return member ? CefWriteJSON(member, JSON_WRITER_DEFAULT).ToString()
                : "(absent)";
}

class WebMessageChannelTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(
        nullptr, [this] { return views_->GetOmnibarHtml() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(QuietSidebar(0));
    ASSERT_NO_FATAL_FAILURE(LoadInTab(0, kKettle));
  }

  // The active tab |tab|'s sidebar, opened once, shows a page that does not
  // answer the window's messages.
  void QuietSidebar(int tab) {
    ASSERT_EQ(tab, tabs_->GetActiveTabIndex());
    ASSERT_TRUE(OpenSidebarPageOnce());
    ASSERT_TRUE(RunUntil([&] { return SidebarBrowser(tab) != nullptr; }));
    SidebarBrowser(tab)->GetMainFrame()->LoadURL(kQuietSidebarPage);
    ASSERT_TRUE(RunUntil(
        [&] { return ShowsLoaded(SidebarBrowser(tab), kQuietSidebarPage); }));
  }

  CefRefPtr<CefBrowser> TabBrowser(int tab) {
    CefRefPtr<CefBrowserView> view = tabs_->GetTabState(tab)
                                         ? tabs_->GetTabState(tab)->browser_view
                                         : nullptr;
    return view ? view->GetBrowser() : nullptr;
  }

  void LoadInTab(int tab, const std::string& url) {
    ASSERT_TRUE(RunUntil([&] { return TabBrowser(tab) != nullptr; }));
    TabBrowser(tab)->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(TabBrowser(tab), url); }));
  }

  CefRefPtr<CefFrame> Page(int tab) { return TabBrowser(tab)->GetMainFrame(); }

  // Sends {"action":"messageFromWeb","message":|message|} from the sidebar
  // of |tab|.
  std::string Send(int tab, const std::string& message) {
    return Ask(tab, R"({"action":"messageFromWeb","message":)" + message + "}");
  }

  std::string Ask(int tab, const std::string& request) {
    return AskAs(SidebarBrowser(tab)->GetMainFrame(), request);
  }

  std::string Omnibar(const std::string& key) {
    return Member(views_->GetOmnibarHtml()->BuildStateJSON(), key);
  }
};

TEST_F(WebMessageChannelTest, EveryMessageIsAnsweredWithAnEmptyObject) {
  struct Case {
    const char* request;
    const char* answer;
  } cases[] = {
      {R"({"action":"messageFromWeb"})", "{}"},
      {R"({"action":"messageFromWeb","message":"setup-request"})", "{}"},
      {R"({"action":"messageFromWeb","message":{}})", "{}"},
      {R"({"action":"messageFromWeb","message":{"id":7}})", "{}"},
      {R"({"action":"messageFromWeb","message":{"id":"no-such-id"}})", "{}"},
      {R"({"action":"messageFromWeb","message":{"id":"sidebar-state"}})", "{}"},
      {R"({"action":"messageFromWeb","message":)"
       R"({"id":"request-notification-permission"}})",
       "{}"},
      {R"({"action":"messageFromWeb","message":)"
       R"({"id":"show-local-notification"}})",
       "{}"},
      {R"({"action":"messageFromWeb","message":{"id":"inject-watch-button"}})",
       "{}"},
      {R"({"action":"messageFromWeb","message":{"id":"navigate"}})", "{}"},
      {R"({"action":"messageFromWeb","message":)"
       R"({"id":"expedition-state","progressPercentage":"x"}})",
       "{}"},
      {R"({"action":"echo","value":7})", R"({"value":7})"},
      {R"({"action":"echo","value":3.5})", R"({"value":0})"},
      {R"({"action":"echo"})", "{}"},
      {R"({"action":"setProductPage"})",
       R"({"isProductPage":false,"success":true})"},
      // Its test-action twin needs "enable-test-actions".
      {R"({"action":"testSetProductPage","isProductPage":true})",
       "failure:-1:Test actions are not enabled"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, Ask(0, c.request)) << c.request;
  }
  // None of them put anything into the page.
  EXPECT_EQ("0", Evaluate(Page(0),
                          "document.querySelectorAll('[id^="
                          "\"pennyloom-\"]').length"));
}

TEST_F(WebMessageChannelTest, SetupIsPostedIntoTheAskingSidebarOnly) {
  // Tab 1 is made and left, so tab 0's sidebar asks as a background tab's.
  ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
  tabs_->ActivateTab(1);
  QuietSidebar(1);
  tabs_->ActivateTab(0);
  tabs_->ActivateTab(1);
  const char kListen[] =
      "window.__setup='none';window.addEventListener('message',"
      "function(e){if(e.data&&e.data.id==='setup'){"
      "window.__setup=JSON.stringify(e.data);}});";
  for (int tab : {0, 1}) {
    SidebarBrowser(tab)->GetMainFrame()->ExecuteJavaScript(
        kListen, kQuietSidebarPage, 0);
  }
  EXPECT_EQ("{}", Send(0, R"({"id":"setup-request"})"));
  std::string setup;
  ASSERT_TRUE(RunUntil([&] {
    setup = Evaluate(SidebarBrowser(0)->GetMainFrame(), "window.__setup");
    return setup != "none";
  }));
  EXPECT_EQ(
      R"({"id":"setup","versionApp":"1.0.0","versionBuild":"1",)"
      R"("versionPlatform":"macOS CEF",)"
      R"("versionDevice":"Pennyloom Desktop Browser","locale":"en-us",)"
      R"("supports":{"browser-in-app":true,"share":false,"haptics":false,)"
      R"("notifications":true}})",
      setup);
  EXPECT_EQ("none",
            Evaluate(SidebarBrowser(1)->GetMainFrame(), "window.__setup"));
}

TEST_F(WebMessageChannelTest, NavigateLoadsAllowedAddressesInTheActiveTab) {
  EXPECT_EQ("{}", Send(0, R"({"id":"navigate","destination":"javascript:1"})"));
  EXPECT_EQ("{}", Send(0, R"({"id":"navigate","destination":")" +
                              std::string(kTeapot) + "\"}"));
  EXPECT_TRUE(RunUntil([&] { return ShowsLoaded(TabBrowser(0), kTeapot); }));
}

TEST_F(WebMessageChannelTest, WatchButtonSendsThePageAddressUnchanged) {
  const std::string url = R"(https://tests/product/kettle?q=it's\here)";
  EXPECT_EQ("{}",
            Send(0, R"({"id":"inject-watch-button",)"
                    R"("url":"https://tests/product/kettle?q=it's\\here"})"));
  EXPECT_EQ("true", Omnibar("isProductPage"));
  ASSERT_EQ("\xF0\x9F\x91\x81 Watch Price",
            Evaluate(Page(0),
                     "document.getElementById("
                     "'pennyloom-watch-button').textContent"));
  // The click's request, caught in the page as it is written.
  Evaluate(Page(0),
           "(function(){var write=JSON.stringify;JSON.stringify=function(v){"
           "var text=write.apply(JSON,arguments);if(v&&v.action)"
           "window.__asked=text;return text;};document.getElementById("
           "'pennyloom-watch-button').click();return 1;})()");
  const std::string asked = Evaluate(Page(0), "window.__asked");
  EXPECT_EQ("\"watchButtonClicked\"", Member(asked, "action"));
  CefRefPtr<CefValue> expected = CefValue::Create();
  expected->SetString(url);
  EXPECT_EQ(CefWriteJSON(expected, JSON_WRITER_DEFAULT).ToString(),
            Member(asked, "url"));
}

TEST_F(WebMessageChannelTest, WatchButtonOnlyForTheActiveTabsSidebar) {
  ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
  tabs_->ActivateTab(1);
  QuietSidebar(1);
  tabs_->ActivateTab(0);
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(TabBrowser(1), kOtherPage); }));
  // Tab 1's sidebar speaks for a tab in the background.
  EXPECT_EQ("{}", Send(1, R"({"id":"inject-watch-button","url":"x"})"));
  EXPECT_EQ("false", Omnibar("isProductPage"));
  EXPECT_EQ("0", Evaluate(Page(0),
                          "document.querySelectorAll("
                          "'#pennyloom-watch-button').length"));
  EXPECT_EQ("0", Evaluate(Page(1),
                          "document.querySelectorAll("
                          "'#pennyloom-watch-button').length"));
  EXPECT_EQ("{}", Send(0, R"({"id":"inject-watch-button","url":"x"})"));
  EXPECT_EQ("1", Evaluate(Page(0),
                          "document.querySelectorAll("
                          "'#pennyloom-watch-button').length"));
}

// Tabs on one address each have their own visit: what a tab's web
// application reports about its page (a product page, the product it names)
// marks that tab's visit, not the newest one of the address, also while
// another tab is active.
TEST_F(WebMessageChannelTest, ProductReportsMarkTheirOwnTabsVisit) {
  ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
  tabs_->ActivateTab(1);
  QuietSidebar(1);
  ASSERT_NO_FATAL_FAILURE(LoadInTab(1, kKettle));
  const std::optional<int64_t> first = tabs_->GetTabVisitId(0);
  const std::optional<int64_t> second = tabs_->GetTabVisitId(1);
  ASSERT_TRUE(first && second);
  ASSERT_NE(*first, *second);
  // "is_product_page miner_id identifier_product" of the visit of |id|.
  auto marks = [](int64_t id) {
    for (const HistoryVisit& visit :
         PennyloomHistoryManager::GetInstance()->GetRecentVisits(50)) {
      if (visit.id == id) {
        return std::to_string(visit.is_product_page) + " " + visit.miner_id +
               " " + visit.identifier_product;
      }
    }
    return std::string("(no visit)");
  };
  ASSERT_EQ("0  ", marks(*first));
  ASSERT_EQ("0  ", marks(*second));

  // The older visit's tab reports while it is active, the newer one's from
  // the background.
  tabs_->ActivateTab(0);
  EXPECT_EQ(R"({"isProductPage":true,"success":true})",
            Ask(0, R"({"action":"setProductPage","isProductPage":true,)"
                   R"("minerId":"m-first"})"));
  EXPECT_EQ("{}", Send(0, R"({"id":"expedition-state","progressPercentage":)"
                          R"(10,"identifierProduct":"kettle-first"})"));
  EXPECT_EQ("1 m-first kettle-first", marks(*first));
  EXPECT_EQ("0  ", marks(*second));

  Ask(1, R"({"action":"setProductPage","isProductPage":true,)"
         R"("minerId":"m-second"})");
  EXPECT_EQ("{}", Send(1, R"({"id":"expedition-state","progressPercentage":)"
                          R"(10,"identifierProduct":"kettle-second"})"));
  EXPECT_EQ("1 m-first kettle-first", marks(*first));
  EXPECT_EQ("1 m-second kettle-second", marks(*second));
}

TEST(ExpeditionThrottleTest, ProgressIsShownAtMostTwiceASecond) {
  pennyloom_http::Handler::ExpeditionThrottle throttle;
  struct Report {
    int progress;
    bool complete;
    bool error;
    int64_t now_ms;
    bool shown;
  } reports[] = {
      {10, false, false, 1000, true},   // the first
      {20, false, false, 1050, false},  // too soon
      {30, false, false, 1100, false},  // too soon
      {30, false, false, 1600, true},   // 500 ms after the last shown
      {30, false, false, 2500, false},  // the same progress again
      {30, true, false, 2510, true},    // complete: always
      {30, true, false, 2520, true},    // even repeated
      {40, false, true, 2530, true},    // failed: always
      {50, false, false, 2540, true},   // forced ones did not store a time
      {60, false, false, 2600, false},
  };
  for (const Report& r : reports) {
    EXPECT_EQ(r.shown, pennyloom_http::ForwardExpeditionReport(
                           throttle, r.progress, r.complete, r.error, r.now_ms))
        << r.progress << " at " << r.now_ms;
  }
  EXPECT_EQ(50, throttle.last_progress);
}

TEST_F(WebMessageChannelTest, ProgressIsCachedAlwaysAndShownThrottled) {
  for (int progress : {10, 20, 30}) {
    EXPECT_EQ("{}", Send(0, R"({"id":"expedition-state",)"
                            R"("progressPercentage":)" +
                                std::to_string(progress) + "}"));
  }
  EXPECT_EQ("10", Omnibar("expeditionProgress"));
  EXPECT_EQ("1", Omnibar("expeditionState"));
  // The overlay needs an expedition id.
  EXPECT_FALSE(views_->IsExpeditionOverlayInjected());

  EXPECT_EQ("{}", Send(0, R"({"id":"expedition-state","progressPercentage":)"
                          R"(30,"isComplete":true,"offersFound":3,)"
                          R"("identifierProduct":"kettle-17"})"));
  EXPECT_EQ("2", Omnibar("expeditionState"));
  EXPECT_EQ("3", Omnibar("expeditionOffers"));
  EXPECT_EQ("kettle-17", views_->GetActiveTabIdentifierProduct());

  // A new tab shows nothing; back on tab 0 its search is shown again.
  ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
  tabs_->ActivateTab(1);
  EXPECT_EQ("0", Omnibar("expeditionState"));
  EXPECT_EQ("", views_->GetActiveTabIdentifierProduct());
  tabs_->ActivateTab(0);
  EXPECT_EQ("2", Omnibar("expeditionState"));
  EXPECT_EQ("3", Omnibar("expeditionOffers"));
}

TEST_F(WebMessageChannelTest, OverlayIsInjectedOnceAndUpdated) {
  const std::string points =
      R"([{"id":"other","selectors":[{"selector":"h1"}]},)"
      R"({"id":"button-watch","selectors":[{"selector":"#missing"},)"
      R"({"selector":"[itemprop=price]","at":"afterend"}]}])";
  CefRefPtr<CefValue> points_text = CefValue::Create();
  points_text->SetString(points);
  const std::string report =
      R"({"id":"expedition-state","progressPercentage":PROGRESS,)"
      R"("expeditionId":"exp 1&x=\"'","identifierProduct":"kettle-17",)"
      R"("expeditionJson":"{\"title\":\"K\\\"ettle\",\"offers\":[]}",)"
      R"("injectionPointsJson":)" +
      CefWriteJSON(points_text, JSON_WRITER_DEFAULT).ToString() + "}";
  auto report_with = [&](int progress) {
    std::string text = report;
    text.replace(text.find("PROGRESS"), 8, std::to_string(progress));
    return text;
  };
  Send(0, R"({"id":"inject-watch-button","url":"x"})");
  ASSERT_EQ("1", Evaluate(Page(0),
                          "document.querySelectorAll("
                          "'#pennyloom-watch-button').length"));

  // Progress 0 never injects.
  EXPECT_EQ("{}", Send(0, report_with(0)));
  EXPECT_FALSE(views_->IsExpeditionOverlayInjected());

  RunUntil([] { return false; }, std::chrono::milliseconds(520));
  EXPECT_EQ("{}", Send(0, report_with(40)));
  EXPECT_TRUE(views_->IsExpeditionOverlayInjected());
  const char kPlacement[] =
      "(function(){var f=document.querySelectorAll("
      "'#pennyloom-expedition-iframe');if(f.length!==1)return f.length;"
      "f[0].__mark=f[0].__mark||'first';"
      "return [f[0].previousElementSibling.getAttribute('itemprop'),"
      "f[0].getAttribute('src'),f[0].style.height,f[0].__mark,"
      "document.querySelectorAll('#pennyloom-watch-button').length]"
      ".join(' | ');})()";
  EXPECT_EQ(
      "price | pennyloom://app/?view=cef-expedition-overlay-v2&expeditionId="
      "exp%201%26x%3D%22' | 48px | first | 0",
      Evaluate(Page(0), kPlacement));

  // A later report updates the overlay in place: catch what is posted to it.
  Evaluate(Page(0),
           "(function(){var f=document.getElementById("
           "'pennyloom-expedition-iframe');Object.defineProperty(f,"
           "'contentWindow',{get:function(){return {postMessage:"
           "function(m,o){window.__posted=JSON.stringify(m)+' '+o;}};}});"
           "return 1;})()");
  RunUntil([] { return false; }, std::chrono::milliseconds(520));
  EXPECT_EQ("{}", Send(0, report_with(60)));
  EXPECT_EQ(
      R"({"kind":"EXPEDITION_STATE_UPDATE","expedition":)"
      R"({"offers":[],"title":"K\"ettle"},"identifierProduct":"kettle-17"} *)",
      Evaluate(Page(0), "window.__posted"));
  EXPECT_EQ(
      "price | pennyloom://app/?view=cef-expedition-overlay-v2&expeditionId="
      "exp%201%26x%3D%22' | 48px | first | 0",
      Evaluate(Page(0), kPlacement));

  // Only the overlay's own frame may resize it.
  Evaluate(Page(0),
           "(window.postMessage({kind:'RESIZE_IFRAME',height:96},'*'),1)");
  RunUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ("48px", Evaluate(Page(0),
                             "document.getElementById("
                             "'pennyloom-expedition-iframe').style.height"));

  // The overlay stays in the page while another tab is shown: back on its
  // tab it is the same one.
  ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
  tabs_->ActivateTab(1);
  EXPECT_FALSE(views_->IsExpeditionOverlayInjected());
  tabs_->ActivateTab(0);
  EXPECT_TRUE(views_->IsExpeditionOverlayInjected());
  EXPECT_EQ(
      "price | pennyloom://app/?view=cef-expedition-overlay-v2&expeditionId="
      "exp%201%26x%3D%22' | 48px | first | 0",
      Evaluate(Page(0), kPlacement));
}

// A complete report as the web application sends it, for |expedition|.
std::string FinishedSearch(const std::string& expedition) {
  return R"({"id":"expedition-state","progressPercentage":100,)"
         R"("isComplete":true,"offersFound":3,"expeditionId":")" +
         expedition +
         R"(","identifierProduct":"tests-kettle","expeditionJson":)"
         R"("{\"isComplete\":true,\"offers\":[{\"price\":1},)"
         R"({\"price\":2},{\"price\":3}]}","injectionPointsJson":)"
         R"("[{\"id\":\"button-watch\",\"selectors\":)"
         R"([{\"selector\":\"[itemprop=price]\"}]}]"})";
}

// The overlay in the page and the state it was last given there: the
// number of overlays, their expedition and the offers posted to them.
constexpr char kOverlayInPage[] =
    "(function(){var f=document.querySelectorAll("
    "'#pennyloom-expedition-iframe');var s=window.__pennyloomOverlayState;"
    "return f.length+' '+(f.length?f[0].getAttribute('src').split("
    "'expeditionId=')[1]:'-')+' '+(s&&s.expedition?s.expedition.offers"
    ".length:'-');})()";

// A reload makes a new document: the tab's last search comes back in a new
// overlay, without a new report, and the omnibar keeps its offers.
TEST_F(WebMessageChannelTest, AReloadedPageShowsItsSearchAgain) {
  EXPECT_EQ("{}", Send(0, FinishedSearch("e7")));
  ASSERT_TRUE(RunUntil([&] {
    return Evaluate(Page(0), kOverlayInPage) == "1 e7 3";
  })) << Evaluate(Page(0), kOverlayInPage);
  Evaluate(Page(0), "window.__before = 1");

  TabBrowser(0)->Reload();
  ASSERT_TRUE(RunUntil([&] { return TabBrowser(0)->IsLoading(); }));
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(TabBrowser(0), kKettle); }));
  std::string overlay;
  EXPECT_TRUE(RunUntil([&] {
    overlay = Evaluate(Page(0), "(window.__before ? 'old ' : 'new ') + " +
                                    std::string(kOverlayInPage));
    return overlay == "new 1 e7 3";
  })) << overlay;
  EXPECT_TRUE(views_->IsExpeditionOverlayInjected());
  EXPECT_EQ("2", Omnibar("expeditionState"));
  EXPECT_EQ("3", Omnibar("expeditionOffers"));
}

// What the sidebar asked for a page while its tab was on its way to one of
// the browser's own is about the left page: the own page gets no watch
// button and shows no search, and the tab keeps none for when it is active
// again.
TEST_F(WebMessageChannelTest, RequestsForALeftPageStayOffAnOwnPage) {
  ASSERT_NO_FATAL_FAILURE(LoadInTab(0, kQuietSidebarPage));
  EXPECT_EQ("{}", Send(0, R"({"id":"inject-watch-button","url":")" +
                              std::string(kKettle) + R"("})"));
  EXPECT_EQ("{}", Send(0, FinishedSearch("late")));
  EXPECT_EQ("false", Omnibar("isProductPage"));
  EXPECT_EQ("0", Omnibar("expeditionState"));
  EXPECT_EQ("0", Omnibar("expeditionOffers"));
  EXPECT_FALSE(views_->IsExpeditionOverlayInjected());
  EXPECT_EQ("0 0", Evaluate(Page(0),
                            "document.querySelectorAll('#pennyloom-watch-"
                            "button').length+' '+document.querySelectorAll("
                            "'#pennyloom-expedition-iframe').length"));

  ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
  tabs_->ActivateTab(1);
  tabs_->ActivateTab(0);
  EXPECT_EQ("0", Omnibar("expeditionState"));
  EXPECT_EQ("0", Omnibar("expeditionOffers"));
}

// A search its sidebar reported while the tab was in the background shows
// in the tab's page once the tab is active; a tab whose page is left for
// another shows nothing of it.
TEST_F(WebMessageChannelTest, ABackgroundTabsSearchShowsWhenItIsActive) {
  ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
  tabs_->ActivateTab(1);
  QuietSidebar(1);
  ASSERT_NO_FATAL_FAILURE(LoadInTab(1, kTeapot));
  tabs_->ActivateTab(0);
  EXPECT_EQ("{}", Send(1, FinishedSearch("t1")));
  EXPECT_EQ("0 - -", Evaluate(Page(1), kOverlayInPage));
  EXPECT_EQ("0", Omnibar("expeditionOffers"));

  tabs_->ActivateTab(1);
  EXPECT_TRUE(views_->IsExpeditionOverlayInjected());
  EXPECT_EQ("3", Omnibar("expeditionOffers"));
  std::string overlay;
  EXPECT_TRUE(RunUntil([&] {
    overlay = Evaluate(Page(1), kOverlayInPage);
    return overlay == "1 t1 3";
  })) << overlay;

  // Its page changed while it was in the background.
  tabs_->ActivateTab(0);
  ASSERT_NO_FATAL_FAILURE(LoadInTab(1, kOtherPage));
  tabs_->ActivateTab(1);
  EXPECT_FALSE(views_->IsExpeditionOverlayInjected());
  EXPECT_EQ("0", Omnibar("expeditionOffers"));
  EXPECT_EQ("0 - -", Evaluate(Page(1), kOverlayInPage));
}

// The watch button is not added to a page that holds the overlay.
TEST_F(WebMessageChannelTest, NoWatchButtonBesideTheOverlay) {
  EXPECT_EQ("{}", Send(0, FinishedSearch("e1")));
  ASSERT_TRUE(views_->IsExpeditionOverlayInjected());
  ASSERT_TRUE(RunUntil(
      [&] { return Evaluate(Page(0), kOverlayInPage).starts_with("1 "); }));
  EXPECT_EQ("{}", Send(0, R"({"id":"inject-watch-button","url":"x"})"));
  EXPECT_EQ("0", Evaluate(Page(0),
                          "document.querySelectorAll("
                          "'#pennyloom-watch-button').length"));
}

// The overlay is injected and updated at once, as a report does it, before
// its own page can have loaded; a page that builds its price block late
// keeps the overlay waiting longer still. Either way the overlay shows the
// last state once its page is there. The host is one of the product's pages,
// so that the test can read the overlay's text; the bridge takes no report
// for such a page, so the test makes the window's calls itself.
TEST_F(WebMessageChannelTest, OverlayShowsTheLatestStateOnceItsPageLoads) {
  const char kAddPrice[] =
      "(function(){var d=document.createElement('div');"
      "d.className='product-price';document.body.appendChild(d);return 1;})()";
  const char kStatus[] =
      "(function(){var f=document.getElementById('pennyloom-expedition-"
      "iframe');var d=f&&f.contentDocument;var s=d&&d.getElementById("
      "'status');return s?s.textContent:'(no overlay page)';})()";
  const char kExpedition[] =
      R"({"isComplete":true,"offers":[{"price":24.5,"currency":"USD"},)"
      R"({"price":19.99,"currency":"USD"}]})";
  for (bool place_comes_late : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(LoadInTab(0, place_comes_late
                                             ? "pennyloom://app/startpage?late"
                                             : "pennyloom://app/startpage"));
    if (!place_comes_late) {
      Evaluate(Page(0), kAddPrice);
    }
    RunUntil([] { return false; }, std::chrono::milliseconds(520));
    views_->InjectExpeditionOverlay("e1", "[]");
    views_->UpdateExpeditionOverlay(kExpedition, "tests-kettle");
    ASSERT_TRUE(views_->IsExpeditionOverlayInjected());
    if (place_comes_late) {
      RunUntil([] { return false; }, std::chrono::milliseconds(1200));
      Evaluate(Page(0), kAddPrice);
    }
    std::string status;
    EXPECT_TRUE(RunUntil([&] {
      status = Evaluate(Page(0), kStatus);
      return status == "2 offers \xC2\xB7 best 19.99 USD";
    })) << (place_comes_late ? "place late: " : "place there: ")
        << status;
    views_->RemoveExpeditionOverlay();
  }
}

// The omnibar's product mark and offers badge belong to the page they were
// reported for: a page the web application does not report on (another
// site's page, a file) shows none, while the same page with another query
// keeps them.
TEST_F(WebMessageChannelTest, TheOffersBadgeGoesWithItsPage) {
  const std::string file_page = PageUrl("LocalNotes");
  const char kReport[] = R"({"id":"expedition-state","progressPercentage":100,)"
                         R"("isComplete":true,"offersFound":3})";
  for (const std::string& next : {std::string(kOtherPage), file_page}) {
    ASSERT_NO_FATAL_FAILURE(LoadInTab(0, kKettle));
    RunUntil([] { return false; }, std::chrono::milliseconds(520));
    EXPECT_EQ("{}", Send(0, R"({"id":"inject-watch-button","url":"x"})"));
    EXPECT_EQ("{}", Send(0, kReport));
    ASSERT_EQ("3", Omnibar("expeditionOffers")) << next;
    ASSERT_EQ("true", Omnibar("isProductPage")) << next;

    ASSERT_NO_FATAL_FAILURE(LoadInTab(0, std::string(kKettle) + "?colour=red"));
    EXPECT_EQ("2", Omnibar("expeditionState")) << next;
    EXPECT_EQ("3", Omnibar("expeditionOffers")) << next;

    ASSERT_NO_FATAL_FAILURE(LoadInTab(0, next));
    EXPECT_EQ("0", Omnibar("expeditionState")) << next;
    EXPECT_EQ("0", Omnibar("expeditionOffers")) << next;
    EXPECT_EQ("false", Omnibar("isProductPage")) << next;

    // Nor does the badge come back with the tab.
    ASSERT_EQ(1, tabs_->CreateTab(kOtherPage, 1));
    tabs_->ActivateTab(1);
    tabs_->ActivateTab(0);
    EXPECT_EQ("0", Omnibar("expeditionOffers")) << next;
    tabs_->CloseTab(1);
    ASSERT_TRUE(RunUntil([&] { return tabs_->GetTabCount() == 1; }));
  }
}

TEST_F(WebMessageChannelTest, WithoutItsInjectionPointTheOverlayFallsBack) {
  for (const char* points :
       {"not json", "[]", R"([{"id":"other","selectors":[{"selector":"h1"}]}])",
        R"([{"id":"button-watch","selectors":[{"selector":"!!"}]}])"}) {
    views_->InjectExpeditionOverlay("e1", points);
    EXPECT_TRUE(views_->IsExpeditionOverlayInjected());
    // The page puts the overlay in when its script gets to it: wait for it.
    std::string place;
    EXPECT_TRUE(RunUntil([&] {
      place = Evaluate(Page(0),
                       "document.getElementById('pennyloom-expedition-iframe')"
                       ".previousElementSibling.className");
      return place == "product-price";
    })) << points
        << ": the overlay is after " << place;
    views_->RemoveExpeditionOverlay();
    EXPECT_FALSE(views_->IsExpeditionOverlayInjected());
    EXPECT_TRUE(RunUntil([&] {
      return Evaluate(Page(0),
                      "document.querySelectorAll("
                      "'#pennyloom-expedition-iframe').length") == "0";
    })) << points;
  }
}

TEST_F(WebMessageChannelTest, AnOverlayWaitingForItsPlaceStopsWhenRemoved) {
  LoadInTab(0, kOtherPage);
  const char kCount[] =
      "document.querySelectorAll('#pennyloom-expedition-iframe').length";
  const char kAddPrice[] =
      "(function(){var d=document.createElement('div');"
      "d.className='product-price';document.body.appendChild(d);return 1;})()";
  views_->InjectExpeditionOverlay("e1", "[]");
  views_->RemoveExpeditionOverlay();
  Evaluate(Page(0), kAddPrice);
  RunUntil([] { return false; }, std::chrono::milliseconds(1300));
  EXPECT_EQ("0", Evaluate(Page(0), kCount));

  // Injected again, it takes the place once there is one.
  Evaluate(Page(0), "(document.querySelector('.product-price').remove(),1)");
  views_->InjectExpeditionOverlay("e2", "[]");
  Evaluate(Page(0), kAddPrice);
  EXPECT_TRUE(RunUntil([&] { return Evaluate(Page(0), kCount) == "1"; }));
}

TEST_F(WebMessageChannelTest, OverlayPageTakesUpdatesOnlyFromItsParent) {
  // Shown on its own, the overlay's parent is its own window, so the test
  // can speak as the parent and read what it shows.
  const std::string overlay =
      "pennyloom://app/?view=cef-expedition-overlay-v2&expeditionId=e1";
  LoadInTab(0, overlay);
  auto post = [&](const std::string& expedition) {
    Page(0)->ExecuteJavaScript(
        "window.postMessage({kind:'EXPEDITION_STATE_UPDATE',expedition:" +
            expedition + ",identifierProduct:'p1'},'*');",
        overlay, 0);
  };
  auto status = [&] {
    return Evaluate(Page(0), "document.getElementById('status').textContent");
  };
  struct Case {
    const char* expedition;
    const char* status;
  } cases[] = {
      {"{progressPercentage:40}", "Searching\xE2\x80\xA6 40%"},
      {"{isComplete:true,offers:[]}", "No offers found"},
      {"{isError:true,offers:[{price:1}]}", "Search failed"},
      {"{isComplete:true,offers:[{price:24.5,currency:'USD'},"
       "{price:19.99,currency:'USD'},{price:31,currency:'USD'}]}",
       "3 offers \xC2\xB7 best 19.99 USD"},
  };
  for (const Case& c : cases) {
    post(c.expedition);
    EXPECT_TRUE(RunUntil([&] { return status() == c.status; }))
        << c.expedition << " shows " << status();
  }

  // A frame inside the overlay is not its parent: its update is ignored.
  Page(0)->ExecuteJavaScript(
      "var child=document.createElement('iframe');child.srcdoc="
      "\"<script>parent.postMessage({kind:'EXPEDITION_STATE_UPDATE',"
      "expedition:{isError:true}},'*');parent.__childRan=1;</script>\";"
      "document.body.appendChild(child);",
      overlay, 0);
  EXPECT_TRUE(
      RunUntil([&] { return Evaluate(Page(0), "window.__childRan") == "1"; }));
  RunUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ("3 offers \xC2\xB7 best 19.99 USD", status());
}

// A search's steps change the overlay's status words only: its list of
// offers is drawn again only when the offers change.
TEST_F(WebMessageChannelTest, TheOverlayRedrawsOnlyWhatAStepChanges) {
  const std::string overlay =
      "pennyloom://app/?view=cef-expedition-overlay-v2&expeditionId=e1";
  LoadInTab(0, overlay);
  ASSERT_EQ("counting",
            Evaluate(Page(0),
                     "(function(){window.__drawn=0;new MutationObserver("
                     "function(records){window.__drawn+=records.length;})"
                     ".observe(document.getElementById('details'),"
                     "{childList:true});return 'counting';})()"));
  auto post_and_show = [&](const std::string& expedition,
                           const std::string& status) {
    Page(0)->ExecuteJavaScript(
        "window.postMessage({kind:'EXPEDITION_STATE_UPDATE',expedition:" +
            expedition + ",identifierProduct:'p1'},'*');",
        overlay, 0);
    return RunUntil([&] {
      return Evaluate(Page(0),
                      "document.getElementById('status').textContent") ==
             status;
    });
  };
  ASSERT_TRUE(
      post_and_show("{progressPercentage:15}", "Searching\xE2\x80\xA6 15%"));
  const std::string first = Evaluate(Page(0), "window.__drawn");
  for (const char* step : {"35", "55", "75"}) {
    ASSERT_TRUE(
        post_and_show(std::string("{progressPercentage:") + step + "}",
                      std::string("Searching\xE2\x80\xA6 ") + step + "%"));
  }
  EXPECT_EQ(first, Evaluate(Page(0), "window.__drawn"))
      << "a step drew the list of offers again";
  ASSERT_TRUE(
      post_and_show("{isComplete:true,offers:[{price:19.99,currency:'USD'}]}",
                    "1 offer \xC2\xB7 best 19.99 USD"));
  EXPECT_NE(first, Evaluate(Page(0), "window.__drawn"));
}

// The whole flow with the web application in the sidebar, in a window
// opened on a demo product page.
class ProductPageFlowTest : public testing::Test {
 protected:
  void SetUp() override {
    auto config = std::make_unique<RootWindowConfig>();
    config->url = kKettle;
    window_ = std::make_unique<OpenWindow>(std::move(config));
    ASSERT_TRUE(window_->ready());
    views_ = window_->views_window();
    MainContext::Get()->GetRootWindowManager()->OnRootWindowActivated(
        window_->root());
  }

  void TearDown() override {
    if (window_) {
      EXPECT_TRUE(window_->CloseAndWait());
    }
  }

  std::string Omnibar(const std::string& key) {
    return views_->GetOmnibarHtml()
               ? Member(views_->GetOmnibarHtml()->BuildStateJSON(), key)
               : std::string();
  }

  std::unique_ptr<OpenWindow> window_;
  CefRefPtr<ViewsWindow> views_;
};

// The page gets the watch button, then the price search in the overlay and
// the omnibar.
TEST_F(ProductPageFlowTest, ADemoProductPageGetsItsPriceSearch) {
  EXPECT_TRUE(RunUntil([&] { return Omnibar("expeditionState") == "2"; }))
      << Omnibar("expeditionState");
  EXPECT_EQ("true", Omnibar("isProductPage"));
  EXPECT_TRUE(views_->IsExpeditionOverlayInjected());
  CefRefPtr<CefFrame> page =
      views_->GetTabManager()->GetActiveBrowser()->GetMainFrame();
  EXPECT_EQ("1 0", Evaluate(page,
                            "document.querySelectorAll('#pennyloom-expedition-"
                            "iframe').length+' '+document.querySelectorAll("
                            "'#pennyloom-watch-button').length"));
}

// A tab that leaves its product page for one of the browser's own pages and
// comes back to it searches again: the page the web application last saw
// is not the one the tab shows any more.
TEST_F(ProductPageFlowTest, AProductPageSearchesAgainAfterAnOwnPage) {
  ASSERT_TRUE(RunUntil([&] { return Omnibar("expeditionState") == "2"; }))
      << Omnibar("expeditionState");

  views_->GetTabManager()->NavigateActiveTab(kQuietSidebarPage);
  ASSERT_TRUE(RunUntil([&] {
    return Omnibar("expeditionState") == "0" &&
           Omnibar("isProductPage") == "false";
  })) << Omnibar("expeditionState")
      << " " << Omnibar("isProductPage");

  views_->GetTabManager()->NavigateActiveTab(kKettle);
  EXPECT_TRUE(RunUntil([&] {
    return Omnibar("expeditionState") == "2" &&
           views_->IsExpeditionOverlayInjected();
  })) << Omnibar("expeditionState");
  EXPECT_EQ("true", Omnibar("isProductPage"));
}

}  // namespace
}  // namespace client::window_test
