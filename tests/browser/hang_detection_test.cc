// Hang detection on real pages: a looping page is reported unresponsive, and
// the hang page's "terminate" answer ends that renderer only.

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

}  // namespace
