// The HTML omnibar and its dropdown on a real tabbed window: the omnibar page
// is driven as a person would drive it (typing, keys, a mouse press on a
// row), and what it asks of the bridge lands in the active tab.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown_html.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/js_string.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

class OmnibarWindowTest : public TabbedWindowTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenOn(nullptr)); }

  // Opens the tabbed window on |request_context| (the manager's when null),
  // gives the omnibar's field the keys, which has the dropdown's page made,
  // and waits for both pages.
  void OpenOn(CefRefPtr<CefRequestContext> request_context) {
    auto config = std::make_unique<RootWindowConfig>();
    config->request_context = request_context;
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow(std::move(config), [this] {
      return PageReady(views_->GetOmnibarHtml()->GetBrowser());
    }));
    ASSERT_TRUE(RunUntil([this] {
      CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
      return tab && !tab->IsLoading();
    }));
    // Until then no dropdown page is made: nobody typed in this window.
    EXPECT_FALSE(views_->GetOmnibarDropdownHtml()->GetBrowser());
    views_->FocusAddress(/*with_dropdown=*/false);
    ASSERT_TRUE(RunUntil([this] {
      return PageReady(views_->GetOmnibarDropdownHtml()->GetBrowser());
    }));
  }

  // The product page has loaded, its scripts with it.
  bool PageReady(CefRefPtr<CefBrowser> browser) {
    if (!browser || !browser->GetMainFrame() || browser->IsLoading()) {
      return false;
    }
    return browser->GetMainFrame()->GetURL().ToString().starts_with(
        "pennyloom://");
  }

  void RunInOmnibar(const std::string& code) {
    RunScript(views_->GetOmnibarHtml()->GetBrowser(), code);
  }

  // Types |text| into the field as a replacement of its content.
  void Type(const std::string& text) {
    RunInOmnibar(
        "(function(){var i=document.getElementById('input');i.focus();"
        "i.value=" +
        test_support::JsString(text) +
        ";i.dispatchEvent(new Event('input'));})();");
  }
  void Key(const std::string& key) {
    RunInOmnibar(
        "document.getElementById('input').dispatchEvent(new "
        "KeyboardEvent('keydown',{key:'" +
        key + "',bubbles:true}));");
  }

  std::string ActiveUrl() {
    const TabState* tab = tabs_->GetTabState(tabs_->GetActiveTabIndex());
    return tab ? tab->url : std::string();
  }

  bool DropdownShown() { return views_->GetOmnibarDropdownHtml()->IsVisible(); }
};

TEST_F(OmnibarWindowTest, TypingShowsSuggestionsAndEnterLoadsTheAddress) {
  const std::string page = PageUrl("omnibartyped");
  Type(page);
  ASSERT_TRUE(RunUntil([this] { return DropdownShown(); }));
  EXPECT_EQ(0, views_->GetOmnibarDropdownHtml()->height() %
                   PennyloomOmnibarDropdownHtml::kRowHeight);
  EXPECT_GT(views_->GetOmnibarDropdownHtml()->height(), 0);

  Key("Enter");
  EXPECT_TRUE(RunUntil([&] { return ActiveUrl() == page; })) << ActiveUrl();
  EXPECT_TRUE(RunUntil([this] { return !DropdownShown(); }));
}

TEST_F(OmnibarWindowTest, AMousePressOnARowRunsItsSuggestion) {
  Type("red shoes");
  ASSERT_TRUE(RunUntil([this] { return DropdownShown(); }));
  CefRefPtr<CefFrame> dropdown =
      views_->GetOmnibarDropdownHtml()->GetBrowser()->GetMainFrame();
  // The first row is the typed text itself: a search.
  ASSERT_TRUE(RunUntil([&] {
    dropdown->ExecuteJavaScript(
        "var r=document.querySelector('.row');if(r)r.dispatchEvent(new "
        "MouseEvent('mousedown',{bubbles:true,cancelable:true}));",
        dropdown->GetURL(), 0);
    return RunUntil(
        [&] { return ActiveUrl().starts_with("pennyloom://search/"); },
        std::chrono::seconds(2));
  }));
  // The engine may show the address with its space decoded.
  std::string shown = ActiveUrl();
  if (size_t space = shown.find(' '); space != std::string::npos) {
    shown.replace(space, 1, "%20");
  }
  EXPECT_EQ("pennyloom://search/?q=red%20shoes", shown);
  EXPECT_FALSE(DropdownShown());
}

// Return on typed text: the omnibar's page loads an address (recorded as a
// navigation to the address it loads) or searches (recorded as a search).
// A host with a port is an address where the port is 1 to 65535 and the
// host is localhost, an IP address or a name with a dot; localhost and IP
// addresses load over http.
TEST_F(OmnibarWindowTest, TypedTextIsAnAddressOrASearch) {
  const struct {
    const char* typed;
    const char* loads;  // null: searched for
  } cases[] = {
      {"127.0.0.1:8771/start.html", "http://127.0.0.1:8771/start.html"},
      {"localhost:3000", "http://localhost:3000"},
      {"localhost:65535/a?b#c", "http://localhost:65535/a?b#c"},
      {"[::1]:8080/x", "http://[::1]:8080/x"},
      {"shop.example:8443/sale", "https://shop.example:8443/sale"},
      {"10.1.2.3/admin", "http://10.1.2.3/admin"},
      {"shop.com/cart", "https://shop.com/cart"},
      {"localhost:0", nullptr},
      {"localhost:65536", nullptr},
      {"localhost:80a", nullptr},
      {"printer:631", nullptr},
      {"localhost", nullptr},
      {"en.wikipedia.org", nullptr},
  };
  PennyloomHistoryManager* history = PennyloomHistoryManager::GetInstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string recorded = c.loads ? c.loads : c.typed;
    // The omnibar shows the last address until its load ends.
    ASSERT_TRUE(RunUntil([this] {
      CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
      return tab && !tab->IsLoading();
    }));
    Type(c.typed);
    Key("Enter");
    std::vector<OmnibarInput> inputs;
    EXPECT_TRUE(RunUntil([&] {
      inputs = history->GetRecentOmnibarInputs(recorded, 1);
      return !inputs.empty() && inputs[0].input_text == recorded;
    }));
    if (!inputs.empty()) {
      EXPECT_EQ(c.loads ? "navigation" : "search", inputs[0].input_type);
    }
  }
}

TEST_F(OmnibarWindowTest, EscapeHidesTheListAndRestoresTheAddress) {
  const std::string page = PageUrl("omnibarkept");
  Type(page);
  ASSERT_TRUE(RunUntil([this] { return DropdownShown(); }));
  Key("Enter");
  ASSERT_TRUE(RunUntil([&] {
    return ActiveUrl() == page && !tabs_->GetTabState(0)->is_loading;
  }));

  Type("something else");
  ASSERT_TRUE(RunUntil([this] { return DropdownShown(); }));
  Key("Escape");
  EXPECT_TRUE(RunUntil([this] { return !DropdownShown(); }));
  // The field shows the page's address again: Enter loads that one again,
  // and it is that address, not the abandoned text, that is remembered anew.
  auto newest = [] {
    const std::vector<OmnibarInput> inputs =
        PennyloomHistoryManager::GetInstance()->GetRecentOmnibarInputs("", 1);
    return inputs.empty() ? OmnibarInput() : inputs[0];
  };
  const OmnibarInput before = newest();
  ASSERT_EQ(page, before.input_text);
  Key("Enter");
  EXPECT_TRUE(
      RunUntil([&] { return newest().input_time > before.input_time; }));
  EXPECT_EQ(page, newest().input_text);
  EXPECT_EQ(page, ActiveUrl());
}

TEST_F(OmnibarWindowTest, TheButtonsActOnTheActiveTab) {
  const std::string first = PageUrl("omnibarfirst");
  const std::string second = PageUrl("omnibarsecond");
  for (const std::string& page : {first, second}) {
    Type(page);
    Key("Enter");
    ASSERT_TRUE(RunUntil([&] {
      return ActiveUrl() == page && !tabs_->GetTabState(0)->is_loading;
    }));
  }
  auto click = [this](const char* id) {
    RunInOmnibar(std::string("document.getElementById('") + id + "').click();");
  };
  // The buttons follow the state the window pushes.
  ASSERT_TRUE(RunUntil([this] { return tabs_->GetTabState(0)->can_go_back; }));
  click("back");
  EXPECT_TRUE(RunUntil([&] { return ActiveUrl() == first; })) << ActiveUrl();
  ASSERT_TRUE(RunUntil([this] {
    return tabs_->GetTabState(0)->can_go_forward &&
           !tabs_->GetTabState(0)->is_loading;
  }));
  click("forward");
  EXPECT_TRUE(RunUntil([&] { return ActiveUrl() == second; })) << ActiveUrl();
  ASSERT_TRUE(RunUntil([this] { return !tabs_->GetTabState(0)->is_loading; }));
  click("reload");
  EXPECT_TRUE(RunUntil([this] { return !tabs_->GetTabState(0)->is_loading; }));
  // Stop on an idle tab changes nothing.
  views_->NavigateStop();
  EXPECT_EQ(second, ActiveUrl());
}

// The first tab's browser is made before the chrome pages' (its page starts
// loading first); the dropdown's is made only once that page has loaded and
// the field has had the keys, hidden over the window.
TEST_F(OmnibarWindowTest, TheFirstTabComesBeforeTheChromePages) {
  const int tab =
      tabs_->GetTabState(0)->browser_view->GetBrowser()->GetIdentifier();
  EXPECT_LT(tab, TabStripFrame()->GetBrowser()->GetIdentifier());
  EXPECT_LT(tab, views_->GetOmnibarHtml()->GetBrowser()->GetIdentifier());
  EXPECT_LT(tab,
            views_->GetOmnibarDropdownHtml()->GetBrowser()->GetIdentifier());

  CefRefPtr<CefWindow> window = window_->window();
  EXPECT_TRUE(
      views_->GetOmnibarHtml()->GetBrowserView()->GetParentView()->IsSame(
          window->GetChildViewAt(1)));
  // The dropdown takes no row of its own: it is drawn over the page when
  // shown.
  CefRefPtr<CefBrowserView> dropdown =
      views_->GetOmnibarDropdownHtml()->GetBrowserView();
  for (size_t i = 0; i < window->GetChildViewCount(); ++i) {
    CefRefPtr<CefView> row = window->GetChildViewAt(static_cast<int>(i));
    EXPECT_FALSE(row->IsSame(dropdown) ||
                 row->IsSame(dropdown->GetParentView()))
        << i;
  }
  EXPECT_FALSE(dropdown->IsDrawn());
}

// A window whose first page never finishes loading: its server takes the
// connection and never answers.
class OmnibarBeforeTheFirstLoadTest : public OmnibarWindowTest {
 protected:
  void SetUp() override {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(0,
              bind(listener_, reinterpret_cast<sockaddr*>(&address), length));
    ASSERT_EQ(0, listen(listener_, 8));
    ASSERT_EQ(0, getsockname(listener_, reinterpret_cast<sockaddr*>(&address),
                             &length));
    auto config = std::make_unique<RootWindowConfig>();
    config->url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
        "/never";
    OpenTabbedWindow(std::move(config), [this] {
      return PageReady(views_->GetOmnibarHtml()->GetBrowser());
    });
  }
  void TearDown() override {
    OmnibarWindowTest::TearDown();
    close(listener_);
  }

  int listener_ = -1;
};

// Typed before the first page has loaded, the suggestions are not lost: the
// dropdown is made at once and shows them when its page has loaded.
TEST_F(OmnibarBeforeTheFirstLoadTest, SuggestionsWaitForTheDropdownsPage) {
  EXPECT_FALSE(views_->GetOmnibarDropdownHtml()->GetBrowser());
  Type("woollen mittens");
  ASSERT_TRUE(RunUntil([this] { return DropdownShown(); }));
  EXPECT_GT(views_->GetOmnibarDropdownHtml()->height(), 0);
  EXPECT_TRUE(RunUntil([this] {
    return PageText(views_->GetOmnibarDropdownHtml()->GetBrowser())
               .find("woollen mittens") != std::string::npos;
  }));
  EXPECT_TRUE(tabs_->GetTabState(0)->is_loading);
}

// The omnibar of a private window searches and navigates like any other but
// leaves no remembered input behind.
class PrivateOmnibarWindowTest : public OmnibarWindowTest {
 protected:
  void SetUp() override {
    OpenOn(PennyloomProfileManager::GetInstance()->GetGuestRequestContext());
  }
};

TEST_F(PrivateOmnibarWindowTest, SearchesAreNotRemembered) {
  ASSERT_TRUE(views_->IsPrivate());
  Type("private velvet slippers");
  ASSERT_TRUE(RunUntil([this] { return DropdownShown(); }));
  Key("Enter");
  ASSERT_TRUE(RunUntil([&] {
    return ActiveUrl().starts_with("pennyloom://search/?q=private");
  })) << ActiveUrl();
  EXPECT_TRUE(PennyloomHistoryManager::GetInstance()
                  ->GetRecentOmnibarInputs("private velvet", 10)
                  .empty());
}

TEST_F(OmnibarWindowTest, TheDropdownSizesItselfByItsRows) {
  CefRefPtr<PennyloomOmnibarDropdownHtml> dropdown =
      views_->GetOmnibarDropdownHtml();
  const struct {
    int count;
    int height;
  } kCases[] = {{3, 132}, {12, 352}, {0, 0}};
  for (const auto& c : kCases) {
    views_->ShowOmnibarDropdown("[]", 0, c.count);
    EXPECT_TRUE(dropdown->IsVisible());
    EXPECT_EQ(c.height, dropdown->height()) << c.count;
    EXPECT_EQ(c.height,
              dropdown->GetPreferredSize(dropdown->GetBrowserView()).height);
  }
  views_->HideOmnibarDropdown();
  views_->HideOmnibarDropdown();
  EXPECT_FALSE(dropdown->IsVisible());
  EXPECT_EQ(0, dropdown->GetMinimumSize(dropdown->GetBrowserView()).height);
}

// A list comes for every typed key. The dropdown fills the rows it has
// rather than making new ones (whose elements, texts and listeners would
// wait for a late garbage collection), and shows each list as it is.
TEST_F(OmnibarWindowTest, EachListFillsTheRowsOfTheLast) {
  CefRefPtr<CefFrame> dropdown =
      views_->GetOmnibarDropdownHtml()->GetBrowser()->GetMainFrame();
  // What the page shows: per row its text, second line (or -), whether it
  // is selected and whether it can be removed.
  const std::string kShown =
      "Array.from(document.querySelectorAll('.row')).map(function(r){"
      "var s=r.querySelector('.secondary'),x=r.querySelector('.remove');"
      "return r.querySelector('.text').textContent+'/'+"
      "(!s||s.style.display==='none'?'-':s.textContent)+'/'+"
      "(r.classList.contains('selected')?'S':'')+"
      "(!x||x.style.display==='none'?'':'X');}).join('|')";
  const struct {
    const char* json;
    int selected;
    int count;
    const char* shown;
  } kLists[] = {
      {R"([{"text":"red","secondaryText":"Search","iconName":"search"},)"
       R"({"text":"red shoes","isRecentInput":true,"iconName":"clock"},)"
       R"({"text":"red.example","secondaryText":"Visited","isHistory":true}])",
       -1, 3, "red/Search/|red shoes/-/X|red.example/Visited/X"},
      {R"([{"text":"re","iconName":"no-such-icon"}])", 0, 1, "re/-/S"},
      {R"([{"text":"r","isBookmark":true},{"text":"rum","iconName":"star"}])",
       1, 2, "r/-/X|rum/-/S"},
      {"[]", -1, 0, ""},
      {R"([{"text":"red","secondaryText":"Search","iconName":"search"},)"
       R"({"text":"red shoes","isRecentInput":true,"iconName":"clock"},)"
       R"({"text":"red.example","secondaryText":"Visited","isHistory":true}])",
       2, 3, "red/Search/|red shoes/-/X|red.example/Visited/SX"},
  };
  // The first list makes the rows there are ever to be.
  views_->ShowOmnibarDropdown(kLists[0].json, kLists[0].selected,
                              kLists[0].count);
  ASSERT_TRUE(RunUntil([&] {
    return Evaluate(dropdown, kShown) == kLists[0].shown;
  })) << Evaluate(dropdown, kShown);
  // Counts the nodes the page makes from now on.
  Evaluate(dropdown, "0");
  ASSERT_EQ("ready",
            Evaluate(dropdown,
                     "(function(){window.__made=0;window.__first="
                     "document.querySelector('.row');['createElement',"
                     "'createElementNS','createTextNode','cloneNode'].forEach("
                     "function(n){var f=document[n];document[n]=function(){"
                     "++window.__made;return f.apply(document,arguments);};});"
                     "return 'ready';})()"));
  for (int round = 0; round < 3; ++round) {
    for (const auto& list : kLists) {
      views_->ShowOmnibarDropdown(list.json, list.selected, list.count);
      EXPECT_TRUE(RunUntil([&] {
        return Evaluate(dropdown, kShown) == list.shown;
      })) << list.json
          << ": " << Evaluate(dropdown, kShown);
    }
  }
  EXPECT_EQ("0", Evaluate(dropdown, "window.__made"));
  EXPECT_EQ(
      "true",
      Evaluate(dropdown, "document.querySelector('.row')===window.__first"));
  EXPECT_EQ("3", Evaluate(dropdown, "document.querySelectorAll('svg').length"));
}

TEST(OmnibarStateTest, DisplayTextOfAddresses) {
  const struct {
    const char* address;
    const char* shown;
  } kCases[] = {
      {"pennyloom://app/startpage", ""},
      {"pennyloom://app/startpage/", ""},
      {"pennyloom://app/", ""},
      {"pennyloom://search/?q=red%20shoes%20%26%20socks&page=2",
       "red shoes & socks"},
      {"pennyloom://search/?q=a+b%2Fc", "a+b/c"},
      {"pennyloom://search/?q=tests%2Fproduct%2Fkettle",
       "tests/product/kettle"},
      {"pennyloom://search/", "pennyloom://search/"},
      {"pennyloom://app/history/", "History"},
      {"pennyloom://app/blocking", "blocking"},
      {"pennyloom://omnibar/", "omnibar"},
      {"https://shop.example/", "https://shop.example/"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.shown, PennyloomOmnibarHtml::DisplayTextForAddress(c.address))
        << c.address;
  }
}

TEST(OmnibarStateTest, TheStateObjectStaysValidJson) {
  CefRefPtr<PennyloomOmnibarHtml> omnibar = new PennyloomOmnibarHtml(nullptr);
  omnibar->SetAddress("https://a.example/\"q\"\\\n");
  omnibar->SetPageSecurity(PageSecurity::kSecure);
  omnibar->SetNavigationState(true, false);
  omnibar->SetExpeditionState(1, 40, 3);
  EXPECT_EQ(
      R"({"url":"https://a.example/\"q\"\\\n","realUrl":"https://a.example/)"
      R"(\"q\"\\\n","isSecure":true,"isLoading":false,"canGoBack":true,)"
      R"("canGoForward":false,"expeditionState":1,"expeditionProgress":40,)"
      R"("expeditionOffers":3,"isProductPage":false,"certificateError":false})",
      omnibar->BuildStateJSON());
  // A new address is no secure connection until the window says so.
  omnibar->SetAddress("https://b.example/");
  EXPECT_NE(omnibar->BuildStateJSON().find(R"("isSecure":false)"),
            std::string::npos);
  omnibar->SetPageSecurity(PageSecurity::kCertificateError);
  EXPECT_NE(omnibar->BuildStateJSON().find(R"("isSecure":false,)"),
            std::string::npos);
  EXPECT_NE(omnibar->BuildStateJSON().find(R"("certificateError":true)"),
            std::string::npos);
  omnibar->SetAddress("http://a.example/");
  EXPECT_NE(omnibar->BuildStateJSON().find(R"("isSecure":false)"),
            std::string::npos);
  omnibar->SetAddress("https:/");
  EXPECT_NE(omnibar->BuildStateJSON().find(R"("isSecure":false)"),
            std::string::npos);
}

}  // namespace
}  // namespace client::window_test
