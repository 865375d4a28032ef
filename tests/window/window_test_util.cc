/*
 * Opens real browser windows for tests, waits for them to reach a state, and reads or drives the
 * pages inside them. Waiting goes through RunUntil, which keeps processing events while a
 * condition is polled, so a test can block without stalling the browser it waits for. OpenWindow
 * owns one root window from creation to its close callback, and both fixtures build on it: they
 * open a window, wait for its tabs, and keep pointers that TearDown drops before the window
 * closes. Fixture helpers use those pointers unchecked, so opening has to succeed first.
 */
#include "window_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "include/base/cef_callback.h"
#include "include/cef_request_context.h"
#include "include/cef_string_visitor.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "support/engine_loop.h"

namespace client::window_test {

bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout) {
  return test_support::RunQtEventsUntil(done,
                                        static_cast<int>(timeout.count()));
}

// The title goes unescaped into the path, the markup and the URL, which is why it is limited to
// letters and digits. HOME must be set. The stream closes as the function returns, so the file is
// complete before a caller can load it; a repeated title overwrites the earlier page.
std::string PageUrl(const std::string& title) {
  const std::string path = std::string(getenv("HOME")) + "/" + title + ".html";
  std::ofstream page(path);
  page << "<!DOCTYPE html><html><head><title>" << title
       << "</title></head><body>" << title << "</body></html>";
  return "file://" + path;
}

namespace {

// Keeps |done| apart from |value| so that an empty text still counts as an answer.
class TextRecorder : public CefStringVisitor {
 public:
  void Visit(const CefString& text) override {
    value = text.ToString();
    done = true;
  }
  std::string value;
  bool done = false;

 private:
  IMPLEMENT_REFCOUNTING(TextRecorder);
};

}  // namespace

std::string PageText(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) {
    return std::string();
  }
  // Reference counted, so an answer that comes after the timeout still finds a live object to
  // write to.
  CefRefPtr<TextRecorder> recorder = new TextRecorder();
  frame->GetText(recorder);
  RunUntil([&] { return recorder->done; });
  return recorder->value;
}

// Wraps the value in markers and cuts it out of the page's text. The first call with "6*7" makes
// the page show "[probe1[42]probe1]", from which "42" is returned. The serial number keeps an
// earlier answer, still in the reused element, from being taken for this one. |expression| is
// pasted inside String(...), so it must be an expression, not statements, and a promise is not
// awaited. A thrown exception comes back as text starting with "error:".
std::string Evaluate(CefRefPtr<CefFrame> frame, const std::string& expression) {
  static int serial = 0;
  const std::string open = "[probe" + std::to_string(++serial) + "[";
  const std::string close = "]probe" + std::to_string(serial) + "]";
  frame->ExecuteJavaScript(
      "(function(){var v;try{v=String(" + expression +
          ");}catch(e){v='error:'+e;}"
          "var p=document.getElementById('pl-probe');"
          "if(!p){p=document.createElement('pre');p.id='pl-probe';"
          "p.style.cssText='position:fixed;left:0;bottom:0;margin:0;"
          "font-size:1px';document.documentElement.appendChild(p);}"
          "p.textContent='" +
          open + "'+v+'" + close + "';})();",
      frame->GetURL(), 0);
  std::string value = "(no answer)";
  RunUntil([&] {
    // PageText waits with RunUntil itself, so event processing nests inside this condition.
    const std::string text = PageText(frame->GetBrowser());
    const size_t begin = text.find(open);
    const size_t end = text.find(close);
    if (begin == std::string::npos || end == std::string::npos) {
      return false;
    }
    value = text.substr(begin + open.size(), end - begin - open.size());
    return true;
  });
  return value;
}

bool ShowsLoaded(CefRefPtr<CefBrowser> browser, const std::string& url) {
  return browser && browser->GetMainFrame() && !browser->IsLoading() &&
         browser->GetMainFrame()->GetURL().ToString() == url;
}

// Returns without waiting for the script to run; a test that needs its effect has to wait for it.
// |browser| must not be null.
void RunScript(CefRefPtr<CefBrowser> browser, const std::string& code) {
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  frame->ExecuteJavaScript(code, frame->GetURL(), 0);
}

test_support::ThreadHttpServer& NamedSitesServer() {
  // Created on first use and never deleted, so the resolver rule and the tests share one server
  // for the life of the process.
  static test_support::ThreadHttpServer* server =
      new test_support::ThreadHttpServer();
  return *server;
}

std::string NamedSitesResolverRule() {
  const std::string url = NamedSitesServer().Url("");
  // Drops the scheme, as a MAP rule takes a host and not a URL. The server's URL must contain the
  // loopback address, or substr would throw.
  return "MAP xn--* " + url.substr(url.find("127.0.0.1")) + ", MAP " +
         kUnresolvedHost + " ~NOTFOUND";
}

// Works on a copy, so the switches don't leak into the process's own command line. Only the first
// "=" splits an item: "a=b=c" sets switch "a" to "b=c".
CefRefPtr<CefCommandLine> CommandLineWith(
    const std::vector<std::string>& switches) {
  CefRefPtr<CefCommandLine> command_line =
      MainContext::Get()->GetCommandLine()->Copy();
  for (const std::string& item : switches) {
    const size_t equals = item.find('=');
    if (equals == std::string::npos) {
      command_line->AppendSwitch(item);
    } else {
      command_line->AppendSwitchWithValue(item.substr(0, equals),
                                          item.substr(equals + 1));
    }
  }
  return command_line;
}

OpenWindow::OpenWindow(std::unique_ptr<RootWindowConfig> config)
    : closed_(std::make_shared<bool>(false)) {
  // The callback holds its own share of the flag, so it can still run after this object is gone.
  // It must be set before |config| is moved to the manager.
  config->close_callback = base::BindOnce(
      [](std::shared_ptr<bool> closed) { *closed = true; }, closed_);
  scoped_refptr<RootWindow> root =
      MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
          std::move(config));
  root_ = static_cast<RootWindowViews*>(root.get());
  // A timeout is not reported here; callers check ready().
  RunUntil([this] { return ready(); });
}

OpenWindow::~OpenWindow() {
  if (!*closed_) {
    CloseAndWait();
  }
}

// The accessors that go through |root_| don't check it, so this has to hold before they are used.
bool OpenWindow::ready() const {
  return root_ && root_->GetViewsWindow() && root_->GetBrowser();
}

CefRefPtr<CefWindow> OpenWindow::window() const {
  CefRefPtr<ViewsWindow> views_window = root_->GetViewsWindow();
  return views_window ? views_window->GetWindow() : nullptr;
}

bool OpenWindow::WaitForPage(const std::string& url) {
  return RunUntil(
      [this, url] { return ShowsLoaded(root_->GetBrowser(), url); });
}

// The close callback sets the flag that ends the wait; false means it did not run in time.
bool OpenWindow::CloseAndWait(bool force) {
  root_->Close(force);
  return RunUntil([this] { return *closed_; });
}

bool WaitForTabbedWindow(const OpenWindow& window,
                         const std::function<bool()>& ready) {
  if (!window.ready()) {
    return false;
  }
  CefRefPtr<ViewsWindow> views = window.views_window();
  // |ready| is asked last, so it can rely on the tab manager, the single tab and the active
  // sidebar being there. A window with two tabs never passes.
  const bool shown = RunUntil([&] {
    return views->GetTabManager() &&
           views->GetTabManager()->GetTabCount() == 1 &&
           views->GetActiveSidebar() && (!ready || ready());
  });
  if (shown) {
    MainContext::Get()->GetRootWindowManager()->OnRootWindowActivated(
        window.root());
  }
  return shown;
}

CefRefPtr<CefBrowser> WebApplicationSidebarOf(const OpenWindow& window) {
  CefRefPtr<CefBrowser> browser;
  // Only an account report from this moment on counts, so data from before the call does not end
  // the wait. A second call therefore needs a fresh report.
  const int64_t asked = GetCurrentTimeMs();
  const bool shown = WaitForTabbedWindow(window, [&] {
    CefRefPtr<PennyloomSidebar> sidebar =
        window.views_window()->GetSidebarForTab(0);
    browser = sidebar ? sidebar->GetBrowser() : nullptr;
    // The application reports its account as it starts: what a test
    // reports for it afterwards comes last.
    return ShowsLoaded(browser, "pennyloom://app/?view=cef-sidebar-product") &&
           window.views_window()->GetWatching()->GetData().last_updated >=
               asked;
  });
  return shown ? browser : nullptr;
}

void TabbedWindowTest::OpenTabbedWindow(
    std::unique_ptr<RootWindowConfig> config,
    const std::function<bool()>& ready) {
  tabs_ = nullptr;
  views_ = nullptr;
  // The new window is fully opened before the assignment destroys the old one, which closes it. A
  // failed assertion leaves only this function, so callers need ASSERT_NO_FATAL_FAILURE to stop as
  // well.
  window_ = std::make_unique<OpenWindow>(
      config ? std::move(config) : std::make_unique<RootWindowConfig>());
  ASSERT_TRUE(window_->ready());
  views_ = window_->views_window();
  ASSERT_TRUE(WaitForTabbedWindow(*window_, ready));
  tabs_ = views_->GetTabManager();
}

// Also runs when SetUp failed, so there may be no window, and a test may have closed it already.
void TabbedWindowTest::TearDown() {
  tabs_ = nullptr;
  views_ = nullptr;
  if (window_ && !window_->closed()) {
    EXPECT_TRUE(window_->CloseAndWait());
  }
}

CefRefPtr<CefFrame> TabbedWindowTest::TabStripFrame() {
  CefRefPtr<PennyloomTabStripHtml> tab_strip = views_->GetTabStrip();
  CefRefPtr<CefBrowser> browser = tab_strip ? tab_strip->GetBrowser() : nullptr;
  return browser ? browser->GetMainFrame() : nullptr;
}

CefRefPtr<CefFrame> TabbedWindowTest::SidebarFrame() {
  CefRefPtr<PennyloomSidebar> sidebar = views_->GetActiveSidebar();
  CefRefPtr<CefBrowser> browser = sidebar ? sidebar->GetBrowser() : nullptr;
  return browser ? browser->GetMainFrame() : nullptr;
}

CefRefPtr<CefBrowser> TabbedWindowTest::SidebarBrowser(int tab) {
  CefRefPtr<PennyloomSidebar> sidebar = views_->GetSidebarForTab(tab);
  return sidebar ? sidebar->GetBrowser() : nullptr;
}

bool TabbedWindowTest::OpenSidebarPageOnce(const std::string& web_page) {
  // The tab's own page first, so that its address reaches the sidebar before
  // anything the test sends it.
  if (!RunUntil([this] {
        CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
        return tab && !tab->IsLoading();
      })) {
    return false;
  }
  if (views_->IsOnInternalPage()) {
    tabs_->NavigateActiveTab(web_page);
    if (!RunUntil([&] {
          return ActiveTabShows(web_page) && !views_->IsOnInternalPage();
        })) {
      return false;
    }
  }
  if (!views_->IsSidebarPanelVisible()) {
    // Shows the panel, which makes its page, then hides it again. When the panel is already
    // visible, the page exists and nothing is toggled.
    views_->ToggleSidebar();
    views_->ToggleSidebar();
  }
  return RunUntil([this] {
    CefRefPtr<CefFrame> frame = SidebarFrame();
    return frame && frame->GetURL().ToString().starts_with("pennyloom://") &&
           !frame->GetBrowser()->IsLoading();
  });
}

bool TabbedWindowTest::ActiveTabShows(const std::string& url) {
  return ShowsLoaded(tabs_->GetActiveBrowser(), url);
}

// Calls the bridge directly and does not wait: a request that is taken but not yet answered gives
// "(none)".
std::string TabbedWindowTest::QueryAs(CefRefPtr<CefFrame> frame,
                                      const std::string& request,
                                      bool user_gesture) {
  CefRefPtr<AnswerRecorder> recorder = new AnswerRecorder();
  if (!bridge_.OnQuery(frame->GetBrowser(), frame, 1, request, false,
                       user_gesture, recorder)) {
    return "declined";
  }
  return recorder->answer;
}

std::string TabbedWindowTest::AskAs(CefRefPtr<CefFrame> frame,
                                    const std::string& request,
                                    bool user_gesture) {
  const std::string answer = QueryAs(frame, request, user_gesture);
  EXPECT_NE("declined", answer) << request;
  return answer;
}

void ServedPagesWindowTest::OpenServing(const std::vector<ServedHost>& hosts,
                                        CefRefPtr<CefRequestContext> context) {
  auto config = std::make_unique<RootWindowConfig>(CommandLineWith({}));
  config->url = "about:blank";
  config->request_context = context;
  window_ = std::make_unique<OpenWindow>(std::move(config));
  ASSERT_TRUE(window_->ready());
  tabs_ = window_->views_window()->GetTabManager();
  ASSERT_TRUE(tabs_);
  ASSERT_TRUE(RunUntil([this] { return !!tabs_->GetActiveBrowser(); }));
  // The factories go into the context the tab really uses, which exists only once the tab has a
  // browser. That is why the window opens on a blank page and the test loads its own afterwards.
  CefRefPtr<CefRequestContext> tab_context =
      tabs_->GetActiveBrowser()->GetHost()->GetRequestContext();
  for (const ServedHost& host : hosts) {
    tab_context->RegisterSchemeHandlerFactory(host.first, host.second, pages_);
  }
}

void ServedPagesWindowTest::TearDown() {
  tabs_ = nullptr;
  // Destroying the OpenWindow closes the window and waits, unless it is closed already.
  window_.reset();
}

void ServedPagesWindowTest::Load(const std::string& url) {
  tabs_->NavigateActiveTab(url);
  ASSERT_TRUE(
      RunUntil([&] { return ShowsLoaded(tabs_->GetActiveBrowser(), url); }));
}

// Matches the whole recorded string, not a prefix.
bool ServedPagesWindowTest::Requested(const std::string& host_and_path) {
  const std::vector<std::string> requested = pages_->requested();
  return std::find(requested.begin(), requested.end(), host_and_path) !=
         requested.end();
}

}  // namespace client::window_test
