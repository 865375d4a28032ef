// A page's title reaches its client at most once a frame, whatever the page
// does: a flood of titles neither holds the browser's main thread nor makes
// every consumer of the title work for each. A page's one change shows at
// once, the page reads back what it set, and the last title always comes.
#include <QWebEnginePage>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/browser_impl.h"
#include "browser/page_title.h"
#include "engine_test_util.h"
#include "include/wrapper/cef_helpers.h"

namespace engine_test {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the titles the engine hands on.
class TitleClient : public TestClient {
 public:
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override {
    CEF_REQUIRE_UI_THREAD();
    TestClient::OnTitleChange(browser, title);
    ++titles_;
  }
  int titles() const { return titles_; }

 private:
  int titles_ = 0;
  IMPLEMENT_REFCOUNTING(TitleClient);
};

// A page that, once started, sets |burst| titles every 4 ms for a second,
// then says "done <first shown at once> <read back>". |write| is how it sets
// each title of the flood; each has whitespace the title reads without.
std::string FloodPage(const std::string& write, int burst) {
  return "<title>ready</title><script>"
         "var element = document.querySelector('title');"
         "function set(text) { " +
         write +
         " }"
         "function startFlood() {"
         "  document.title = 'flood 0';"
         "  var atOnce = element.textContent === 'flood 0';"
         "  var n = 0, end = Date.now() + 1000;"
         "  (function tick() {"
         "    for (var i = 0; i < " +
         std::to_string(burst) +
         "; i++) set(' flood \\n ' + (++n) + ' ');"
         "    if (Date.now() < end) { setTimeout(tick, 4); return; }"
         "    var readBack = document.title === 'flood ' + n;"
         "    setTimeout(function() {"
         "      set('done ' + atOnce + ' ' + readBack); }, 150);"
         "  })();"
         "}"
         "</script>";
}

// Through document.title the page's own world holds the titles back: few
// leave the renderer at all. Written into the title element, each leaves
// it and the engine coalesces them (a flood of those the size of the other
// would hold the web engine's own main thread, as it holds the bare
// engine's).
TEST(PageTitleTest, AFloodOfTitlesReachesTheClientAtMostOnceAFrame) {
  struct Case {
    const char* name;
    std::string write;
    int burst;
    // Titles the web engine reports a second at most, and the client hears.
    int engine_per_second;
    int client_per_second;
  } cases[] = {
      {"setter", "document.title = text;", 200, 10,
       1000 / cefqt::PageTitle::kFrameMs},
      {"text", "element.firstChild.data = text;", 3, 0,
       1000 / cefqt::PageTitle::kFrameMs},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = std::string("title/") + test.name + ".html";
    Pages()->Put(path, FloodPage(test.write, test.burst));
    CefRefPtr<TitleClient> client = new TitleClient();
    CefRefPtr<CefBrowser> browser =
        OpenBrowser(client, std::string(kScheme) + "://" + path);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(RunLoopUntil([&] { return client->last_title() == "ready"; }));
    QWebEnginePage* page =
        static_cast<cefqt::BrowserImpl*>(browser.get())->page();
    int reported = 0;
    QObject::connect(page, &QWebEnginePage::titleChanged, page,
                     [&reported] { ++reported; });
    const int before = client->titles();
    const Clock::time_point start = Clock::now();
    client->RunScript("startFlood();");
    // Each title that leaves the page costs the web engine's main thread
    // its own work: on a busy machine the flood takes long to drain.
    ASSERT_TRUE(RunLoopUntil(
        [&] { return client->last_title().starts_with("done"); }, 60000));
    const double seconds =
        std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ("done true true", client->last_title());
    const int heard = client->titles() - before;
    EXPECT_LE(heard, test.client_per_second * seconds + 4)
        << heard << " titles in " << seconds << " s";
    if (test.engine_per_second) {
      // The slack covers the first title, the last and a busy machine's
      // late timers; without the page's pace thousands leave.
      EXPECT_LE(reported, test.engine_per_second * seconds + 10)
          << reported << " titles left the page in " << seconds << " s";
    }
    QObject::disconnect(page, &QWebEnginePage::titleChanged, page, nullptr);
    client->CloseAndWait();
  }
}

// Records the title the client had heard when the page's loading ended.
class LoadEndTitleClient : public TestClient {
 public:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool is_loading,
                            bool can_go_back,
                            bool can_go_forward) override {
    CEF_REQUIRE_UI_THREAD();
    if (!is_loading)
      titles_at_load_end_.push_back(last_title());
  }
  std::vector<std::string> titles_at_load_end() const {
    return titles_at_load_end_;
  }

 private:
  std::vector<std::string> titles_at_load_end_;
  IMPLEMENT_REFCOUNTING(LoadEndTitleClient);
};

// A title the document took as it loaded reaches the client before its
// load ends, however soon after another: the client (the history) takes a
// document's titles while it loads. With a frame no load outlasts, the
// title is sure to be still waiting for its frame's end when the load ends.
TEST(PageTitleTest, ATitleTakenWhileLoadingComesBeforeTheLoadsEnd) {
  Pages()->Put("title/while-loading.html",
               "<title>first</title><script>"
               "addEventListener('load', function() {"
               "  var text = document.querySelector('title').firstChild;"
               "  text.data = 'second'; text.data = 'third'; });"
               "</script>");
  for (const int frame_ms : {cefqt::PageTitle::kFrameMs, 600000}) {
    SCOPED_TRACE(frame_ms);
    cefqt::PageTitle::SetFrameForTesting(frame_ms);
    CefRefPtr<LoadEndTitleClient> client = new LoadEndTitleClient();
    CefRefPtr<CefBrowser> browser = OpenBrowser(
        client, std::string(kScheme) + "://title/while-loading.html");
    cefqt::PageTitle::SetFrameForTesting(cefqt::PageTitle::kFrameMs);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(
        RunLoopUntil([&] { return !client->titles_at_load_end().empty(); }));
    EXPECT_EQ("third", client->titles_at_load_end().front());
    client->CloseAndWait();
  }
}

class RecordingDelegate : public cefqt::PageTitle::Delegate {
 public:
  void OnPageTitle(const QString& title) override {
    titles.push_back(title.toStdString());
  }
  std::vector<std::string> titles;
};

// The first title after a quiet frame goes at once; those that follow
// within the frame wait for its end and only the last goes. One still
// waiting goes before the page's next address, and none after the close.
TEST(PageTitleTest, ALoneTitleGoesAtOnceAndTheLastOfAFrameAtItsEnd) {
  using Titles = std::vector<std::string>;
  RecordingDelegate delegate;
  // A long frame: a busy machine can't let one end between two calls.
  cefqt::PageTitle title(&delegate, /*frame_ms=*/1000);
  title.OnTitleChanged(QStringLiteral("one"));
  EXPECT_EQ(Titles{"one"}, delegate.titles);
  title.OnTitleChanged(QStringLiteral("two"));
  title.OnTitleChanged(QStringLiteral("three"));
  EXPECT_EQ(Titles{"one"}, delegate.titles);
  ASSERT_TRUE(test_support::RunQtEventsUntil(
      [&] { return delegate.titles.size() == 2; }, 5000));
  EXPECT_EQ((Titles{"one", "three"}), delegate.titles);

  title.OnTitleChanged(QStringLiteral("four"));
  EXPECT_EQ(2u, delegate.titles.size());
  title.Flush();
  EXPECT_EQ((Titles{"one", "three", "four"}), delegate.titles);

  title.OnTitleChanged(QStringLiteral("five"));
  title.Drop();
  // Past the end of the frame it waited for.
  test_support::RunQtEventsUntil([] { return false; }, 1500);
  EXPECT_EQ((Titles{"one", "three", "four"}), delegate.titles);
}

}  // namespace
}  // namespace engine_test
