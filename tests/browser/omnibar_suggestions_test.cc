// The HTML omnibar's suggestions: the text rules, and the list built from a
// real history database in a temporary HOME.

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "browser_test_util.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/bridge/omnibar_suggestions.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace {

using client::PennyloomBookmarksManager;
using client::PennyloomHistoryManager;
using client::pennyloom_http::BuildOmnibarSuggestions;
using client::pennyloom_http::Handler;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Plain text rules are checked first, as functions that need no store; the other tests fill the
// history database, build a suggestion list and compare it. Rows go in through the managers, or
// through raw SQL where the test plays another program, and each write waits for a new millisecond
// so that newest-first order is certain. Describe flattens every suggestion to one line, which
// lets a single matcher check fields, order and the absence of extra rows. Rows must be stored
// before the list is built. The last test asks for the list through the bridge.
TEST(OmnibarTextRulesTest, IsUrlAndNormalizeUrl) {
  struct Case {
    const char* text;
    bool is_url;
    const char* normalized;
  };
  // Edges worth keeping: ports run from 1 to 65535, so 0 and 65536 are refused, and so are an
  // empty port and one with a trailing letter. A bare name with a port, such as printer:631, is
  // refused, while localhost is accepted. The last label of a name may have two or three letters,
  // as in shop.co.uk and shop.com, but one letter (a.b) or seven (a.abcdefg) is refused.
  const Case cases[] = {
      {"shop.com", true, "https://shop.com"},
      {"www.anything goes here", true, "https://www.anything goes here"},
      {"http://x", true, "http://x"},
      {"https://shop.example/a b", true, "https://shop.example/a b"},
      {"example.example.com", false, "https://example.example.com"},
      {"shop.co.uk", true, "https://shop.co.uk"},
      {"127.0.0.1", true, "http://127.0.0.1"},
      // A host and a port: localhost, an IP address or a name with a dot;
      // the first two over http, as browsers load them.
      {"localhost:8080", true, "http://localhost:8080"},
      {"127.0.0.1:8771/start.html", true, "http://127.0.0.1:8771/start.html"},
      {"192.168.100.200:80", true, "http://192.168.100.200:80"},
      {"[::1]:3000/a", true, "http://[::1]:3000/a"},
      {"LocalHost:1?q#f", true, "http://LocalHost:1?q#f"},
      {"en.wikipedia.org:443/wiki", true, "https://en.wikipedia.org:443/wiki"},
      {"localhost:65535", true, "http://localhost:65535"},
      {"localhost:0", false, "http://localhost:0"},
      {"localhost:65536", false, "http://localhost:65536"},
      {"localhost:123456", false, "http://localhost:123456"},
      {"localhost:80x", false, "http://localhost:80x"},
      {"localhost:", false, "http://localhost:"},
      {"printer:631", false, "https://printer:631"},
      {"[::1:80", false, "https://[::1:80"},
      {"shop.com/path/x", true, "https://shop.com/path/x"},
      {"red shoes.com", false, "https://red shoes.com"},
      {".com", false, "https://.com"},
      {"shop.", false, "https://shop."},
      {"a.b", false, "https://a.b"},
      {"a.abcdefg", false, "https://a.abcdefg"},
      {"shoes", false, "https://shoes"},
      {"HTTP://shop.com", true, "https://HTTP://shop.com"},
      {"", false, "https://"},
  };
  for (const Case& c : cases) {
    // Both checks below report the failing row by its text.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Handler::IsUrl(c.text), c.is_url);
    EXPECT_EQ(Handler::NormalizeUrl(c.text), c.normalized);
  }
  // Only ASCII letters are lowered; the Ü keeps its case.
  EXPECT_EQ(Handler::ToLower("SIDEBAR Ünï"), "sidebar Ünï");
}

// The helpers that write rows use ASSERT inside void functions, so a failure there ends the helper
// and marks the test as failed, but the test body itself carries on.
class OmnibarSuggestionsTest : public browser_test::DefaultStorageTest {
 protected:
  OmnibarSuggestionsTest() : DefaultStorageTest("omnibar") {}

  // Spins until the millisecond clock shows another value, so a row written next does not share
  // its time with the row before. Without this, two rows could carry the same time and the
  // newest-first order expected by the tests would be undecided.
  static void Later() {
    const int64_t before = client::GetCurrentTimeMs();
    while (client::GetCurrentTimeMs() == before) {
    }
  }
  void Visit(const std::string& url, const std::string& title) {
    Later();
    ASSERT_TRUE(PennyloomHistoryManager::GetInstance()->AddVisit(url, title));
  }
  // The type is the stored word, "search" or "navigation" in these tests; the url is left empty
  // for searches.
  void Input(const std::string& text,
             const std::string& type,
             const std::string& url) {
    Later();
    ASSERT_TRUE(PennyloomHistoryManager::GetInstance()->AddOmnibarInput(
        text, type, url));
  }
  void Bookmark(const std::string& url, const std::string& title) {
    Later();
    ASSERT_TRUE(
        PennyloomBookmarksManager::GetInstance()->AddBookmark(url, title));
  }
  // A row another program stored, with an address the browser never stores
  // itself.
  void StoredRow(const char* sql,
                 const std::string& url,
                 const std::string& title) {
    Later();
    sqlite3_stmt* insert = nullptr;
    // Bookmarks and visits live in the same history database, so one handle serves both callers.
    // The assertion leaves before anything is bound to a statement that failed to compile.
    ASSERT_EQ(
        SQLITE_OK,
        sqlite3_prepare_v2(
            client::PennyloomStorageManager::GetInstance()->GetHistoryDb(), sql,
            -1, &insert, nullptr));
    // The length of -1 makes SQLite read up to the terminating zero, and SQLITE_TRANSIENT makes it
    // take its own copy of the text.
    sqlite3_bind_text(insert, 1, url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    // Callers must give their SQL three placeholders in the order url, title, time, because the
    // binding goes by position.
    sqlite3_bind_int64(insert, 3, client::GetCurrentTimeMs());
    // This expects rather than asserts, so the statement is still finalized when the insert fails.
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
    sqlite3_finalize(insert);
  }
  void StoredBookmark(const std::string& url, const std::string& title) {
    StoredRow(
        "INSERT INTO bookmarks (url, title, created_time) VALUES (?, ?, ?)",
        url, title);
  }
  void StoredVisit(const std::string& url, const std::string& title) {
    StoredRow("INSERT INTO visits (url, title, visit_time) VALUES (?, ?, ?)",
              url, title);
  }

  // Each suggestion as "type|text|secondaryText|icon|url-or-actionId|score|
  // flag".
  static std::vector<std::string> Describe(const std::string& query) {
    std::vector<std::string> rows;
    CefRefPtr<CefListValue> list = BuildOmnibarSuggestions(query);
    for (size_t i = 0; i < list->GetSize(); ++i) {
      CefRefPtr<CefDictionaryValue> s = list->GetDictionary(i);
      std::string flag;
      for (const char* name :
           {"isCurrentInput", "isRecentInput", "isBookmark", "isHistory"}) {
        // The presence of the key counts, not its value. Names are joined without a separator, so
        // a suggestion with two flags would show up as a different string and fail the match.
        if (s->HasKey(name)) {
          flag += name;
        }
      }
      // A suggestion without a url shows its actionId in that place, and one with neither leaves
      // it empty, which gives the "search||1000" seen in the expected rows.
      rows.push_back(s->GetString("type").ToString() + "|" +
                     s->GetString("text").ToString() + "|" +
                     s->GetString("secondaryText").ToString() + "|" +
                     s->GetString("iconName").ToString() + "|" +
                     (s->HasKey("url") ? s->GetString("url").ToString()
                                       : s->GetString("actionId").ToString()) +
                     "|" + std::to_string(s->GetInt("relevanceScore")) + "|" +
                     flag);
    }
    return rows;
  }
};

// An empty query adds no row for the typed text, so an empty store gives an empty list.
TEST_F(OmnibarSuggestionsTest, EmptyQueryOnAnEmptyDatabase) {
  EXPECT_TRUE(Describe("").empty());
}

// The expected list falls by score: 1000 for the typed text, 300 for remembered inputs, 200 for
// bookmarks and 150 for visits. Within one source the newest comes first, so shop.example precedes
// "shop search", and the kettle precedes the lamp. The desk and both visits match through their
// address, as their titles do not contain "shop".
TEST_F(OmnibarSuggestionsTest, SourcesInOrderWithTheirScoresAndFlags) {
  Visit("https://shop.example/lamp", "Brass lamp");
  // With no title, the suggestion shows the address as its text as well.
  Visit("https://shop.example/kettle", "");
  Bookmark("https://shop.example/desk", "Oak desk");
  Input("shop search", "search", "");
  Input("shop.example", "navigation", "https://shop.example/");

  EXPECT_THAT(
      Describe("shop"),
      ElementsAre(
          "productSearch|shop|Search Pennyloom|search||1000|isCurrentInput",
          "navigation|shop.example|https://shop.example/|clock|"
          "https://shop.example/|300|isRecentInput",
          "recentSearch|shop search|Recent search|clock||300|isRecentInput",
          "navigation|Oak desk|https://shop.example/desk|star|"
          "https://shop.example/desk|200|isBookmark",
          "navigation|https://shop.example/kettle|https://shop.example/"
          "kettle|clock|https://shop.example/kettle|150|isHistory",
          "navigation|Brass lamp|https://shop.example/lamp|clock|"
          "https://shop.example/lamp|150|isHistory"));
}

// A look-alike name is shown in ASCII, an ordinary international one in
// Unicode; what the row loads is the stored address.
TEST_F(OmnibarSuggestionsTest, AddressesAreShownAsTheBrowserNamesSites) {
  // The visits and bookmarks have empty titles, so their display address appears both as text and
  // as secondary text. The empty query lets the rows appear without having to match anything.
  Visit("http://xn--80ak6aa92e.com/", "");
  Visit("https://xn--bcher-kva.de/", "");
  Bookmark("https://xn--pypal-4ve.com/login", "");
  Bookmark("https://xn--r8jz45g.jp/", "");
  // A remembered input keeps its text exactly as typed; only its address is turned into the
  // display form.
  Input("xn--e1afmkfd.xn--p1ai", "navigation",
        "https://xn--e1afmkfd.xn--p1ai/");

  EXPECT_THAT(
      Describe(""),
      ElementsAre(
          "navigation|xn--e1afmkfd.xn--p1ai|https://пример.рф/|clock|"
          "https://xn--e1afmkfd.xn--p1ai/|300|isRecentInput",
          "navigation|https://例え.jp/|https://例え.jp/|star|"
          "https://xn--r8jz45g.jp/|200|isBookmark",
          "navigation|https://xn--pypal-4ve.com/login|https://"
          "xn--pypal-4ve.com/login|star|https://xn--pypal-4ve.com/login|200|"
          "isBookmark",
          "navigation|https://bücher.de/|https://bücher.de/|clock|"
          "https://xn--bcher-kva.de/|150|isHistory",
          "navigation|http://xn--80ak6aa92e.com/|http://xn--80ak6aa92e.com/|"
          "clock|http://xn--80ak6aa92e.com/|150|isHistory"));
}

// A suggestion opens what it names: of stored addresses, only web ones are
// offered.
TEST_F(OmnibarSuggestionsTest, OnlyWebAddressesAreOfferedFromTheStore) {
  // Each of these rows contains "shop", so its absence from the list comes from its scheme and not
  // from a failed match.
  StoredBookmark("javascript:document.title='shop'", "Shop script");
  StoredBookmark("pennyloom://app/profiles?shop", "Shop profiles");
  StoredBookmark("file:///home/shop.html", "Shop file");
  // An upper-case scheme still counts as a web address, and the address is offered in its stored
  // spelling.
  Bookmark("HTTPS://shop.example/desk", "Shop desk");
  // The history manager accepts this address, so the filtering happens when the list is built and
  // not when the visit is stored.
  Visit("ftp://shop.example/list", "Shop list");
  // A web address wrapped in another scheme does not count as one.
  StoredVisit("view-source:https://shop.example/", "Shop source");
  Visit("http://shop.example/lamp", "Shop lamp");

  EXPECT_THAT(
      Describe("shop"),
      ElementsAre(
          "productSearch|shop|Search Pennyloom|search||1000|isCurrentInput",
          "navigation|Shop desk|HTTPS://shop.example/desk|star|"
          "HTTPS://shop.example/desk|200|isBookmark",
          "navigation|Shop lamp|http://shop.example/lamp|clock|"
          "http://shop.example/lamp|150|isHistory"));
}

TEST_F(OmnibarSuggestionsTest, DeduplicationRules) {
  // A bookmark whose url is the exact query is not offered; one whose url is
  // only the normalised query is.
  StoredBookmark("shop.com", "Exact text");
  Bookmark("https://shop.com", "Normalised");
  // A visit of a bookmarked address is never offered as history, but two
  // visits of another address both are.
  Visit("https://shop.com", "Visit of bookmark");
  // Same address, different titles: both rows are expected, with "A again" first because it is
  // newer.
  Visit("https://shop.com/a", "A");
  Visit("https://shop.com/a", "A again");
  // A remembered input equal to the query follows the typed text.
  Input("shop.com", "navigation", "https://shop.com/");

  EXPECT_THAT(
      Describe("shop.com"),
      ElementsAre("navigation|shop.com|Go to site|globe|https://shop.com|"
                  "1000|isCurrentInput",
                  "navigation|shop.com|https://shop.com/|clock|"
                  "https://shop.com/|300|isRecentInput",
                  "navigation|Normalised|https://shop.com|star|"
                  "https://shop.com|200|isBookmark",
                  "navigation|A again|https://shop.com/a|clock|"
                  "https://shop.com/a|150|isHistory",
                  "navigation|A|https://shop.com/a|clock|https://shop.com/a|"
                  "150|isHistory"));
}

// Case does not matter and words are found inside longer ones: "design" contains "sign" and so
// offers sign-in. One query can bring up several commands.
TEST_F(OmnibarSuggestionsTest, CommandsByWords) {
  struct Case {
    const char* query;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {"Sign up", {"sign-in"}},
      {"design", {"sign-in"}},
      {"side panel", {"toggle-sidebar"}},
      {"SIDEBAR LOGIN", {"toggle-sidebar", "sign-in"}},
      {"shoes", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> commands;
    CefRefPtr<CefListValue> list = BuildOmnibarSuggestions(c.query);
    for (size_t i = 0; i < list->GetSize(); ++i) {
      CefRefPtr<CefDictionaryValue> suggestion = list->GetDictionary(i);
      // Other suggestions, such as the row for the typed text, are skipped; only commands are
      // collected.
      if (suggestion->GetString("type") == "action") {
        // Commands score below the 150 of a visit, the lowest score among the stored sources.
        EXPECT_EQ(suggestion->GetInt("relevanceScore"), 70);
        commands.push_back(suggestion->GetString("actionId"));
      }
    }
    // For "shoes" the expected list is empty, which requires that no command is offered at all.
    EXPECT_THAT(commands, ElementsAreArray(c.commands));
  }
}

// An absent query is refused, while an empty one is a valid request. It is answered with an empty
// list because this test stores nothing.
TEST_F(OmnibarSuggestionsTest, TheActionNeedsItsQuery) {
  bridge_test::BridgeAsker asker;
  const bridge_test::Answer missing =
      asker.Ask(R"({"action":"omnibarGetSuggestions"})");
  EXPECT_TRUE(missing.taken);
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.text, "Missing required parameter: query");
  const bridge_test::Answer empty =
      asker.Ask(R"({"action":"omnibarGetSuggestions","query":""})");
  EXPECT_EQ(empty.text, R"({"success":true,"suggestions":[]})");
}

}  // namespace
