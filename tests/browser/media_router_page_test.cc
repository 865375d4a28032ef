// The media router test page: with no devices on Linux a subscription hears
// empty sink and route lists, and requests get the page's error answers.

#include <string>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "test_page_client.h"

namespace {

TEST(MediaRouterPageTest, EmptyListsAndErrorAnswers) {
  CefRefPtr<browser_test::TestPageClient> client =
      new browser_test::TestPageClient();
  ASSERT_TRUE(client->Open("https://tests/media_router"));
  // The page subscribed on load and shows both (empty) lists.
  EXPECT_EQ("[]|[]",
            client->RunAndWaitForTitle(
                "(function poll() { var s = document.getElementById('sinks')"
                ".textContent, r = document.getElementById('routes')"
                ".textContent; if (s && r) document.title = 'lists|' + s +"
                " '|' + r; else setTimeout(poll, 20); })();",
                "lists|"));
  const struct {
    const char* request_js;
    std::string expected;
  } cases[] = {
      {"'x'", "fail:1:Incorrect message format"},
      {"{name: 'subscribe'}", "fail:1:Subscriptions must be persistent"},
      {"{name: 'createRoute', source_urn: 'cast:CC1AD845'}",
       "fail:1:Missing or incorrectly formatted message key: sink_id"},
      {"{name: 'createRoute', source_urn: 'nonsense', sink_id: 's'}",
       "fail:2:Invalid source: nonsense"},
      {"{name: 'createRoute', source_urn: 'cast:CC1AD845', sink_id: 's1'}",
       "fail:2:Invalid sink: s1"},
      {"{name: 'terminateRoute', route_id: 'r1'}", "fail:2:Invalid route: r1"},
      {"{name: 'sendMessage', route_id: 'r1'}",
       "fail:1:Missing or incorrectly formatted message key: message"},
      {"{name: 'other'}", "fail:-1:The query has been canceled"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, client->Query(c.request_js)) << c.request_js;
  }
  client->Close();
}

}  // namespace
