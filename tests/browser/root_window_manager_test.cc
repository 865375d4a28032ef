// Life cycle of the root window manager with root windows of the tests'
// own: the active window, tracked browsers, closing everything, and the
// quit that comes exactly when nothing is left.

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/root_window_manager.h"

namespace {

using browser_test::FakeRootWindow;
using browser_test::FakeRootWindowFactory;
using browser_test::GetTestMessageLoop;
using browser_test::RunPendingUITasks;

// Exercises the window manager obtained from MainContext with fake root windows, and judges it by
// three things: which window it calls active, which close requests the fakes recorded, and how
// often the test message loop was asked to quit. The manager and the loop are not owned by the
// fixture, so each test starts from a noted quit count and ends by force-closing what is still
// open. Window closing and quitting may go through posted tasks, so a count is read only after
// those have run. The final test leaves the manager out and checks on which thread a window's last
// release destroys it.
class RootWindowManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    manager_ = client::MainContext::Get()->GetRootWindowManager();
    // Runs leftover tasks before the count is taken, so a quit they request falls into the
    // baseline and not into this test's result.
    RunPendingUITasks();
    quits_at_start_ = GetTestMessageLoop()->quit_requests;
  }

  void TearDown() override {
    // Forced, so nothing stays open for the next test; the tasks this posts are run before the
    // fixture goes away.
    manager_->CloseAllWindows(true);
    RunPendingUITasks();
  }

  // The returned reference keeps the window readable after the manager has let go of it. The
  // downcast holds only as long as the manager builds FakeRootWindow objects.
  scoped_refptr<FakeRootWindow> OpenWindow() {
    auto window = manager_->CreateRootWindow(
        std::make_unique<client::RootWindowConfig>());
    return static_cast<FakeRootWindow*>(window.get());
  }

  // Quit requests since the test began, once posted tasks have run.
  int Quits() {
    RunPendingUITasks();
    // With 4 requests at the start and 5 now the result is 1, so tests can expect exact numbers
    // whatever ran before them.
    return GetTestMessageLoop()->quit_requests - quits_at_start_;
  }

  // As a member it exists before SetUp runs and until after TearDown, which covers every window a
  // test opens.
  FakeRootWindowFactory factory_;
  client::RootWindowManager* manager_ = nullptr;
  int quits_at_start_ = 0;
};

TEST_F(RootWindowManagerTest, FirstWindowIsActiveAndOpensTheMainUrl) {
  auto first = OpenWindow();
  auto second = OpenWindow();
  // Opening the second window does not take the active place from the first; only the activation
  // report below does.
  EXPECT_EQ(first, manager_->GetActiveRootWindow());
  EXPECT_EQ(client::MainContext::Get()->GetMainURL(nullptr), first->url);

  manager_->OnRootWindowActivated(second.get());
  EXPECT_EQ(second, manager_->GetActiveRootWindow());
}

TEST_F(RootWindowManagerTest, ClosingTheActiveWindowLeavesNoneActive) {
  auto first = OpenWindow();
  auto second = OpenWindow();
  first->Close(false);
  // The second window is still open but is not promoted: there is no active window until one
  // reports its activation.
  EXPECT_EQ(nullptr, manager_->GetActiveRootWindow());
  EXPECT_EQ(0, Quits());

  manager_->OnRootWindowActivated(second.get());
  EXPECT_EQ(second, manager_->GetActiveRootWindow());

  second->Close(false);
  EXPECT_EQ(1, Quits());
}

TEST_F(RootWindowManagerTest, TrackedBrowserKeepsTheApplicationAlive) {
  auto window = OpenWindow();
  // Browser 101 has no root window here and is known to the manager only by this report. The 0
  // stands where the next test names an opener.
  manager_->OtherBrowserCreated(101, 0);
  window->Close(false);
  EXPECT_EQ(0, Quits());

  manager_->OtherBrowserClosed(101, 0);
  EXPECT_EQ(1, Quits());
}

TEST_F(RootWindowManagerTest, LastTrackedPopupOfAnOpenerEndsTheApplication) {
  // No root window is open in this test, so these two popups of browser 7 alone hold off the quit:
  // closing 201 leaves 202, and closing 202 leaves nothing.
  manager_->OtherBrowserCreated(201, 7);
  manager_->OtherBrowserCreated(202, 7);
  manager_->OtherBrowserClosed(201, 7);
  EXPECT_EQ(0, Quits());
  manager_->OtherBrowserClosed(202, 7);
  EXPECT_EQ(1, Quits());
}

TEST_F(RootWindowManagerTest, CloseAllWindowsFromAnotherThread) {
  auto first = OpenWindow();
  auto second = OpenWindow();
  CefPostTask(TID_IO, base::BindOnce(
                          [](client::RootWindowManager* manager) {
                            // Not forced, unlike the call in TearDown, so the true that each
                            // window records below does not simply repeat this argument.
                            manager->CloseAllWindows(false);
                          },
                          manager_));
  ASSERT_TRUE(browser_test::RunUntil([&] {
    return !first->close_requests.empty() && !second->close_requests.empty();
  }));
  // Once their pages have agreed (these windows have none) the windows
  // close without asking again.
  EXPECT_EQ(std::vector<bool>({true}), first->close_requests);
  EXPECT_EQ(std::vector<bool>({true}), second->close_requests);
  // Two windows closed but one quit: it follows the last close, not each of them.
  EXPECT_EQ(1, Quits());
}

// Runs |report| on the IO thread and waits until what it posted to the main
// thread has run.
void ReportFromIOThread(void (*report)(client::RootWindowManager*),
                        client::RootWindowManager* manager) {
  std::atomic<bool> reported{false};
  CefPostTask(TID_IO, base::BindOnce(
                          [](void (*report)(client::RootWindowManager*),
                             client::RootWindowManager* manager,
                             std::atomic<bool>* reported) {
                            // The flag is set after the report returns, so whoever sees it set
                            // knows that anything the report posted is already queued.
                            report(manager);
                            *reported = true;
                          },
                          report, manager, &reported));
  // A fatal assertion needs a function returning void, and it ends only this helper, not the test
  // that called it.
  ASSERT_TRUE(browser_test::RunUntil([&] { return reported.load(); }));
  // The main-thread half was posted before this.
  RunPendingUITasks();
}

TEST_F(RootWindowManagerTest, TrackedBrowsersReportedFromOtherThreads) {
  auto window = OpenWindow();
  ReportFromIOThread(
      [](client::RootWindowManager* m) { m->OtherBrowserCreated(301, 0); },
      manager_);
  window->Close(false);
  // The window is gone, so the 0 shows that the creation reported from the IO thread was counted.
  EXPECT_EQ(0, Quits());
  ReportFromIOThread(
      [](client::RootWindowManager* m) { m->OtherBrowserClosed(301, 0); },
      manager_);
  EXPECT_EQ(1, Quits());
}

TEST_F(RootWindowManagerTest, PopupNotYetShownIsAbortedWithItsOpener) {
  auto window = OpenWindow();
  CefPopupFeatures features;
  CefWindowInfo window_info;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  auto popup = manager_->CreateRootWindowAsPopup(
      /*use_views=*/true, /*use_alloy_style=*/false, /*with_controls=*/true,
      /*with_osr=*/false, /*opener_browser_id=*/7, /*popup_id=*/3,
      /*is_devtools=*/false, features, window_info, client, settings);
  ASSERT_TRUE(popup);
  // A popup id of -1 matches any popup of the given opener, while 4 fails against the real id 3.
  // An ordinary window does not match even the -1.
  EXPECT_TRUE(popup->IsPopupIdMatch(7, -1));
  EXPECT_TRUE(popup->IsPopupIdMatch(7, 3));
  EXPECT_FALSE(popup->IsPopupIdMatch(7, 4));
  EXPECT_FALSE(window->IsPopupIdMatch(7, -1));

  // Every popup of browser 7: this one never got its window, so it is gone
  // at once, without being asked to close.
  manager_->AbortOrClosePopup(7, -1);
  // The local reference keeps the popup alive here, so its recorded requests can be read after the
  // abort.
  auto* fake_popup = static_cast<FakeRootWindow*>(popup.get());
  EXPECT_TRUE(fake_popup->close_requests.empty());

  window->Close(false);
  // The aborted popup no longer counts; otherwise closing the opener's window would not bring the
  // quit.
  EXPECT_EQ(1, Quits());
}

TEST_F(RootWindowManagerTest, ShownPopupIsClosedWithItsOpener) {
  auto window = OpenWindow();
  CefPopupFeatures features;
  CefWindowInfo window_info;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  // Same argument order as in the test above: opener 9, popup 1.
  auto popup = manager_->CreateRootWindowAsPopup(true, false, true, false, 9, 1,
                                                 false, features, window_info,
                                                 client, settings);
  auto* fake_popup = static_cast<FakeRootWindow*>(popup.get());
  // This call makes the difference from the aborted popup: with a window in place, the popup is
  // asked to close, unforced, and records one false.
  fake_popup->MarkWindowCreated();
  manager_->AbortOrClosePopup(9, 1);
  EXPECT_EQ(std::vector<bool>({false}), fake_popup->close_requests);
  EXPECT_EQ(0, Quits());
  window->Close(false);
  EXPECT_EQ(1, Quits());
}

TEST_F(RootWindowManagerTest, RequestContextIsSharedAndHandedOver) {
  CefRefPtr<CefRequestContext> first = manager_->GetRequestContext();
  ASSERT_TRUE(first);
  CefRefPtr<CefRequestContext> handed;
  // The callback writes through a pointer to the local, so the result is read only once it has
  // arrived.
  manager_->GetRequestContext(base::BindOnce(
      [](CefRefPtr<CefRequestContext>* out,
         CefRefPtr<CefRequestContext> context) { *out = context; },
      &handed));
  ASSERT_TRUE(browser_test::RunUntil([&] { return handed != nullptr; }));
  // Compares the contexts behind the references, not the pointers.
  EXPECT_TRUE(handed->IsSame(first));
}

}  // namespace

namespace {

// A root window that records on which thread it was deleted.
class DeletionRecordingWindow : public FakeRootWindow {
 public:
  DeletionRecordingWindow(std::atomic<int>* deleted_on_ui)
      : FakeRootWindow(false), deleted_on_ui_(deleted_on_ui) {}
  // Together with the initial -1 this gives three states: not deleted yet, deleted elsewhere (0),
  // deleted on the main thread (1).
  ~DeletionRecordingWindow() override {
    *deleted_on_ui_ = CefCurrentlyOn(TID_UI) ? 1 : 0;
  }

 private:
  std::atomic<int>* deleted_on_ui_;
};

TEST(RootWindowDeletionTest, LastReleaseOnAnotherThreadDeletesOnTheMainThread) {
  std::atomic<int> deleted_on_ui{-1};
  std::atomic<bool> released{false};
  scoped_refptr<client::RootWindow> window =
      new DeletionRecordingWindow(&deleted_on_ui);
  // Moving the reference into the task leaves the test without one, so the release on the IO
  // thread is really the last.
  CefPostTask(TID_IO, base::BindOnce(
                          [](scoped_refptr<client::RootWindow> window,
                             std::atomic<bool>* released) {
                            // The last reference goes here, on the IO thread.
                            window = nullptr;
                            *released = true;
                          },
                          std::move(window), &released));
  // Both conditions are needed, because the deletion can come later than the release; waiting here
  // also lets the main thread run it.
  ASSERT_TRUE(browser_test::RunUntil(
      [&] { return released.load() && deleted_on_ui.load() != -1; }));
  EXPECT_EQ(1, deleted_on_ui);
}

}  // namespace
