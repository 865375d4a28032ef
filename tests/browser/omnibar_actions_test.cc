// The omnibar and navigation actions put to the bridge by a real product
// page, with no window to act on, over a real history database in a
// temporary HOME: the answers, the refusals and what is remembered.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "browser_test_util.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"

namespace {

using client::OmnibarInput;
using client::PennyloomBookmarksManager;
using client::PennyloomHistoryManager;

// Each request goes to the bridge as JSON text and its reply is compared with an exact string; the
// history and bookmark managers are then read directly to see what the requests left behind. The
// fixture folds success and failure into one string, so a single table can hold both kinds of
// answer. Rows of a table share one store, so an earlier row can change what a later one answers,
// and the checks after the loop cover the table as a whole. The last test needs no store and calls
// the typed address rule directly.
constexpr char kSucceeded[] = R"({"success":true})";

class OmnibarActionsTest : public browser_test::DefaultStorageTest {
 protected:
  OmnibarActionsTest() : DefaultStorageTest("omnibar-actions") {}

  // The Success text, or "failure:<message>".
  std::string Ask(const std::string& request) {
    // A request that the bridge does not take is recorded as a failure without stopping, so the
    // remaining rows of a table still run and the message names the request.
    const bridge_test::Answer answer = asker_.Ask(request);
    EXPECT_TRUE(answer.taken) << request;
    return answer.success ? answer.text : "failure:" + answer.text;
  }

  // The order is the one the manager returns, because the tests compare it too. The limit of 20 is
  // above the number of inputs a test here stores, at most four, so nothing expected is cut off.
  // An input's own address is left out of the row.
  static std::vector<std::string> Inputs() {
    std::vector<std::string> rows;
    for (const OmnibarInput& input :
         PennyloomHistoryManager::GetInstance()->GetRecentOmnibarInputs("",
                                                                        20)) {
      rows.push_back(input.input_type + ":" + input.input_text);
    }
    return rows;
  }

  bridge_test::BridgeAsker asker_;
};

// Shows that a value of the wrong type is refused like an absent one: suggestions given as a
// string, or suggestion given as an array, gets the "Missing required parameter" text. An empty
// value counts as present, so an empty url succeeds, as does an empty suggestions list once
// selectedIndex is there.
TEST_F(OmnibarActionsTest, RefusalsAndAnswersWithoutAWindow) {
  const struct {
    const char* request;
    const char* answer;
  } kCases[] = {
      {R"({"action":"omnibarNavigate"})",
       "failure:Missing required parameter: url"},
      {R"({"action":"omnibarSearch"})",
       "failure:Missing required parameter: query"},
      {R"({"action":"omnibarAction"})",
       "failure:Missing required parameter: actionId"},
      {R"({"action":"omnibarShowDropdown","suggestions":[]})",
       "failure:Missing required parameters: suggestions, selectedIndex"},
      {R"({"action":"omnibarShowDropdown","suggestions":"x","selectedIndex":0})",
       "failure:Missing required parameters: suggestions, selectedIndex"},
      {R"({"action":"omnibarSelectSuggestion"})",
       "failure:Missing required parameter: index"},
      {R"({"action":"omnibarDeleteSuggestion"})",
       "failure:Missing required parameter: suggestion"},
      {R"({"action":"omnibarDeleteSuggestion","suggestion":[1]})",
       "failure:Missing required parameter: suggestion"},
      // Typed input never loads script, data or unknown schemes.
      {R"({"action":"omnibarNavigate","url":"javascript:void 0"})",
       "failure:URL not allowed"},
      {R"({"action":"omnibarNavigate","url":"JavaScript:void 0"})",
       "failure:URL not allowed"},
      {R"({"action":"omnibarNavigate","url":"data:text/html,x"})",
       "failure:URL not allowed"},
      {R"({"action":"omnibarNavigate","url":"https://tests/page.html"})",
       kSucceeded},
      {R"({"action":"omnibarNavigate","url":"file:///tmp/a.html"})",
       kSucceeded},
      {R"({"action":"omnibarNavigate","url":"about:version"})", kSucceeded},
      {R"({"action":"omnibarNavigate","url":""})", kSucceeded},
      {R"({"action":"omnibarSearch","query":"red shoes"})", kSucceeded},
      {R"({"action":"omnibarAction","actionId":"toggle-sidebar"})", kSucceeded},
      {R"({"action":"omnibarExpeditionClicked"})", kSucceeded},
      {R"({"action":"omnibarFocusChanged"})", kSucceeded},
      {R"({"action":"omnibarShowDropdown","suggestions":[],"selectedIndex":0})",
       kSucceeded},
      {R"({"action":"omnibarHideDropdown"})", kSucceeded},
      {R"({"action":"omnibarSelectSuggestion","index":3})", kSucceeded},
      {R"({"action":"navigationBack"})", kSucceeded},
      {R"({"action":"navigationForward"})", kSucceeded},
      {R"({"action":"navigationReload"})", kSucceeded},
      {R"({"action":"navigationStop"})", kSucceeded},
  };
  for (const auto& c : kCases) {
    // One side is a std::string, so the texts are compared, not the pointers.
    EXPECT_EQ(c.answer, Ask(c.request)) << c.request;
    // Inputs are ordered by their millisecond: each gets one of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Refused addresses and the empty one are not remembered; the rest are,
  // newest first.
  EXPECT_EQ(Inputs(), (std::vector<std::string>{
                          "search:red shoes", "navigation:about:version",
                          "navigation:file:///tmp/a.html",
                          "navigation:https://tests/page.html"}));
}

// The flags of a suggestion choose which store loses a row, and "deleted" tells whether a row was
// there to lose. Finding nothing to delete is still a success.
TEST_F(OmnibarActionsTest, DeletesTheSourceOfASuggestion) {
  PennyloomHistoryManager* history = PennyloomHistoryManager::GetInstance();
  // Two inputs share a text but differ in type, and the third only starts with that text. No pause
  // is needed between them, because just one survives and its order is not compared.
  ASSERT_TRUE(history->AddOmnibarInput("red shoes", "search", ""));
  ASSERT_TRUE(history->AddOmnibarInput("red shoes", "navigation", "x"));
  ASSERT_TRUE(history->AddOmnibarInput("red shoes 2", "search", ""));
  ASSERT_TRUE(history->AddVisit("https://shop.example/a", "A"));
  ASSERT_TRUE(PennyloomBookmarksManager::GetInstance()->AddBookmark(
      "https://shop.example/b", "B"));

  // The order matters: the second row removes the visit, so the identical third row answers false.
  // The bookmark row without a url deletes nothing and leaves the real bookmark for the row after
  // it. The last row names an existing input but carries no flag, so that input stays.
  const struct {
    const char* suggestion;
    const char* answer;
  } kCases[] = {
      {R"({"text":"red shoes","isRecentInput":true,"isHistory":true})",
       R"({"deleted":true,"success":true})"},
      {R"({"text":"A","url":"https://shop.example/a","isHistory":true})",
       R"({"deleted":true,"success":true})"},
      {R"({"text":"A","url":"https://shop.example/a","isHistory":true})",
       R"({"deleted":false,"success":true})"},
      {R"({"isBookmark":true})", R"({"deleted":false,"success":true})"},
      {R"({"url":"https://shop.example/b","isBookmark":true})",
       R"({"deleted":true,"success":true})"},
      {R"({"text":"red shoes 2"})", R"({"deleted":false,"success":true})"},
  };
  for (const auto& c : kCases) {
    // The suggestion is spliced in as raw JSON, and the final brace closes the outer request
    // object.
    EXPECT_EQ(c.answer,
              Ask(std::string(
                      R"({"action":"omnibarDeleteSuggestion","suggestion":)") +
                  c.suggestion + "}"))
        << c.suggestion;
  }
  // The first row removed both the search and the navigation input reading "red shoes", so
  // deletion goes by the whole text and ignores the type; "red shoes 2" does not match.
  EXPECT_EQ(Inputs(), std::vector<std::string>{"search:red shoes 2"});
  EXPECT_TRUE(history->SearchVisits("shop.example", 10).empty());
  EXPECT_TRUE(PennyloomBookmarksManager::GetInstance()
                  ->SearchBookmarks("", 10)
                  .empty());
}

TEST(TypedAddressRuleTest, SchemesAPersonMayLoad) {
  using client::IsAllowedTypedURL;
  for (const char* url :
       {"http://a.example", "HTTPS://a.example", "https://tests/x",
        "file:///tmp/x", "about:blank", "about:version", "pennyloom://app/"}) {
    EXPECT_TRUE(IsAllowedTypedURL(url)) << url;
  }
  for (const char* url : {"javascript:alert(1)", " javascript:x", "data:,x",
                          "blob:https://a/x", "chrome://version", "ftp://x"}) {
    EXPECT_FALSE(IsAllowedTypedURL(url)) << url;
  }
}

}  // namespace
