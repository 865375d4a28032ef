#ifndef PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_EXTERNAL_PUMP_H_
#define PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_EXTERNAL_PUMP_H_

#include <cstdint>
#include <memory>

#include "shared/browser/main_message_loop_std.h"

namespace client {

// A loop in which the platform's own event loop runs the main thread and
// the program does the engine's work (CefDoMessageLoopWork) whenever the
// engine asks for it or a timer fires. The platform half lives in a
// subclass.
class MainMessageLoopExternalPump : public MainMessageLoopStd {
 public:
  // The pump, or null when the process uses another loop.
  static MainMessageLoopExternalPump* Get();

  // A new pump of this platform.
  static std::unique_ptr<MainMessageLoopExternalPump> Create();

  ~MainMessageLoopExternalPump() override;

  // The engine asks for work in |delay_ms|; any thread. The platform hops to
  // the main thread and calls OnScheduleWork() there.
  virtual void OnScheduleMessagePumpWork(int64_t delay_ms) = 0;

 protected:
  MainMessageLoopExternalPump();

  // The longest wait between two rounds of work: one frame at 30 frames per
  // second.
  static constexpr int64_t kMaxTimerDelay = 1000 / 30;
  // Asks for work at the latest after the longest wait.
  static constexpr int64_t kTimerDelayPlaceholder = INT32_MAX;

  // Main thread only.
  void OnScheduleWork(int64_t delay_ms);
  void OnTimerTimeout();

  virtual void SetTimer(int64_t delay_ms) = 0;
  virtual void KillTimer() = 0;
  virtual bool IsTimerPending() = 0;

 private:
  void DoWork();
  // Returns true when more work was asked for while the work ran.
  bool PerformMessageLoopWork();

  bool is_active_ = false;
  bool reentrancy_detected_ = false;
};

}  // namespace client

#endif  // PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_EXTERNAL_PUMP_H_
