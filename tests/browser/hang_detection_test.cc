// Hang detection on real pages: a looping page is reported unresponsive, and
// the hang page's "terminate" answer ends that renderer only; a renderer that
// was killed is reported as terminated, never as hung.

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "hang_monitor/hang_monitor.h"
#include "include/cef_task_manager.h"
#include "test_page_client.h"

namespace {

using browser_test::RunUntil;
using browser_test::TestPageClient;

class HangDetectionTest : public testing::Test {
 protected:
  void TearDown() override { cefqt::SetHangDeadlineForTesting(15000); }
};

TEST_F(HangDetectionTest, LoopingPageIsTerminatedAndOthersLive) {
  CefRefPtr<TestPageClient> hung = new TestPageClient();
  CefRefPtr<TestPageClient> bystander = new TestPageClient();
  ASSERT_TRUE(hung->Open("https://tests/hang"));
  ASSERT_TRUE(bystander->Open("https://tests/binding"));
  ASSERT_NE(CefTaskManager::GetTaskManager()->GetTaskIdForBrowserId(
                hung->browser()->GetIdentifier()),
            CefTaskManager::GetTaskManager()->GetTaskIdForBrowserId(
                bystander->browser()->GetIdentifier()));
  EXPECT_EQ("ok:", hung->Query("'HangTest:setterminate'"));
  EXPECT_FALSE(hung->browser()->GetHost()->IsRenderProcessUnresponsive());
  // Short enough for a test, long enough for a loaded page on a busy host.
  cefqt::SetHangDeadlineForTesting(1000);

  hung->browser()->GetMainFrame()->ExecuteJavaScript("hang();", "", 0);
  ASSERT_TRUE(RunUntil([&] { return hung->terminations() > 0; }))
      << hung->unresponsive_reports();
  EXPECT_GE(hung->unresponsive_reports(), 1);
  EXPECT_EQ(0, bystander->terminations());
  EXPECT_EQ("ok:cba", bystander->Query("'BindingTest:abc'"));
  EXPECT_EQ(0, bystander->unresponsive_reports());
  hung->Close();
  bystander->Close();
}

// Work that comes while a ping is out (a click's release right after the
// press that sent it, a second script) and hangs the page only after the
// renderer has answered that ping: the page is asked again, and its
// renderer ended.
TEST_F(HangDetectionTest, WorkGivenWhileAPingIsOutIsCoveredToo) {
  CefRefPtr<TestPageClient> page = new TestPageClient();
  ASSERT_TRUE(page->Open("https://tests/hang"));
  EXPECT_EQ("ok:", page->Query("'HangTest:setterminate'"));
  cefqt::SetHangDeadlineForTesting(1000);
  // A rest longer than the pings' spacing: the next work is asked at once.
  ASSERT_EQ("yes",
            page->RunAndWaitForTitle("setTimeout(function() { document.title = "
                                     "'rested:yes'; }, 600);",
                                     "rested:"));
  const int id = page->browser()->GetIdentifier();
  const int before = cefqt::HangPingsSentForTesting(id);
  CefRefPtr<CefFrame> frame = page->browser()->GetMainFrame();
  frame->ExecuteJavaScript("document.title = 'working';", "", 0);
  ASSERT_EQ(before + 1, cefqt::HangPingsSentForTesting(id));
  frame->ExecuteJavaScript("setTimeout(hang, 100);", "", 0);
  EXPECT_TRUE(RunUntil([&] { return page->terminations() > 0; }))
      << "the hung renderer was not ended";
  page->Close();
}

// The page whose renderer is killed hears of it once, as a killed renderer,
// and is never called unresponsive: not while a hung bystander is reported
// twice, each time after a whole deadline.
TEST_F(HangDetectionTest, KilledRendererIsReportedAsGoneNotAsHung) {
  CefRefPtr<TestPageClient> killed = new TestPageClient();
  CefRefPtr<TestPageClient> hung = new TestPageClient();
  ASSERT_TRUE(killed->Open("https://tests/hang"));
  ASSERT_TRUE(hung->Open("https://tests/hang"));
  CefRefPtr<CefTaskManager> tasks = CefTaskManager::GetTaskManager();
  const int64_t killed_task =
      tasks->GetTaskIdForBrowserId(killed->browser()->GetIdentifier());
  const int64_t hung_task =
      tasks->GetTaskIdForBrowserId(hung->browser()->GetIdentifier());
  ASSERT_NE(killed_task, hung_task);
  // Were it taken for a hang, the page's action would end a renderer.
  EXPECT_EQ("ok:", killed->Query("'HangTest:setterminate'"));
  EXPECT_EQ("ok:", hung->Query("'HangTest:setwait'"));
  cefqt::SetHangDeadlineForTesting(1000);

  ASSERT_TRUE(tasks->KillTask(killed_task));
  ASSERT_TRUE(RunUntil([&] { return killed->terminations() > 0; }));
  EXPECT_TRUE(killed->last_termination_status() == TS_PROCESS_WAS_KILLED ||
              killed->last_termination_status() == TS_PROCESS_CRASHED)
      << killed->last_termination_status();

  hung->browser()->GetMainFrame()->ExecuteJavaScript("hang();", "", 0);
  ASSERT_TRUE(RunUntil([&] { return hung->unresponsive_reports() >= 2; }));
  EXPECT_EQ(0, killed->unresponsive_reports());
  EXPECT_EQ(1, killed->terminations());
  EXPECT_FALSE(killed->browser()->GetHost()->IsRenderProcessUnresponsive());

  ASSERT_TRUE(tasks->KillTask(hung_task));
  ASSERT_TRUE(RunUntil([&] { return hung->terminations() > 0; }));
  killed->Close();
  hung->Close();
}

// Pings wake the renderer and the browser: a page at rest gets none, a page
// given work (here a script the browser runs) is asked once.
TEST_F(HangDetectionTest, RestingPageIsNotPingedAndWorkedPageIs) {
  CefRefPtr<TestPageClient> page = new TestPageClient();
  ASSERT_TRUE(page->Open("https://tests/binding"));
  const int id = page->browser()->GetIdentifier();
  cefqt::SetHangDeadlineForTesting(400);
  const int before = cefqt::HangPingsSentForTesting(id);
  // The page rests for several deadlines on its own clock; the script that
  // starts the rest is work, worth one ping.
  ASSERT_EQ("yes",
            page->RunAndWaitForTitle("setTimeout(function() { document.title = "
                                     "'rested:yes'; }, 2000);",
                                     "rested:"));
  EXPECT_LE(cefqt::HangPingsSentForTesting(id) - before, 1);
  const int rested = cefqt::HangPingsSentForTesting(id);
  page->browser()->GetMainFrame()->ExecuteJavaScript("1;", "", 0);
  EXPECT_TRUE(RunUntil(
      [&] { return cefqt::HangPingsSentForTesting(id) == rested + 1; }));
  EXPECT_EQ(0, page->unresponsive_reports());
  page->Close();
}

}  // namespace
