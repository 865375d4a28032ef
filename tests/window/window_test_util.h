#ifndef PENNYLOOM_TESTS_WINDOW_WINDOW_TEST_UTIL_H_
#define PENNYLOOM_TESTS_WINDOW_WINDOW_TEST_UTIL_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_message_router.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/memory_page_server.h"
#include "support/thread_http_server.h"

namespace client::window_test {

// Processes the UI thread's events until |done| answers true or |timeout|
// passes; returns the last answer.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The file: URL of a small page titled |title| (letters and digits), written
// into HOME.
std::string PageUrl(const std::string& title);

// The loopback server that every name whose first label is international
// ("xn--...") reaches, through the host resolver rule test_main gives the
// engine: real pages for tests of how the browser names sites.
test_support::ThreadHttpServer& NamedSitesServer();
// A name the host resolver never finds, without asking any server.
inline constexpr char kUnresolvedHost[] = "unresolved.test";
// That rule, and the one for kUnresolvedHost, as the value of
// "--host-resolver-rules".
std::string NamedSitesResolverRule();

// The process's command line with |switches| added ("name" or
// "name=value").
CefRefPtr<CefCommandLine> CommandLineWith(
    const std::vector<std::string>& switches);

// The bridge's answers as text, each the Success text or
// "failure:<code>:<message>": the last in |answer|, all in order in
// |answers|.
class AnswerRecorder : public CefMessageRouterBrowserSide::Callback {
 public:
  void Success(const CefString& response) override {
    Record(response.ToString());
  }
  void Success(const void* data, size_t size) override {
    Record(std::string(static_cast<const char*>(data), size));
  }
  void Failure(int error_code, const CefString& error_message) override {
    Record("failure:" + std::to_string(error_code) + ":" +
           error_message.ToString());
  }
  std::string answer = "(none)";
  std::vector<std::string> answers;

 private:
  void Record(const std::string& text) {
    answer = text;
    answers.push_back(text);
  }
  IMPLEMENT_REFCOUNTING(AnswerRecorder);
};

// The visible text of |browser|'s main frame, or empty when it did not come.
std::string PageText(CefRefPtr<CefBrowser> browser);

// The value of the script expression |expression| in |frame|, as text, or
// "(no answer)": the page writes it into an element of its own (kept out of
// the way), and the test reads the page's text.
std::string Evaluate(CefRefPtr<CefFrame> frame, const std::string& expression);

// |browser| has finished loading |url| in its main frame.
bool ShowsLoaded(CefRefPtr<CefBrowser> browser, const std::string& url);

// Runs |code| in the main frame of |browser|.
void RunScript(CefRefPtr<CefBrowser> browser, const std::string& code);

// A root window opened through the root window manager, with its window and
// its own browser ready; null when they did not come up in time.
class OpenWindow {
 public:
  explicit OpenWindow(std::unique_ptr<RootWindowConfig> config);
  ~OpenWindow();

  OpenWindow(const OpenWindow&) = delete;
  OpenWindow& operator=(const OpenWindow&) = delete;

  bool ready() const;
  RootWindowViews* root() const { return root_.get(); }
  CefRefPtr<ViewsWindow> views_window() const {
    return root_->GetViewsWindow();
  }
  CefRefPtr<CefWindow> window() const;
  CefRefPtr<CefBrowser> browser() const { return root_->GetBrowser(); }

  // Waits until the own browser shows |url| and has stopped loading.
  bool WaitForPage(const std::string& url);

  // Closes the window and waits until the manager has let it go.
  bool CloseAndWait(bool force = true);
  bool closed() const { return *closed_; }

 private:
  std::shared_ptr<bool> closed_;
  scoped_refptr<RootWindowViews> root_;
};

// Waits until the tabbed window shows its one tab with that tab's sidebar,
// and |ready| (when given) holds; then makes it the manager's active window,
// the one the bridge acts on, whatever the window manager does. False when
// the window did not get there in time.
bool WaitForTabbedWindow(const OpenWindow& window,
                         const std::function<bool()>& ready = nullptr);

// The sidebar of |window|'s first tab once the web application runs there
// (the window opened on a web page, where its tab's sidebar runs it) and
// has reported its account; null if it never does.
CefRefPtr<CefBrowser> WebApplicationSidebarOf(const OpenWindow& window);

// A fixture on a real tabbed window, opened and made active by SetUp (or by
// a derived SetUp through OpenTabbedWindow) and closed by TearDown, with the
// page bridge to put requests to as the window's pages would.
class TabbedWindowTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow()); }
  void TearDown() override;

  // Opens the window from |config| (a default one when null) and waits as
  // WaitForTabbedWindow does; replaces the window this test had.
  void OpenTabbedWindow(std::unique_ptr<RootWindowConfig> config = nullptr,
                        const std::function<bool()>& ready = nullptr);

  // The main frame of the window's tab strip page, the active sidebar's
  // page and a tab's sidebar; null while they don't exist.
  CefRefPtr<CefFrame> TabStripFrame();
  CefRefPtr<CefFrame> SidebarFrame();
  CefRefPtr<CefBrowser> SidebarBrowser(int tab);

  // Opens the active tab's sidebar and closes it again, as a person does
  // with its toggle (on a web page: on the product's own pages the sidebar
  // stays closed, so an internal page is left for |web_page| first). A
  // sidebar's page is made when the sidebar is first shown and then stays;
  // true once it has loaded.
  bool OpenSidebarPageOnce(
      const std::string& web_page = "https://tests/other_tests");

  // The active tab has finished loading |url|.
  bool ActiveTabShows(const std::string& url);

  // Puts |request| to the bridge as |frame|, sent on the user's click in
  // its page when |user_gesture|; the answer as AnswerRecorder writes it, or
  // "declined" when the bridge does not take the request.
  std::string QueryAs(CefRefPtr<CefFrame> frame,
                      const std::string& request,
                      bool user_gesture = false);
  // The same for a request the bridge must take.
  std::string AskAs(CefRefPtr<CefFrame> frame,
                    const std::string& request,
                    bool user_gesture = false);

  std::unique_ptr<OpenWindow> window_;
  CefRefPtr<ViewsWindow> views_;
  CefRefPtr<PennyloomTabManager> tabs_;
  pennyloom_http::Handler bridge_;
};

// A fixture on a real tabbed window opened on "about:blank", whose tabs get
// their pages from |pages_| for the hosts the test names; TearDown closes
// it.
class ServedPagesWindowTest : public testing::Test {
 protected:
  // A scheme and a host whose requests |pages_| answers.
  using ServedHost = std::pair<std::string, std::string>;

  // Opens the window, on |context| when given, and serves |pages_| for
  // |hosts| in its tabs' request context.
  void OpenServing(const std::vector<ServedHost>& hosts,
                   CefRefPtr<CefRequestContext> context = nullptr);
  void TearDown() override;

  // Loads |url| in the active tab and waits until it has loaded.
  void Load(const std::string& url);

  // |pages_| was asked for |host_and_path|.
  bool Requested(const std::string& host_and_path);

  CefRefPtr<test_support::MemoryPageServer> pages_ =
      new test_support::MemoryPageServer();
  std::unique_ptr<OpenWindow> window_;
  CefRefPtr<PennyloomTabManager> tabs_;
};

}  // namespace client::window_test

#endif  // PENNYLOOM_TESTS_WINDOW_WINDOW_TEST_UTIL_H_
