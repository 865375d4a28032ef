// Every document a page loads has the engine's scripts in it (the bridge,
// the page dialogs): the end of its load is told only once it does, however
// many pages of the same sites came and went before it, renderers ended
// among them.
#include <signal.h>

#include <gtest/gtest.h>

#include <QWebEnginePage>
#include <QWebEngineView>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "support/local_http_server.h"

namespace engine_test {
namespace {

// The page's own script says, as it runs, whether the bridge was there
// before it.
constexpr char kSaysWhatItHas[] =
    "<script>document.title = typeof window.cefQuery + ' ' +"
    " String(window.prompt).startsWith('function prompt()');</script>";

TEST(PageScriptsTest, EveryLoadedDocumentHasThePageScripts) {
  test_support::LocalHttpServer server;
  server.PutResponse("/page", "200 OK", "", kSaysWhatItHas);
  Pages()->Put("scripts/page.html", kSaysWhatItHas);
  Pages()->Put(
      "scripts/framed.html",
      std::string(kSaysWhatItHas) +
          "<iframe src='enginetestalt://scripts/frame.html'></iframe>");
  Pages()->Put("scripts/frame.html", "<p>frame</p>");
  std::vector<CefRefPtr<TestClient>> open;
  for (int i = 0; i < 12; ++i) {
    const std::string url = i % 3 == 0   ? server.Url("/page")
                            : i % 3 == 1 ? "enginetest://scripts/framed.html"
                                         : "enginetest://scripts/page.html";
    CefRefPtr<TestClient> client = new TestClient();
    CefRefPtr<CefBrowser> browser = OpenBrowser(client, url);
    ASSERT_TRUE(browser) << url;
    EXPECT_EQ("function false", client->last_title())
        << "load " << i << " of " << url << " ended without the scripts";
    if (i % 5 == 4) {
      auto* view =
          static_cast<QWebEngineView*>(browser->GetHost()->GetWindowHandle());
      const qint64 pid = view->page()->renderProcessPid();
      if (pid > 0)
        kill(static_cast<pid_t>(pid), SIGKILL);
    }
    open.push_back(client);
    if (open.size() > 3) {
      open.front()->CloseAndWait();
      open.erase(open.begin());
    }
  }
  for (auto& client : open)
    client->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
