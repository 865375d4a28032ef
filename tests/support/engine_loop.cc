#include "support/engine_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

#include "include/cef_app.h"

namespace test_support {

bool RunLoopUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    CefDoMessageLoopWork();
    // Yields between polls of the loop; the condition is checked each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void RunQtEventsOnce(int wait_ms) {
  if (wait_ms > 0) {
    // Sleeps until an event arrives; the timer bounds the sleep, for
    // conditions that other threads change without posting anything.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(wait_ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool RunQtEventsUntil(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms)
      return done();
    RunQtEventsOnce(/*wait_ms=*/10);
  }
  return true;
}

}  // namespace test_support
