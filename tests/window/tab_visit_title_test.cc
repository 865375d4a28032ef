// A visit in the history carries its own page's title, never the one the
// tab showed a moment before (the last page's, or one the title throttle
// still holds back).

#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "support/local_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

class TabVisitTitleTest : public TabbedWindowTest {
 protected:
  // The title of the newest visit of |url|; "(none)" while there is none.
  static std::string VisitTitle(const std::string& url) {
    for (const HistoryVisit& visit :
         PennyloomHistoryManager::GetInstance()->GetRecentVisits(50)) {
      if (visit.url == url) {
        return visit.title;
      }
    }
    return "(none)";
  }
};

// A page that renames itself and moves its address at once (a shop's
// script stepping through a checkout): the moved visit carries the new
// title.
TEST_F(TabVisitTitleTest, AVisitMovedRightAfterARenameKeepsTheNewTitle) {
  test_support::LocalHttpServer server;
  server.Put("/step1",
             "<html><head><title>Step one</title></head><body>"
             "<script>document.title='Step two';"
             "history.pushState(null,'','/step2');</script></body></html>");
  tabs_->NavigateActiveTab(server.Url("/step1"));
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(server.Url("/step2")); }));
  std::string title;
  EXPECT_TRUE(RunUntil([&] {
    title = VisitTitle(server.Url("/step2"));
    return title == "Step two";
  })) << title;
}

}  // namespace
}  // namespace client::window_test
