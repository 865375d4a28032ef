/*
 * Runs, drains and stops the main thread's event loop, and wraps a QTimer that other threads can
 * post work through. Run and Quit choose their loop by whether a shared Application exists at the
 * time of the call, so that must be the same for both.
 */
#include "platform/main_event_loop.h"

#include <chrono>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include "platform/application.h"

namespace platform {

void RunMainEventLoop() {
  if (Application* app = Application::Shared()) {
    app->Run();
  } else {
    QCoreApplication::exec();
  }
}

void QuitMainEventLoop() {
  if (Application* app = Application::Shared()) {
    app->Stop();
  } else {
    QCoreApplication::exit(0);
  }
}

void ProcessPendingEvents(int max_ms) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, max_ms);
}

struct PumpTimer::State {
  // Lives on the constructing thread; receives the queued calls.
  QObject event_handler;
  QTimer* timer = nullptr;
};

PumpTimer::PumpTimer(std::function<void()> on_timeout)
    : state_(std::make_unique<State>()) {
  state_->timer = new QTimer(&state_->event_handler);
  state_->timer->setSingleShot(true);
  state_->timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(state_->timer, &QTimer::timeout, &state_->event_handler,
                   std::move(on_timeout));
}

PumpTimer::~PumpTimer() = default;

void PumpTimer::Start(int64_t delay_ms) {
  state_->timer->start(std::chrono::milliseconds(delay_ms));
}

void PumpTimer::Stop() {
  state_->timer->stop();
}

void PumpTimer::PostToOwnerThread(std::function<void()> task) {
  // Queued even on the owner thread, so |task| runs once its loop handles events. Destroying the
  // PumpTimer drops tasks still waiting, since event_handler receives them.
  QMetaObject::invokeMethod(&state_->event_handler, std::move(task),
                            Qt::QueuedConnection);
}

}  // namespace platform
