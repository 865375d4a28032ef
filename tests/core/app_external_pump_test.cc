// Scheduling of the external message pump.

#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "shared/browser/main_message_loop_external_pump.h"

namespace {

// Tests when the external message pump sets timers, runs work and asks for more. A recording
// subclass plays the platform: it notes requests and timers and keeps a pending flag that the base
// class can read back through IsTimerPending. Tests feed it delays or fire its timer by hand, and
// post UI tasks to see whether the engine's work ran. The last test runs the pump made by Create
// until it is told to quit. The constant is a delay that leaves a pending timer alone and
// otherwise ends up as 33.
constexpr int64_t kPlaceholder = INT32_MAX;

// The platform-neutral pump with a recorded timer and recorded requests.
class RecordingPump : public client::MainMessageLoopExternalPump {
 public:
  // Only records, so a request for more work is not acted on and a test sees one step of the
  // scheduling instead of a chain.
  void OnScheduleMessagePumpWork(int64_t delay_ms) override {
    requests.push_back(delay_ms);
  }

  void ScheduleWork(int64_t delay_ms) { OnScheduleWork(delay_ms); }
  void TimerFires() { OnTimerTimeout(); }

  std::vector<int64_t> requests;
  std::vector<int64_t> timers_set;
  int timers_killed = 0;
  bool timer_pending = false;

 protected:
  void SetTimer(int64_t delay_ms) override {
    timers_set.push_back(delay_ms);
    timer_pending = true;
  }
  void KillTimer() override {
    // Counts only kills of a live timer, so a kill made before any timer was set leaves the count
    // at 0.
    if (timer_pending) {
      ++timers_killed;
    }
    timer_pending = false;
  }
  bool IsTimerPending() override { return timer_pending; }
};

TEST(ExternalPumpTest, DelayedWorkSetsACappedTimer) {
  RecordingPump pump;
  // 100 is capped to 33. The later 20 lies under the cap and replaces the pending timer, which
  // accounts for the single kill.
  pump.ScheduleWork(100);
  EXPECT_EQ(std::vector<int64_t>({33}), pump.timers_set);
  pump.ScheduleWork(20);
  EXPECT_EQ(std::vector<int64_t>({33, 20}), pump.timers_set);
  EXPECT_EQ(1, pump.timers_killed);
}

TEST(ExternalPumpTest, PlaceholderKeepsAPendingTimer) {
  RecordingPump pump;
  pump.ScheduleWork(10);
  pump.ScheduleWork(kPlaceholder);
  EXPECT_EQ(std::vector<int64_t>({10}), pump.timers_set);
  EXPECT_EQ(0, pump.timers_killed);
}

TEST(ExternalPumpTest, PlaceholderWithoutTimerWaitsTheLongestDelay) {
  RecordingPump pump;
  pump.ScheduleWork(kPlaceholder);
  EXPECT_EQ(std::vector<int64_t>({33}), pump.timers_set);
}

TEST(ExternalPumpTest, ImmediateWorkRunsAtOnceAndKeepsTheEngineGoing) {
  for (int64_t delay : {0, -5}) {
    // A new pump in each round, so that the recorded vectors start empty for both delays.
    RecordingPump pump;
    bool ran = false;
    CefPostTask(TID_UI, base::BindOnce([](bool* ran) { *ran = true; }, &ran));
    pump.ScheduleWork(delay);
    EXPECT_TRUE(ran) << delay;
    EXPECT_TRUE(pump.timers_set.empty()) << delay;
    // Idle afterwards: asks for work after the longest delay.
    EXPECT_EQ(std::vector<int64_t>({kPlaceholder}), pump.requests) << delay;
  }
}

TEST(ExternalPumpTest, TimerRunsTheWork) {
  RecordingPump pump;
  pump.ScheduleWork(5);
  bool ran = false;
  CefPostTask(TID_UI, base::BindOnce([](bool* ran) { *ran = true; }, &ran));
  pump.TimerFires();
  EXPECT_TRUE(ran);
  // The flag is cleared only in KillTimer, so this also shows that a timeout kills its own timer.
  EXPECT_FALSE(pump.timer_pending);
}

TEST(ExternalPumpTest, WorkAskedForDuringWorkRunsRightAfter) {
  RecordingPump pump;
  int inner_runs = 0;
  // A task that asks for work while the engine is doing work.
  CefPostTask(TID_UI, base::BindOnce(
                          [](RecordingPump* pump, int* inner_runs) {
                            ++*inner_runs;
                            // Reached while the outer ScheduleWork(0) is still on the stack.
                            pump->ScheduleWork(0);
                          },
                          &pump, &inner_runs));
  pump.ScheduleWork(0);
  EXPECT_EQ(1, inner_runs);
  // No nested work; the outer call asks again at once.
  ASSERT_FALSE(pump.requests.empty());
  // Had the inner request been dropped, the last entry would be kPlaceholder, as after idle work.
  EXPECT_EQ(0, pump.requests.back());
}

TEST(ExternalPumpTest, RunEndsAfterQuitAndFinishesPendingWork) {
  std::unique_ptr<client::MainMessageLoopExternalPump> pump =
      client::MainMessageLoopExternalPump::Create();
  EXPECT_EQ(pump.get(), client::MainMessageLoopExternalPump::Get());
  bool late_task_ran = false;
  // A zero timer fires once the event loop is running, so Quit is called from inside Run and not
  // before it.
  QTimer::singleShot(0, [&] {
    pump->Quit();
    // Posted after the quit: the final passes still run it.
    CefPostTask(TID_UI,
                base::BindOnce([](bool* ran) { *ran = true; }, &late_task_ran));
  });
  EXPECT_EQ(0, pump->Run());
  EXPECT_TRUE(late_task_ran);
  // Destroying the pump must also clear the pointer that Get returns.
  pump.reset();
  EXPECT_EQ(nullptr, client::MainMessageLoopExternalPump::Get());
}

}  // namespace
