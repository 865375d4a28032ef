// The external pump over the Qt event loop: Qt runs the main thread, a
// single-shot timer and queued calls bring the engine its work.

#include "shared/browser/main_message_loop_external_pump.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "platform/application.h"

namespace client {

namespace {

constexpr int kFinalPasses = 10;
constexpr int kFinalPassEventMs = 1;
constexpr auto kFinalPassSleep = std::chrono::milliseconds(50);

class MainMessageLoopExternalPumpLinux : public MainMessageLoopExternalPump {
 public:
  MainMessageLoopExternalPumpLinux() : event_handler_(new QObject()) {
    timer_ = new QTimer(event_handler_.get());
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, event_handler_.get(),
                     [this] { HandleTimerTimeout(); });
  }

  ~MainMessageLoopExternalPumpLinux() override { KillTimer(); }

  int Run() override {
    if (platform::Application* app = platform::Application::Shared()) {
      app->Run();
    } else {
      QCoreApplication::exec();
    }

    KillTimer();

    // Give pending engine work and closing browsers a last chance to finish
    // before the engine shuts down.
    for (int i = 0; i < kFinalPasses; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, kFinalPassEventMs);
      CefDoMessageLoopWork();
      std::this_thread::sleep_for(kFinalPassSleep);
    }
    return 0;
  }

  void Quit() override {
    if (platform::Application* app = platform::Application::Shared()) {
      app->Stop();
    } else {
      QCoreApplication::exit(0);
    }
  }

  void OnScheduleMessagePumpWork(int64_t delay_ms) override {
    // Any thread: hop to the owner thread without waiting.
    QMetaObject::invokeMethod(
        event_handler_.get(),
        [this, delay_ms] { HandleScheduleWork(delay_ms); },
        Qt::QueuedConnection);
  }

 protected:
  void SetTimer(int64_t delay_ms) override {
    CHECK(delay_ms > 0);
    CHECK(!timer_pending_);
    timer_pending_ = true;
    timer_->start(std::chrono::milliseconds(delay_ms));
  }

  void KillTimer() override {
    if (timer_pending_) {
      timer_->stop();
      timer_pending_ = false;
    }
  }

  bool IsTimerPending() override { return timer_pending_; }

 private:
  void HandleScheduleWork(int64_t delay_ms) { OnScheduleWork(delay_ms); }
  void HandleTimerTimeout() { OnTimerTimeout(); }

  // Lives on the constructing (main) thread; receives the queued calls.
  std::unique_ptr<QObject> event_handler_;
  QTimer* timer_ = nullptr;
  bool timer_pending_ = false;
};

}  // namespace

// static
std::unique_ptr<MainMessageLoopExternalPump>
MainMessageLoopExternalPump::Create() {
  return std::make_unique<MainMessageLoopExternalPumpLinux>();
}

}  // namespace client
