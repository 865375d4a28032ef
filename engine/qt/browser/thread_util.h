// Small helpers for hopping between the engine's named threads.
#ifndef CEFQT_BROWSER_THREAD_UTIL_H_
#define CEFQT_BROWSER_THREAD_UTIL_H_

#include <functional>
#include <future>
#include <memory>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace cefqt {

// Runs `task` on `thread` (at once when already there).
inline void RunOn(CefThreadId thread, std::function<void()> task) {
  if (CefCurrentlyOn(thread)) {
    task();
    return;
  }
  CefPostTask(thread, base::BindOnce([](std::function<void()> t) { t(); },
                                     std::move(task)));
}

// Always posts, even when already on `thread`.
inline void PostTo(CefThreadId thread, std::function<void()> task) {
  CefPostTask(thread, base::BindOnce([](std::function<void()> t) { t(); },
                                     std::move(task)));
}

// Runs `task` on the IO thread and waits for its result. The IO thread never
// waits for the UI thread, so calling this from the UI thread cannot
// deadlock. When the task cannot be posted (shutdown) `fallback` is returned.
template <typename T>
T RunOnIOAndWait(std::function<T()> task, T fallback) {
  if (CefCurrentlyOn(TID_IO))
    return task();
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> result = promise->get_future();
  bool posted = CefPostTask(
      TID_IO, base::BindOnce(
                  [](std::function<T()> t, std::shared_ptr<std::promise<T>> p) {
                    p->set_value(t());
                  },
                  std::move(task), promise));
  if (!posted)
    return fallback;
  try {
    return result.get();
  } catch (const std::future_error&) {
    return fallback;  // The IO thread stopped before running the task.
  }
}

}  // namespace cefqt

#endif  // CEFQT_BROWSER_THREAD_UTIL_H_
