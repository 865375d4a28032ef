// The main thread's event loop as a message pump driven from outside the
// engine needs it: running and stopping the loop, a last drain of pending
// events, and a single-shot timer that also takes calls from other threads.

#ifndef PENNYLOOM_PLATFORM_MAIN_EVENT_LOOP_H_
#define PENNYLOOM_PLATFORM_MAIN_EVENT_LOOP_H_

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Runs the main event loop until QuitMainEventLoop: the shared application's
// when there is one, else the toolkit's own. Main thread.
void RunMainEventLoop();
void QuitMainEventLoop();

// Handles the events already waiting, for at most |max_ms|. Main thread.
void ProcessPendingEvents(int max_ms);

// A single-shot timer of the thread that made it, which other threads can
// also hand work to.
class PumpTimer {
 public:
  explicit PumpTimer(std::function<void()> on_timeout);
  ~PumpTimer();
  PumpTimer(const PumpTimer&) = delete;
  PumpTimer& operator=(const PumpTimer&) = delete;

  // Owner thread.
  void Start(int64_t delay_ms);
  void Stop();

  // Any thread: runs |task| on the owner thread later, without waiting.
  void PostToOwnerThread(std::function<void()> task);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_MAIN_EVENT_LOOP_H_
