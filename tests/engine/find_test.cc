// Find in page: the answers reach the client's find handler on the UI
// thread, with one identifier per search and the matches counted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "include/cef_find_handler.h"
#include "include/wrapper/cef_helpers.h"

namespace engine_test {
namespace {

struct FindAnswer {
  int identifier;
  int count;
  int active;
  bool final_update;
};

class FindClient : public TestClient, public CefFindHandler {
 public:
  CefRefPtr<CefFindHandler> GetFindHandler() override { return this; }
  void OnFindResult(CefRefPtr<CefBrowser> browser,
                    int identifier,
                    int count,
                    const CefRect& selectionRect,
                    int activeMatchOrdinal,
                    bool finalUpdate) override {
    EXPECT_TRUE(CefCurrentlyOn(TID_UI));
    answers.push_back({identifier, count, activeMatchOrdinal, finalUpdate});
  }

  // Waits for the next answer and returns it ({-1} when none came).
  FindAnswer Next() {
    const size_t seen = taken_;
    if (!RunLoopUntil([&] { return answers.size() > seen; })) {
      return {-1, -1, -1, false};
    }
    return answers[taken_++];
  }

  std::vector<FindAnswer> answers;

 private:
  size_t taken_ = 0;
  IMPLEMENT_REFCOUNTING(FindClient);
};

TEST(FindTest, SearchesCountMatchesAndStepThroughThem) {
  CefRefPtr<FindClient> client = new FindClient();
  Pages()->Put("find/page.html",
               "<title>find</title><p>Kettle</p><p>teapot</p><p>kettle</p>"
               "<p>kettle</p>");
  CefRefPtr<CefBrowser> browser =
      OpenBrowser(client, "enginetest://find/page.html");
  ASSERT_TRUE(browser);
  CefRefPtr<CefBrowserHost> host = browser->GetHost();

  host->Find("kettle", true, false, false);
  FindAnswer first = client->Next();
  EXPECT_EQ(3, first.count);
  EXPECT_EQ(1, first.active);
  EXPECT_TRUE(first.final_update);

  // Follow-ups keep the search's identifier and move the active match.
  host->Find("kettle", true, false, true);
  FindAnswer next = client->Next();
  EXPECT_EQ(first.identifier, next.identifier);
  EXPECT_EQ(2, next.active);
  host->Find("kettle", false, false, true);
  EXPECT_EQ(1, client->Next().active);

  // A case rule, or a text, of its own is a new search.
  host->Find("kettle", true, true, true);
  FindAnswer matching_case = client->Next();
  EXPECT_GT(matching_case.identifier, first.identifier);
  EXPECT_EQ(2, matching_case.count);
  host->Find("spoon", true, false, true);
  FindAnswer none = client->Next();
  EXPECT_GT(none.identifier, matching_case.identifier);
  EXPECT_EQ(0, none.count);
  EXPECT_EQ(0, none.active);

  // After a stop, and for an empty text, nothing more is reported.
  host->StopFinding(true);
  host->Find("", true, false, false);
  host->Find("teapot", true, false, false);
  FindAnswer teapot = client->Next();
  EXPECT_EQ(1, teapot.count);
  EXPECT_GT(teapot.identifier, none.identifier);
  client->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
