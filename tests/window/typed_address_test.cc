// An address asked for in the omnibar that takes its time: the omnibar
// shows it while it loads, as Chromium does, in its tab only, until the
// page commits (then the page's address) or the load is stopped (then the
// address of the page still shown).

#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "support/thread_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kFieldScript[] = "document.getElementById('input').value";

class TypedAddressTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TabbedWindowTest::SetUp());
    ASSERT_TRUE(RunUntil([&] {
      return ShowsLoaded(views_->GetOmnibarHtml()->GetBrowser(),
                         "pennyloom://omnibar/");
    }));
  }

  // What the omnibar's field shows once it shows |url|'s address; else what
  // it shows last.
  std::string FieldOnceItShows(const std::string& url) {
    const std::string wanted = PennyloomOmnibarHtml::DisplayTextForAddress(url);
    std::string shown;
    RunUntil([&] {
      shown = Evaluate(views_->GetOmnibarHtml()->GetBrowser()->GetMainFrame(),
                       kFieldScript);
      return shown == wanted;
    });
    return shown;
  }
  static std::string Shown(const std::string& url) {
    return PennyloomOmnibarHtml::DisplayTextForAddress(url);
  }
};

TEST_F(TypedAddressTest, TheOmnibarShowsATypedAddressWhileItLoads) {
  test_support::ThreadHttpServer server;
  for (const char* path : {"/slow", "/stopped"}) {
    server.Put(path, "<html><head><title>Slow</title></head>slow</html>");
    server.Hold(path);
  }
  const std::string first = PageUrl("Kettles");
  tabs_->NavigateActiveTab(first);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(first); }));
  ASSERT_EQ(Shown(first), FieldOnceItShows(first));

  // Return on a typed address: the omnibar has the tab load it.
  const std::string slow = server.Url("/slow");
  tabs_->LoadInTab(tabs_->GetActiveBrowserView(), slow);
  ASSERT_TRUE(RunUntil([&] { return server.Count("GET", "/slow") == 1; }));
  EXPECT_EQ(Shown(slow), FieldOnceItShows(slow));

  // Another tab shows its own address; back, the typed one again.
  const std::string other = PageUrl("Cups");
  tabs_->CreateTab(other, -1);
  tabs_->ActivateTab(1);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(other); }));
  EXPECT_EQ(Shown(other), FieldOnceItShows(other));
  tabs_->ActivateTab(0);
  EXPECT_EQ(Shown(slow), FieldOnceItShows(slow));

  // The page commits: its address.
  server.Release("/slow");
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(slow); }));
  EXPECT_EQ(Shown(slow), FieldOnceItShows(slow));

  // A typed address stopped before it commits: the address of the page
  // still shown.
  const std::string stopped = server.Url("/stopped");
  tabs_->LoadInTab(tabs_->GetActiveBrowserView(), stopped);
  ASSERT_TRUE(RunUntil([&] { return server.Count("GET", "/stopped") == 1; }));
  EXPECT_EQ(Shown(stopped), FieldOnceItShows(stopped));
  tabs_->GetActiveBrowser()->StopLoad();
  EXPECT_EQ(Shown(slow), FieldOnceItShows(slow));
  server.Release("/stopped");
}

}  // namespace
}  // namespace client::window_test
