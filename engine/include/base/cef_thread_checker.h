// base::ThreadChecker: verifies that calls come from one thread.

#ifndef CEF_INCLUDE_BASE_CEF_THREAD_CHECKER_H_
#define CEF_INCLUDE_BASE_CEF_THREAD_CHECKER_H_

#include <atomic>

#include "include/base/cef_logging.h"
#include "include/base/cef_platform_thread.h"

namespace base {

// Bound to the constructing thread; DetachFromThread() rebinds it to the next
// thread that asks.
class ThreadChecker {
 public:
  ThreadChecker() : owner_(PlatformThread::CurrentId()) {}

  bool CalledOnValidThread() const {
    const PlatformThreadId current = PlatformThread::CurrentId();
    PlatformThreadId expected = kInvalidThreadId;
    if (owner_.compare_exchange_strong(expected, current))
      return true;
    return expected == current;
  }

  void DetachFromThread() { owner_.store(kInvalidThreadId); }

 private:
  mutable std::atomic<PlatformThreadId> owner_;
};

using ThreadCheckerImpl = ThreadChecker;

}  // namespace base

#define THREAD_CHECKER(name) base::ThreadChecker name
#define DCHECK_CALLED_ON_VALID_THREAD(name, ...) \
  DCHECK((name).CalledOnValidThread())
#define DETACH_FROM_THREAD(name) (name).DetachFromThread()

#endif  // CEF_INCLUDE_BASE_CEF_THREAD_CHECKER_H_
