// base::AtomicRefCount: a thread-safe reference count.

#ifndef CEF_INCLUDE_BASE_CEF_ATOMIC_REF_COUNT_H_
#define CEF_INCLUDE_BASE_CEF_ATOMIC_REF_COUNT_H_

#include <atomic>

namespace base {

// Keeps a count in one atomic integer; the caller that sees Decrement return false has dropped the
// last reference.
class AtomicRefCount {
 public:
  constexpr AtomicRefCount() : ref_count_(0) {}
  explicit constexpr AtomicRefCount(int initial) : ref_count_(initial) {}

  int Increment() { return ref_count_.fetch_add(1, std::memory_order_relaxed); }
  // Returns false when the count reached zero.
  bool Decrement() {
    // fetch_sub returns the old value: 2 gives true, 1 gives false. Acquire-release ordering lets
    // the thread that reaches zero see what others wrote before their own decrements.
    return ref_count_.fetch_sub(1, std::memory_order_acq_rel) != 1;
  }
  bool IsOne() const { return ref_count_.load(std::memory_order_acquire) == 1; }
  bool IsZero() const {
    return ref_count_.load(std::memory_order_acquire) == 0;
  }
  int SubtleRefCountForDebug() const {
    return ref_count_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic_int ref_count_;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_ATOMIC_REF_COUNT_H_
