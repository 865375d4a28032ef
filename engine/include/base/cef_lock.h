// base::Lock, base::AutoLock and base::AutoUnlock.

#ifndef CEF_INCLUDE_BASE_CEF_LOCK_H_
#define CEF_INCLUDE_BASE_CEF_LOCK_H_

#include <atomic>
#include <mutex>

#include "include/base/cef_logging.h"
#include "include/base/cef_platform_thread.h"

namespace base {

// A non-recursive mutex that knows its owner, so that AssertAcquired() can
// check the caller holds it.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() {
    mutex_.lock();
    // Stored after the mutex is won, so only the holder writes its id. Relaxed order is enough: a
    // thread finds its own id here only if it stored it itself.
    owner_.store(PlatformThread::CurrentId(), std::memory_order_relaxed);
  }
  void Release() {
    // Cleared while the mutex is still held. After unlock(), this store could wipe out the id of a
    // thread that had just acquired the lock, and its AssertAcquired() would fail.
    owner_.store(kInvalidThreadId, std::memory_order_relaxed);
    mutex_.unlock();
  }
  bool Try() {
    if (!mutex_.try_lock())
      return false;
    owner_.store(PlatformThread::CurrentId(), std::memory_order_relaxed);
    return true;
  }
  void AssertAcquired() const {
    DCHECK_EQ(owner_.load(std::memory_order_relaxed),
              PlatformThread::CurrentId());
  }

 private:
  std::mutex mutex_;
  std::atomic<PlatformThreadId> owner_{kInvalidThreadId};
};

class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~AutoLock() {
    lock_.AssertAcquired();
    lock_.Release();
  }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  Lock& lock_;
};

// Opens a gap in a held lock and takes it again at scope end, so an enclosing AutoLock still finds
// it held. State read before the gap may have changed.
class AutoUnlock {
 public:
  explicit AutoUnlock(Lock& lock) : lock_(lock) {
    lock_.AssertAcquired();
    lock_.Release();
  }
  ~AutoUnlock() { lock_.Acquire(); }
  AutoUnlock(const AutoUnlock&) = delete;
  AutoUnlock& operator=(const AutoUnlock&) = delete;

 private:
  Lock& lock_;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_LOCK_H_
