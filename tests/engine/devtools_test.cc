// Developer tools go where the client says: a browser of their own (a popup
// of the inspected browser, closed with it or by CloseDevTools), or the
// engine's default window when the client asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "include/wrapper/cef_helpers.h"

namespace engine_test {
namespace {

class DevToolsClient : public TestClient {
 public:
  explicit DevToolsClient(bool use_default_window)
      : use_default_window_(use_default_window) {}

  void OnBeforeDevToolsPopup(CefRefPtr<CefBrowser> browser,
                             CefWindowInfo& windowInfo,
                             CefRefPtr<CefClient>& client,
                             CefBrowserSettings& settings,
                             CefRefPtr<CefDictionaryValue>& extra_info,
                             bool* use_default_window) override {
    CEF_REQUIRE_UI_THREAD();
    ++asked;
    default_client_is_ours = client.get() == this;
    *use_default_window = use_default_window_;
  }

  int asked = 0;
  bool default_client_is_ours = false;

 private:
  const bool use_default_window_;
};

int Count(const std::vector<std::string>& events, const std::string& event) {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

TEST(DevToolsTest, OpenAsABrowserOfTheirOwnThroughTheClient) {
  CefRefPtr<DevToolsClient> client = new DevToolsClient(false);
  Pages()->Put("devtools/page.html", "<title>inspected</title>");
  ASSERT_TRUE(OpenBrowser(client, "enginetest://devtools/page.html"));
  CefRefPtr<CefBrowserHost> host = client->browser()->GetHost();
  host->ShowDevTools(CefWindowInfo(), nullptr, CefBrowserSettings(),
                     CefPoint());
  ASSERT_TRUE(RunLoopUntil([&] { return client->popup() != nullptr; }));
  EXPECT_EQ(1, client->asked);
  EXPECT_TRUE(client->default_client_is_ours);
  EXPECT_TRUE(host->HasDevTools());
  // The browser shows the inspected page's developer tools.
  CefRefPtr<CefBrowser> tools = client->popup();
  EXPECT_TRUE(RunLoopUntil([&] {
    return tools->GetMainFrame()->GetURL().ToString().rfind("devtools:", 0) ==
           0;
  })) << tools->GetMainFrame()->GetURL().ToString();

  // Asked again while open: the same browser, the client is not asked.
  host->ShowDevTools(CefWindowInfo(), nullptr, CefBrowserSettings(),
                     CefPoint());
  EXPECT_EQ(1, client->asked);

  host->CloseDevTools();
  ASSERT_TRUE(RunLoopUntil([&] { return client->popup() == nullptr; }));
  EXPECT_FALSE(host->HasDevTools());

  // Open again, then close the inspected browser: its tools close with it.
  host->ShowDevTools(CefWindowInfo(), nullptr, CefBrowserSettings(),
                     CefPoint());
  ASSERT_TRUE(RunLoopUntil([&] { return client->popup() != nullptr; }));
  EXPECT_EQ(2, client->asked);
  client->CloseAndWait();
  EXPECT_TRUE(RunLoopUntil(
      [&] { return Count(client->events(), "before-close-popup") == 2; }));
}

TEST(DevToolsTest, DefaultWindowWhenTheClientAsksForIt) {
  CefRefPtr<DevToolsClient> client = new DevToolsClient(true);
  Pages()->Put("devtools/default.html", "<title>inspected</title>");
  ASSERT_TRUE(OpenBrowser(client, "enginetest://devtools/default.html"));
  CefRefPtr<CefBrowserHost> host = client->browser()->GetHost();
  host->ShowDevTools(CefWindowInfo(), nullptr, CefBrowserSettings(),
                     CefPoint());
  EXPECT_EQ(1, client->asked);
  EXPECT_TRUE(host->HasDevTools());
  EXPECT_EQ(nullptr, client->popup());
  host->CloseDevTools();
  EXPECT_FALSE(host->HasDevTools());
  client->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
