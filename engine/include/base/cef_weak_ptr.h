// base::WeakPtr<T> and base::WeakPtrFactory<T>: pointers that become null when
// the factory invalidates them (normally when the owner is destroyed).
//
// Put the factory last among the owner's members so that it invalidates the
// pointers before the other members are destroyed.

#ifndef CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_
#define CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "include/base/cef_logging.h"

namespace base {

template <typename T>
class WeakPtrFactory;
template <typename T>
class SupportsWeakPtr;

namespace internal {
struct WeakReferenceFlag {
  std::atomic<bool> valid{true};
};
}  // namespace internal

template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}  // NOLINT

  template <typename U,
            typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(const WeakPtr<U>& other)  // NOLINT
      : flag_(other.flag_), ptr_(other.ptr_) {}

  T* get() const {
    return (flag_ && flag_->valid.load(std::memory_order_acquire)) ? ptr_
                                                                   : nullptr;
  }
  T& operator*() const {
    CHECK(get()) << "dereferencing an invalidated WeakPtr";
    return *get();
  }
  T* operator->() const {
    CHECK(get()) << "dereferencing an invalidated WeakPtr";
    return get();
  }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    flag_.reset();
    ptr_ = nullptr;
  }

  // False only when the pointer is certainly invalid.
  bool MaybeValid() const {
    return flag_ && flag_->valid.load(std::memory_order_acquire);
  }
  bool WasInvalidated() const {
    return flag_ && !flag_->valid.load(std::memory_order_acquire);
  }

 private:
  template <typename U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;
  friend class SupportsWeakPtr<T>;

  WeakPtr(std::shared_ptr<internal::WeakReferenceFlag> flag, T* ptr)
      : flag_(std::move(flag)), ptr_(ptr) {}

  std::shared_ptr<internal::WeakReferenceFlag> flag_;
  T* ptr_ = nullptr;
};

template <typename T>
bool operator==(const WeakPtr<T>& weak_ptr, std::nullptr_t) {
  return !weak_ptr;
}

template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  ~WeakPtrFactory() { InvalidateWeakPtrs(); }
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> GetWeakPtr() const {
    if (!flag_)
      flag_ = std::make_shared<internal::WeakReferenceFlag>();
    return WeakPtr<T>(flag_, ptr_);
  }

  // Invalidates every pointer handed out so far; later ones are valid again.
  void InvalidateWeakPtrs() {
    if (flag_) {
      flag_->valid.store(false, std::memory_order_release);
      flag_.reset();
    }
  }

  bool HasWeakPtrs() const { return flag_ && flag_.use_count() > 1; }

 private:
  mutable std::shared_ptr<internal::WeakReferenceFlag> flag_;
  T* ptr_;
};

template <class T>
class SupportsWeakPtr {
 public:
  SupportsWeakPtr() : factory_(static_cast<T*>(this)) {}

  WeakPtr<T> AsWeakPtr() { return factory_.GetWeakPtr(); }

 protected:
  ~SupportsWeakPtr() = default;
  void InvalidateWeakPtrs() { factory_.InvalidateWeakPtrs(); }

 private:
  WeakPtrFactory<T> factory_;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_
