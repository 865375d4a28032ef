// The visible navigation entry carries how its document was reached.
#include <gtest/gtest.h>

#include "engine_test_util.h"
#include "include/cef_navigation_entry.h"

namespace engine_test {
namespace {

// Qualifier flags are masked off, so callers compare the bare source value. With no visible entry
// it gives -1 rather than 0, because TT_LINK is 0 and a missing entry would pass as a link.
int CoreTransition(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefNavigationEntry> entry =
      browser->GetHost()->GetVisibleNavigationEntry();
  return entry ? (entry->GetTransitionType() & TT_SOURCE_MASK) : -1;
}

TEST(NavigationEntryTest, TransitionTypeFollowsTheNavigation) {
  CefRefPtr<TestClient> client = new TestClient();
  Pages()->Put("nav/first.html",
               "<a id='next' href='enginetest://nav/second.html'>next</a>");
  Pages()->Put("nav/second.html", "<title>second</title>");
  CefRefPtr<CefBrowser> browser =
      OpenBrowser(client, "enginetest://nav/first.html");
  ASSERT_TRUE(browser);
  EXPECT_EQ(TT_EXPLICIT, CoreTransition(browser));
  client->RunScript("document.getElementById('next').click();");
  // The click only starts the navigation; the second page's title shows it has arrived, so the
  // entry read next is not still the first page's.
  ASSERT_TRUE(RunLoopUntil([&]() { return client->last_title() == "second"; }));
  EXPECT_EQ(TT_LINK, CoreTransition(browser));
  client->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
