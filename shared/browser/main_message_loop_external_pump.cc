#include "shared/browser/main_message_loop_external_pump.h"

#include <algorithm>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"

namespace client {

namespace {

MainMessageLoopExternalPump* g_external_message_pump = nullptr;

}  // namespace

MainMessageLoopExternalPump::MainMessageLoopExternalPump() {
  CHECK(!g_external_message_pump);
  g_external_message_pump = this;
}

MainMessageLoopExternalPump::~MainMessageLoopExternalPump() {
  g_external_message_pump = nullptr;
}

// static
MainMessageLoopExternalPump* MainMessageLoopExternalPump::Get() {
  return g_external_message_pump;
}

void MainMessageLoopExternalPump::OnScheduleWork(int64_t delay_ms) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());

  if (delay_ms == kTimerDelayPlaceholder && IsTimerPending()) {
    // The pending timer brings work soon enough.
    return;
  }

  KillTimer();

  if (delay_ms <= 0) {
    DoWork();
  } else {
    SetTimer(std::min(delay_ms, kMaxTimerDelay));
  }
}

void MainMessageLoopExternalPump::OnTimerTimeout() {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  KillTimer();
  DoWork();
}

void MainMessageLoopExternalPump::DoWork() {
  const bool was_reentrant = PerformMessageLoopWork();
  if (was_reentrant) {
    // Work was asked for while the engine was busy: run it as soon as the
    // platform loop comes round.
    OnScheduleMessagePumpWork(0);
  } else if (!IsTimerPending()) {
    // Keep the engine going even when it asks for nothing.
    OnScheduleMessagePumpWork(kTimerDelayPlaceholder);
  }
}

bool MainMessageLoopExternalPump::PerformMessageLoopWork() {
  if (is_active_) {
    // Called from inside CefDoMessageLoopWork: do not nest.
    reentrancy_detected_ = true;
    return false;
  }
  reentrancy_detected_ = false;
  is_active_ = true;
  CefDoMessageLoopWork();
  is_active_ = false;
  return reentrancy_detected_;
}

}  // namespace client
