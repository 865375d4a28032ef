// The external pump over the platform's event loop: the platform runs the
// main thread, a single-shot timer and queued calls bring the engine its
// work.

#include "shared/browser/main_message_loop_external_pump.h"

#include <chrono>
#include <thread>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "platform/main_event_loop.h"

namespace client {

namespace {

constexpr int kFinalPasses = 10;
constexpr int kFinalPassEventMs = 1;
constexpr auto kFinalPassSleep = std::chrono::milliseconds(50);

class MainMessageLoopExternalPumpLinux : public MainMessageLoopExternalPump {
 public:
  MainMessageLoopExternalPumpLinux()
      : timer_([this] { HandleTimerTimeout(); }) {}

  ~MainMessageLoopExternalPumpLinux() override { KillTimer(); }

  int Run() override {
    platform::RunMainEventLoop();

    KillTimer();

    // Give pending engine work and closing browsers a last chance to finish
    // before the engine shuts down.
    for (int i = 0; i < kFinalPasses; ++i) {
      platform::ProcessPendingEvents(kFinalPassEventMs);
      CefDoMessageLoopWork();
      std::this_thread::sleep_for(kFinalPassSleep);
    }
    return 0;
  }

  void Quit() override { platform::QuitMainEventLoop(); }

  void OnScheduleMessagePumpWork(int64_t delay_ms) override {
    // Any thread: hop to the owner thread without waiting.
    timer_.PostToOwnerThread(
        [this, delay_ms] { HandleScheduleWork(delay_ms); });
  }

 protected:
  void SetTimer(int64_t delay_ms) override {
    CHECK(delay_ms > 0);
    CHECK(!timer_pending_);
    timer_pending_ = true;
    timer_.Start(delay_ms);
  }

  void KillTimer() override {
    if (timer_pending_) {
      timer_.Stop();
      timer_pending_ = false;
    }
  }

  bool IsTimerPending() override { return timer_pending_; }

 private:
  void HandleScheduleWork(int64_t delay_ms) { OnScheduleWork(delay_ms); }
  void HandleTimerTimeout() { OnTimerTimeout(); }

  platform::PumpTimer timer_;
  bool timer_pending_ = false;
};

}  // namespace

// static
std::unique_ptr<MainMessageLoopExternalPump>
MainMessageLoopExternalPump::Create() {
  return std::make_unique<MainMessageLoopExternalPumpLinux>();
}

}  // namespace client
