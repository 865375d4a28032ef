// Helpers for the engine core tests: waiting on the UI thread for an event.

#ifndef PENNYLOOM_TESTS_CORE_ENGINE_TEST_UTIL_H_
#define PENNYLOOM_TESTS_CORE_ENGINE_TEST_UTIL_H_

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <atomic>

namespace engine_test {

// Runs the UI thread's event loop until Quit() is called (from any thread).
// A generous guard ends the wait if the event never comes, so that a broken
// build fails instead of hanging; Run() then returns false.
class RunLoop {
 public:
  bool Run(int guard_ms = 20000) {
    if (quit_)
      return true;
    QTimer::singleShot(guard_ms, &loop_, &QEventLoop::quit);
    loop_.exec();
    return quit_;
  }

  void Quit() {
    quit_ = true;
    QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
  }

 private:
  QEventLoop loop_;
  std::atomic<bool> quit_{false};
};

}  // namespace engine_test

#endif  // PENNYLOOM_TESTS_CORE_ENGINE_TEST_UTIL_H_
