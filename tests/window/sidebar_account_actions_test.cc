// The sidebar, watch and account actions and the three dialogs on a real
// tabbed window whose sidebars run the web application, with requests put
// to the bridge as the sidebar's page, or sent by the dialogs' own pages.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/settings_file.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_search_modal.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/file_util.h"
#include "support/js_string.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kSucceeded[] = R"({"success":true})";
constexpr char kNotTheModal[] = "failure:-1:Not the modal";

bool TextShows(CefRefPtr<CefBrowser> browser, const std::string& part) {
  return RunUntil(
      [&] { return PageText(browser).find(part) != std::string::npos; });
}

class SidebarAccountActionsTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    std::remove(pennyloom_http::GetSettingsFilePath().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithSidebarPage());
  }

  // A new window, its sidebar opened once (its page is made then) and its
  // web application loaded, with the account it reports as it starts
  // reported: what a test reports for it afterwards comes last.
  void OpenWindowWithSidebarPage() {
    const int64_t opened = GetCurrentTimeMs();
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow());
    ASSERT_TRUE(OpenSidebarPageOnce());
    ASSERT_TRUE(RunUntil([this, opened] {
      return SidebarReady(0) &&
             views_->GetWatching()->GetData().last_updated >= opened;
    }));
  }

  void TearDown() override {
    TabbedWindowTest::TearDown();
    EXPECT_TRUE(RunUntil([] {
      return !PennyloomAuthModal::GetCurrentInstance() &&
             !PennyloomWatchedProductModal::GetCurrentInstance() &&
             !PennyloomWatchedSearchModal::GetCurrentInstance();
    }));
    // The account signed in and the products watched here are not the
    // next tests' of this process.
    std::remove(pennyloom_http::GetSettingsFilePath().c_str());
  }

  // The tab's sidebar shows the web application, its scripts loaded.
  bool SidebarReady(int tab) {
    CefRefPtr<CefBrowser> browser = SidebarBrowser(tab);
    return ShowsLoaded(browser, "pennyloom://app/?view=cef-sidebar-product") &&
           PageText(browser).find("Colossix") != std::string::npos;
  }

  std::string AskAs(CefRefPtr<CefBrowser> browser, const std::string& request) {
    return TabbedWindowTest::AskAs(browser->GetMainFrame(), request);
  }

  std::string AskAsSidebar(const std::string& request, int tab = 0) {
    return AskAs(SidebarBrowser(tab), request);
  }

  // Asks, as the sidebar, for the product "Lamp"'s watch dialog; its page
  // once it shows |text|, else null.
  CefRefPtr<CefBrowser> OpenLampDialogShowing(const std::string& text) {
    EXPECT_EQ(kSucceeded,
              AskAsSidebar(R"({"action":"showWatchedProductSettings",)"
                           R"("pathProduct":"products/lamp","title":"Lamp"})"));
    if (!RunUntil([&] {
          PennyloomWatchedProductModal* dialog =
              PennyloomWatchedProductModal::GetCurrentInstance();
          return dialog && TextShows(dialog->GetBrowser(), text);
        })) {
      return nullptr;
    }
    return PennyloomWatchedProductModal::GetCurrentInstance()->GetBrowser();
  }

  // Watching is the signed-in user's: the settings name an account, and
  // the first tab's sidebar has read them.
  void SignIn() {
    ASSERT_TRUE(pennyloom_http::WriteSettingsFile(
        R"({"account.email":"wes@example.com"})"));
    EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"sidebarReady"})"));
    ASSERT_TRUE(TextShows(SidebarBrowser(0), "Signed in as wes@example.com"));
  }
};

// One dialog kind: how the sidebar opens it, where it loads, how it is
// completed, and how to find it.
struct DialogCase {
  const char* open_request;
  const char* url;
  const char* title;
  const char* completion;
  std::function<PennyloomModalDialog*()> current;
};

TEST_F(SidebarAccountActionsTest, DialogsOpenAndOnlyTheirOwnPageCompletesThem) {
  const DialogCase cases[] = {
      {R"({"action":"showSignIn"})", "pennyloom://app/?view=cef-sign-in",
       "Sign In - Pennyloom", "authModalComplete",
       [] { return PennyloomAuthModal::GetCurrentInstance(); }},
      {R"({"action":"showWatchedProductSettings","pathProduct":"products/x y",)"
       R"("title":"Tea & Cake"})",
       "pennyloom://app/?view=cef-watched-product-settings"
       "&pathProduct=products%2Fx+y&title=Tea+%26+Cake",
       "Tea & Cake - Pennyloom", "watchedProductSettingsComplete",
       [] { return PennyloomWatchedProductModal::GetCurrentInstance(); }},
      {R"({"action":"showWatchedSearchSettings","query":"shoes"})",
       "pennyloom://app/?view=cef-watched-search-settings&prefill=shoes",
       "Watch \"shoes\" - Pennyloom", "watchedSearchSettingsComplete",
       [] { return PennyloomWatchedSearchModal::GetCurrentInstance(); }},
  };
  for (const DialogCase& dialog : cases) {
    SCOPED_TRACE(dialog.completion);
    const std::string complete = std::string(R"({"action":")") +
                                 dialog.completion + R"(","success":false})";
    // Nothing open: nothing to finish, and nothing refused.
    EXPECT_EQ(kSucceeded, AskAsSidebar(complete));

    EXPECT_EQ(kSucceeded, AskAsSidebar(dialog.open_request));
    ASSERT_TRUE(RunUntil([&] {
      return dialog.current() &&
             ShowsLoaded(dialog.current()->GetBrowser(), dialog.url);
    })) << (dialog.current() && dialog.current()->GetBrowser()
                ? dialog.current()
                      ->GetBrowser()
                      ->GetMainFrame()
                      ->GetURL()
                      .ToString()
                : "no dialog");
    PennyloomModalDialog* open = dialog.current();
    EXPECT_EQ(dialog.title, open->GetWindow()->GetTitle().ToString());
    // Opening it again replaces it: one dialog of a kind at a time.
    EXPECT_EQ(kSucceeded, AskAsSidebar(dialog.open_request));
    EXPECT_NE(open, dialog.current());
    ASSERT_TRUE(RunUntil([&] {
      return dialog.current() &&
             ShowsLoaded(dialog.current()->GetBrowser(), dialog.url);
    }));
    open = dialog.current();

    // Another product page (the sidebar) cannot finish it.
    EXPECT_EQ(kNotTheModal, AskAsSidebar(complete));
    EXPECT_EQ(open, dialog.current());

    // Its own page can; a failure closes it too.
    EXPECT_EQ(kSucceeded, AskAs(open->GetBrowser(), complete));
    EXPECT_TRUE(RunUntil([&] { return !dialog.current(); }));
  }
}

TEST_F(SidebarAccountActionsTest, OpeningADialogNeedsItsMembers) {
  EXPECT_EQ("failure:-1:Missing required parameter: pathProduct",
            AskAsSidebar(R"({"action":"showWatchedProductSettings"})"));
  EXPECT_EQ(nullptr, PennyloomWatchedProductModal::GetCurrentInstance());
  // A new watched search needs nothing.
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"watchSearch"})"));
  ASSERT_TRUE(RunUntil([] {
    return PennyloomWatchedSearchModal::GetCurrentInstance() &&
           ShowsLoaded(
               PennyloomWatchedSearchModal::GetCurrentInstance()->GetBrowser(),
               kWatchedSearchModalURLBase);
  }));
  EXPECT_EQ("Watch Search - Pennyloom",
            PennyloomWatchedSearchModal::GetCurrentInstance()
                ->GetWindow()
                ->GetTitle()
                .ToString());
  PennyloomWatchedSearchModal::GetCurrentInstance()->Close();
}

TEST_F(SidebarAccountActionsTest, SigningInReachesTheWebAppButNotAWebPage) {
  const std::string password = "pa'ss\\word\"1";
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"showSignIn"})"));
  ASSERT_TRUE(RunUntil([] {
    return PennyloomAuthModal::GetCurrentInstance() &&
           ShowsLoaded(PennyloomAuthModal::GetCurrentInstance()->GetBrowser(),
                       kAuthModalURL);
  }));
  CefRefPtr<CefBrowser> dialog =
      PennyloomAuthModal::GetCurrentInstance()->GetBrowser();
  ASSERT_TRUE(TextShows(dialog, "Password"));
  // The user fills in the sign-in page's form and submits it.
  RunScript(dialog,
            "document.getElementById('email').value='ann@example.com';"
            "document.getElementById('password').value=" +
                test_support::JsString(password) +
                ";document.getElementById('submit').click();");
  EXPECT_TRUE(
      RunUntil([] { return !PennyloomAuthModal::GetCurrentInstance(); }));

  // The web application in the sidebar took the result: it keeps the
  // e-mail, never the password, and tells the window.
  EXPECT_TRUE(TextShows(SidebarBrowser(0), "Signed in as ann@example.com"));
  EXPECT_TRUE(RunUntil([this] { return views_->IsSignedIn(); }));
  const std::string stored =
      test_support::ReadFile(pennyloom_http::GetSettingsFilePath());
  EXPECT_NE(std::string::npos,
            stored.find(R"("account.email":"ann@example.com")"))
      << stored;
  EXPECT_EQ(std::string::npos, stored.find("pa'ss")) << stored;

  // Signing out (the menu's message) forgets the e-mail.
  RunScript(SidebarBrowser(0), "window.postMessage({ id: 'sign-out' }, '*');");
  EXPECT_TRUE(TextShows(SidebarBrowser(0), "Sign in"));
  EXPECT_TRUE(RunUntil([this] { return !views_->IsSignedIn(); }));
  EXPECT_NE(std::string::npos,
            test_support::ReadFile(pennyloom_http::GetSettingsFilePath())
                .find(R"("account.email":"")"));

  // A sidebar whose frame shows a web page by now receives nothing.
  const std::string page = PageUrl("listener");
  {
    std::ofstream file(page.substr(7));
    file << "<!DOCTYPE html><body>listening<script>"
            "addEventListener('message',function(e){document.body."
            "appendChild(document.createTextNode(' got:'+JSON.stringify(e."
            "data)));});</script></body>";
  }
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"showSignIn"})"));
  ASSERT_TRUE(RunUntil([] {
    return PennyloomAuthModal::GetCurrentInstance() &&
           ShowsLoaded(PennyloomAuthModal::GetCurrentInstance()->GetBrowser(),
                       kAuthModalURL);
  }));
  SidebarBrowser(0)->GetMainFrame()->LoadURL(page);
  ASSERT_TRUE(RunUntil([&] { return ShowsLoaded(SidebarBrowser(0), page); }));
  EXPECT_EQ(kSucceeded,
            AskAs(PennyloomAuthModal::GetCurrentInstance()->GetBrowser(),
                  R"({"action":"authModalComplete","success":true,)"
                  R"("authEmail":"bob@example.com","authPassword":"secret"})"));
  EXPECT_TRUE(
      RunUntil([] { return !PennyloomAuthModal::GetCurrentInstance(); }));
  // A message sent now would show before this one does.
  RunScript(SidebarBrowser(0), "window.postMessage('marker','*');");
  EXPECT_TRUE(TextShows(SidebarBrowser(0), "got:\"marker\""));
  EXPECT_EQ(std::string::npos, PageText(SidebarBrowser(0)).find("secret"));
}

TEST_F(SidebarAccountActionsTest, SidebarReadyAnswersTheSidebarThatSentIt) {
  // The second tab's sidebar reads the settings a while after it shows:
  // once it shows the account they held then, it has read them, and a
  // later change can reach it only from the browser.
  ASSERT_TRUE(pennyloom_http::WriteSettingsFile(
      R"({"account.email":"dan@example.com"})"));
  const int second = tabs_->CreateTab("about:blank", -1);
  tabs_->ActivateTab(second);
  ASSERT_TRUE(OpenSidebarPageOnce());
  ASSERT_TRUE(RunUntil([&] { return SidebarReady(second); }));
  ASSERT_TRUE(TextShows(SidebarBrowser(second), "Signed in as dan@example.com"))
      << PageText(SidebarBrowser(second));
  ASSERT_EQ(second, tabs_->GetActiveTabIndex());

  // The settings change behind the pages' backs; the first tab's sidebar,
  // now in the background, reports ready and gets them.
  ASSERT_TRUE(pennyloom_http::WriteSettingsFile(
      R"({"account.email":"cleo@example.com"})"));
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"sidebarReady"})", 0));
  EXPECT_TRUE(TextShows(SidebarBrowser(0), "Signed in as cleo@example.com"));
  EXPECT_EQ(std::string::npos, PageText(SidebarBrowser(second)).find("cleo"));
}

// A tab's sidebar has no page (and no renderer) while its tab shows an
// internal page or waits in the background; once the tab is active with a
// web page loaded, the hidden sidebar's web application runs, so that it
// sees the tab's pages before the person opens it.
TEST_F(SidebarAccountActionsTest, AHiddenSidebarGetsItsPageWithAWebPage) {
  const int start = tabs_->CreateTab("pennyloom://app/startpage", -1);
  tabs_->ActivateTab(start);
  ASSERT_TRUE(RunUntil([this] {
    CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
    return ActiveTabShows("pennyloom://app/startpage") && tab &&
           !tab->IsLoading();
  }));
  ASSERT_TRUE(views_->GetSidebarForTab(start));
  EXPECT_FALSE(SidebarBrowser(start));

  // A web page opened in the background: no page until its tab is active.
  const int web = tabs_->CreateTab("https://tests/other_tests", -1);
  ASSERT_TRUE(RunUntil([&] {
    const TabState* state = tabs_->GetTabState(web);
    return state && state->url == "https://tests/other_tests" &&
           !state->is_loading;
  }));
  EXPECT_FALSE(SidebarBrowser(web));
  EXPECT_EQ(-1, views_->FindTabIndexBySidebarBrowserId(
                    tabs_->GetActiveBrowser()->GetIdentifier()));

  tabs_->ActivateTab(web);
  EXPECT_TRUE(RunUntil([&] { return SidebarReady(web); }));
  EXPECT_FALSE(views_->IsSidebarPanelVisible());
  EXPECT_EQ(web, views_->FindTabIndexBySidebarBrowserId(
                     SidebarBrowser(web)->GetIdentifier()));

  // The watch button shows the sidebar and asks it for the product view.
  EXPECT_EQ(kSucceeded,
            AskAsSidebar(R"({"action":"watchButtonClicked",)"
                         R"("url":"https://tests/product/it's-a-kettle"})",
                         web));
  EXPECT_TRUE(views_->IsSidebarPanelVisible());
  EXPECT_TRUE(TextShows(SidebarBrowser(web), "Watch price"));
  const int web_sidebar_id = SidebarBrowser(web)->GetIdentifier();

  // Back on the start page's tab the sidebar is hidden and still has none.
  tabs_->ActivateTab(start);
  EXPECT_FALSE(views_->IsSidebarPanelVisible());
  EXPECT_FALSE(SidebarBrowser(start));
  // Back on the web page's tab its sidebar is shown again, with its page
  // (which then follows the tab's own address).
  tabs_->ActivateTab(web);
  EXPECT_TRUE(views_->IsSidebarPanelVisible());
  ASSERT_TRUE(SidebarBrowser(web));
  EXPECT_EQ(web_sidebar_id, SidebarBrowser(web)->GetIdentifier());
}

// Keeps every processor of the machine busy while it lives: twice as many
// spinning threads as processors, at the lowest priority, so that tasks
// wait for a processor and the browser's own threads still run.
class BusyProcessors {
 public:
  BusyProcessors() {
    const unsigned count =
        2 * std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
        while (spinning_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~BusyProcessors() {
    spinning_ = false;
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }

 private:
  std::atomic<bool> spinning_{true};
  std::vector<std::thread> threads_;
};

// While the machine's processors are busy, a loaded page's hidden sidebar
// waits for them before its page (a renderer, the web application and its
// price search) is made, but no longer than a few seconds; shown by the
// person, the sidebar gets its page at once.
TEST_F(SidebarAccountActionsTest, OnBusyProcessorsAHiddenSidebarWaits) {
  if (!std::ifstream("/proc/pressure/cpu")) {
    GTEST_SKIP() << "the system tells nothing of its processors' pressure";
  }
  BusyProcessors busy;
  const int shown = tabs_->CreateTab("https://tests/other_tests", -1);
  tabs_->ActivateTab(shown);
  ASSERT_TRUE(
      RunUntil([this] { return ActiveTabShows("https://tests/other_tests"); }));
  // Long past the moment a quiet machine makes the page.
  RunUntil([] { return false; }, std::chrono::seconds(2));
  EXPECT_FALSE(SidebarBrowser(shown));
  views_->ToggleSidebar();
  EXPECT_TRUE(SidebarBrowser(shown));
  views_->ToggleSidebar();

  const int hidden = tabs_->CreateTab("https://tests/other_tests?again", -1);
  tabs_->ActivateTab(hidden);
  ASSERT_TRUE(RunUntil(
      [this] { return ActiveTabShows("https://tests/other_tests?again"); }));
  const auto loaded = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      RunUntil([&] { return SidebarReady(hidden); }, std::chrono::seconds(60)));
  EXPECT_GE(std::chrono::steady_clock::now() - loaded, std::chrono::seconds(5))
      << "the page did not wait for the processors";
  EXPECT_FALSE(views_->IsSidebarPanelVisible());
}

TEST_F(SidebarAccountActionsTest, SidebarAndWatchButtonActions) {
  EXPECT_EQ(R"({"isWatched":false})",
            AskAsSidebar(R"({"action":"checkWatchStatus","url":1})"));

  // The watching data and the sign-in state reach the window and the cache.
  EXPECT_EQ(kSucceeded,
            AskAsSidebar(R"({"action":"watchingDataUpdate","isSignedIn":true,)"
                         R"("products":[{"path":"products/a","title":"A",)"
                         R"("price":3.5}],"searches":[]})"));
  WatchingData data = views_->GetWatching()->GetData();
  ASSERT_EQ(1u, data.products.size());
  EXPECT_EQ("A", data.products[0].title);
  EXPECT_TRUE(data.signed_in);
  EXPECT_EQ(kSucceeded,
            AskAsSidebar(R"({"action":"authStateChanged","isSignedIn":true})"));
  EXPECT_TRUE(views_->IsSignedIn());
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"authStateChanged"})"));
  EXPECT_FALSE(views_->IsSignedIn());
  EXPECT_TRUE(views_->GetWatching()->GetData().products.empty());

  // The overlay's and the watch button's requests show the sidebar panel,
  // once.
  ASSERT_FALSE(views_->IsSidebarPanelVisible());
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"openSidebar"})"));
  EXPECT_TRUE(views_->IsSidebarPanelVisible());
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"openSidebar"})"));
  EXPECT_TRUE(views_->IsSidebarPanelVisible());
  EXPECT_EQ(R"({"success":true})",
            AskAsSidebar(R"({"action":"openWatchSettings"})"));

  EXPECT_EQ("failure:-1:Missing required parameter: url",
            AskAsSidebar(R"({"action":"watchButtonClicked"})"));
  EXPECT_EQ(kSucceeded,
            AskAsSidebar(R"({"action":"watchButtonClicked",)"
                         R"("url":"https://tests/product/it's-a-kettle"})"));
  // The web application opens its product view for that page.
  EXPECT_TRUE(TextShows(SidebarBrowser(0), "Watch price"));
  EXPECT_TRUE(views_->IsSidebarPanelVisible());

  // On the product's own pages the sidebar stays as it is.
  tabs_->NavigateActiveTab("pennyloom://app/startpage");
  ASSERT_TRUE(RunUntil([this] { return views_->IsOnInternalPage(); }));
  EXPECT_EQ(
      R"({"error":"Cannot open sidebar on internal pages","success":false})",
      AskAsSidebar(R"({"action":"watchButtonClicked","url":"x"})"));
  EXPECT_EQ(R"({"success":false})",
            AskAsSidebar(R"({"action":"openSidebar"})"));
  EXPECT_EQ(
      R"({"error":"Cannot open sidebar on internal pages","success":false})",
      AskAsSidebar(R"({"action":"openWatchSettings"})"));
}

// The user's path: a product page opens, the sidebar shows the product,
// "Watch price" opens the dialog, saving lists the item, and a new window
// (as after a restart) lists it again from the settings file.
TEST_F(SidebarAccountActionsTest, AWatchedProductIsListedAgainInANewWindow) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  const std::string product = "https://tests/product/kettle";
  tabs_->NavigateActiveTab(product);
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(0);
  ASSERT_TRUE(TextShows(sidebar, "Watch price"));
  RunScript(sidebar, "document.getElementById('watch-price').click();");
  ASSERT_TRUE(RunUntil([] {
    PennyloomWatchedProductModal* dialog =
        PennyloomWatchedProductModal::GetCurrentInstance();
    return dialog &&
           ShowsLoaded(dialog->GetBrowser(),
                       dialog->GetBrowser()->GetMainFrame()->GetURL()) &&
           TextShows(dialog->GetBrowser(), "Save");
  }));
  EXPECT_NE(std::string::npos,
            PennyloomWatchedProductModal::GetCurrentInstance()
                ->GetBrowser()
                ->GetMainFrame()
                ->GetURL()
                .ToString()
                .find("&pathProduct=products%2Ftests-kettle"));
  RunScript(PennyloomWatchedProductModal::GetCurrentInstance()->GetBrowser(),
            "document.getElementById('target-price').value='12.5';"
            "document.getElementById('save').click();");
  ASSERT_TRUE(RunUntil(
      [] { return !PennyloomWatchedProductModal::GetCurrentInstance(); }));
  const std::string stored =
      test_support::ReadFile(pennyloom_http::GetSettingsFilePath());
  EXPECT_NE(std::string::npos, stored.find("products/tests-kettle")) << stored;

  RunScript(sidebar, "document.getElementById('show-watching').click();");
  EXPECT_TRUE(TextShows(sidebar, "tests/product/kettle"));

  EXPECT_TRUE(window_->CloseAndWait());
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithSidebarPage());
  views_->ShowSidebarForWatching();
  EXPECT_TRUE(TextShows(SidebarBrowser(0), "Watched products"));
  EXPECT_TRUE(TextShows(SidebarBrowser(0), "tests/product/kettle"));
}

// The watched list makes a link only of a web address: an item stored with
// a script or browser address shows its name as text.
TEST_F(SidebarAccountActionsTest, TheWatchedListLinksOnlyToTheWeb) {
  test_support::WriteFile(
      pennyloom_http::GetSettingsFilePath(),
      R"({"account.email":"ann@example.com","watching.products":")"
      R"([{\"path\":\"products/script\",\"title\":\"Script\",)"
      R"(\"url\":\"javascript:document.title='ran'\"},)"
      R"({\"path\":\"products/own\",\"title\":\"Own page\",)"
      R"(\"url\":\"pennyloom://app/profiles\"},)"
      R"({\"path\":\"products/kettle\",\"title\":\"Kettle\",)"
      R"(\"url\":\"https://tests/product/kettle\"}]"})");
  EXPECT_TRUE(window_->CloseAndWait());
  ASSERT_NO_FATAL_FAILURE(OpenWindowWithSidebarPage());
  views_->ShowSidebarForWatching();
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(0);
  ASSERT_TRUE(TextShows(sidebar, "Own page"));
  EXPECT_EQ("Script|Own page|Kettle",
            Evaluate(sidebar->GetMainFrame(),
                     "[...document.querySelectorAll('#watched-products li')]"
                     ".map(li => li.firstChild.textContent).join('|')"));
  EXPECT_EQ("Kettle",
            Evaluate(sidebar->GetMainFrame(),
                     "[...document.querySelectorAll('#watched-products a')]"
                     ".map(a => a.textContent).join('|')"));
  std::remove(pennyloom_http::GetSettingsFilePath().c_str());
}

// A save the browser could not write is reported in the dialog, which stays
// open; once the file can be written the same save goes through.
TEST_F(SidebarAccountActionsTest, AFailedSaveIsShownAndTheDialogStays) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  CefRefPtr<CefBrowser> dialog = OpenLampDialogShowing("Save");
  ASSERT_TRUE(dialog);

  // Without HOME the browser stores nothing.
  const std::string home = getenv("HOME");
  unsetenv("HOME");
  RunScript(dialog, "document.getElementById('save').click();");
  const bool reported =
      TextShows(dialog, "Could not save: Failed to save settings");
  setenv("HOME", home.c_str(), 1);
  EXPECT_TRUE(reported) << PageText(dialog);
  EXPECT_NE(nullptr, PennyloomWatchedProductModal::GetCurrentInstance());

  RunScript(dialog, "document.getElementById('save').click();");
  EXPECT_TRUE(RunUntil(
      [] { return !PennyloomWatchedProductModal::GetCurrentInstance(); }));
  EXPECT_NE(std::string::npos,
            test_support::ReadFile(pennyloom_http::GetSettingsFilePath())
                .find("Lamp"));
}

// A watched search is saved from its dialog, listed, and removed again
// through the dialog opened for it.
TEST_F(SidebarAccountActionsTest, AWatchedSearchIsSavedAndStopped) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  auto open_dialog = [](const std::string& button) {
    return RunUntil([&] {
      PennyloomWatchedSearchModal* dialog =
          PennyloomWatchedSearchModal::GetCurrentInstance();
      return dialog && TextShows(dialog->GetBrowser(), button);
    });
  };
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"showWatchedSearchSettings",)"
                                     R"("query":"red shoes"})"));
  ASSERT_TRUE(open_dialog("Save"));
  RunScript(PennyloomWatchedSearchModal::GetCurrentInstance()->GetBrowser(),
            "document.getElementById('save').click();");
  ASSERT_TRUE(RunUntil(
      [] { return !PennyloomWatchedSearchModal::GetCurrentInstance(); }));
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(0);
  RunScript(sidebar, "document.getElementById('show-watching').click();");
  ASSERT_TRUE(TextShows(sidebar, "red shoes"));

  RunScript(sidebar,
            "document.querySelector('#watched-searches button').click();");
  ASSERT_TRUE(open_dialog("Stop watching"));
  EXPECT_NE(std::string::npos, PennyloomWatchedSearchModal::GetCurrentInstance()
                                   ->GetBrowser()
                                   ->GetMainFrame()
                                   ->GetURL()
                                   .ToString()
                                   .find("&pathSearch=searches%2F"));
  RunScript(PennyloomWatchedSearchModal::GetCurrentInstance()->GetBrowser(),
            "document.getElementById('stop-watching').click();");
  ASSERT_TRUE(RunUntil(
      [] { return !PennyloomWatchedSearchModal::GetCurrentInstance(); }));
  EXPECT_TRUE(TextShows(sidebar, "No watched searches yet."));
}

// A hidden sidebar's price search draws its start and its result, not each
// of its steps: nobody sees them. Shown, the sidebar has the result.
TEST_F(SidebarAccountActionsTest, AHiddenSidebarDrawsNoStepOfASearch) {
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(0);
  ASSERT_FALSE(views_->IsSidebarPanelVisible());
  // Each drawing of the sidebar that shows a step's progress.
  ASSERT_EQ("counting",
            Evaluate(sidebar->GetMainFrame(),
                     "(function(){window.__steps=0;new MutationObserver("
                     "function(){var status=document.getElementById("
                     "'search-status');if(status&&/[1-9][0-9]*%/.test("
                     "status.textContent))++window.__steps;})"
                     ".observe(document.getElementById('content'),"
                     "{childList:true});return 'counting';})()"));
  RunScript(sidebar,
            "window.postMessage({id: 'url-changed', url: "
            "'https://shop.invalid/product/kettle'}, '*');");
  ASSERT_TRUE(TextShows(sidebar, "No offers found"));
  EXPECT_EQ("0", Evaluate(sidebar->GetMainFrame(), "window.__steps"));

  views_->ToggleSidebar();
  ASSERT_TRUE(RunUntil([this] { return views_->IsSidebarPanelVisible(); }));
  EXPECT_TRUE(TextShows(sidebar, "No offers found"));
}

// Signed out, the sidebar tells what the Watching menu tells: no watched
// items, and a sign-in to see them (the lists the settings still hold are
// neither shown nor reported). A watch dialog opened then asks for the
// sign-in, and its "Sign in" brings the sign-in dialog in its place.
TEST_F(SidebarAccountActionsTest, SignedOutWatchingAsksForTheSignInEverywhere) {
  ASSERT_TRUE(pennyloom_http::WriteSettingsFile(
      R"({"watching.products":"[{\"path\":\"products/lamp\",)"
      R"(\"title\":\"Desk Lamp\",\"targetPrice\":9}]"})"));
  EXPECT_EQ(kSucceeded, AskAsSidebar(R"({"action":"sidebarReady"})"));
  CefRefPtr<CefBrowser> sidebar = SidebarBrowser(0);
  PennyloomWatchingCache* watching = PennyloomWatchingCache::ForContext(
      sidebar->GetHost()->GetRequestContext());
  watching->UpdateFromJSON(
      R"({"products":[{"path":"products/lamp","title":"Desk Lamp"}]})");
  ASSERT_TRUE(TextShows(sidebar, "Sign in"));
  RunScript(sidebar, "document.getElementById('show-watching').click();");
  EXPECT_TRUE(TextShows(sidebar, "Sign in to see your watched items"));
  EXPECT_EQ(std::string::npos, PageText(sidebar).find("Desk Lamp"));
  EXPECT_TRUE(RunUntil([&] { return watching->GetData().products.empty(); }))
      << "the web application reported a signed-out user's list";
  EXPECT_FALSE(watching->GetData().signed_in);

  CefRefPtr<CefBrowser> dialog =
      OpenLampDialogShowing("Sign in to watch prices");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(std::string::npos, PageText(dialog).find("Save"));
  RunScript(dialog, "document.getElementById('sign-in').click();");
  ASSERT_TRUE(RunUntil([] {
    return !PennyloomWatchedProductModal::GetCurrentInstance() &&
           PennyloomAuthModal::GetCurrentInstance() &&
           ShowsLoaded(PennyloomAuthModal::GetCurrentInstance()->GetBrowser(),
                       kAuthModalURL);
  })) << "the sign-in dialog did not follow";
  EXPECT_EQ(kSucceeded,
            AskAs(PennyloomAuthModal::GetCurrentInstance()->GetBrowser(),
                  R"({"action":"authModalComplete","success":false})"));
}

}  // namespace
}  // namespace client::window_test
