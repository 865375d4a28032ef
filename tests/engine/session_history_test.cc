// A browser's session history saved and given to another browser, as a
// closed tab reopened: the Back list comes with it, and the restored page
// is the browser's like any other, every request of it passing the
// client's request handler.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine_test_util.h"
#include "include/cef_session_history.h"
#include "support/local_http_server.h"

namespace engine_test {
namespace {

size_t RequestsFor(const test_support::LocalHttpServer& server,
                   const std::string& path) {
  return static_cast<size_t>(
      std::count_if(server.requests().begin(), server.requests().end(),
                    [&](const auto& request) { return request.path == path; }));
}

bool Saw(CefRefPtr<TestClient> client, const std::string& event) {
  const std::vector<std::string> events = client->events();
  return std::find(events.begin(), events.end(), event) != events.end();
}

TEST(SessionHistoryTest, ARestoredPageKeepsItsBackListAndPassesTheHandler) {
  test_support::LocalHttpServer server;
  server.Put("/first", "<title>first</title>");
  // Never from the cache: each load of it asks the server.
  server.PutResponse("/second", "200 OK", "Cache-Control: no-store\r\n",
                     "<title>second</title>");
  CefRefPtr<TestClient> closed_tab = new TestClient();
  CefRefPtr<CefBrowser> before = OpenBrowser(closed_tab, server.Url("/first"));
  ASSERT_TRUE(before);
  before->GetMainFrame()->LoadURL(server.Url("/second"));
  ASSERT_TRUE(
      RunLoopUntil([&] { return closed_tab->last_title() == "second"; }));
  CefRefPtr<CefBinaryValue> saved = CefSaveBrowserHistory(before);
  ASSERT_TRUE(saved);
  closed_tab->CloseAndWait();
  const size_t asked_before = RequestsFor(server, "/second");

  // The reopened tab's handler refuses the page: a request the server
  // still sees went past it.
  CefRefPtr<TestClient> reopened = new TestClient();
  reopened->set_block_text("/second");
  CefRefPtr<CefBrowser> after = OpenBrowser(reopened, "about:blank");
  ASSERT_TRUE(after);
  ASSERT_TRUE(CefRestoreBrowserHistory(after, saved));
  ASSERT_TRUE(RunLoopUntil(
      [&] { return Saw(reopened, "blocked:" + server.Url("/second")); }));
  RunLoopUntil([] { return false; }, 1000);
  EXPECT_EQ(asked_before, RequestsFor(server, "/second"))
      << "a request of the restored page went past the request handler";
  EXPECT_TRUE(after->CanGoBack());

  // Let through, the page shows and Back goes to the first one.
  reopened->set_block_text("");
  after->Reload();
  ASSERT_TRUE(RunLoopUntil([&] { return reopened->last_title() == "second"; }));
  after->GoBack();
  EXPECT_TRUE(RunLoopUntil([&] { return reopened->last_title() == "first"; }));
  reopened->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
