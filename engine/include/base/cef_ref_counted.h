// base::RefCounted and base::RefCountedThreadSafe, with traits that decide how
// the last reference destroys the object.

#ifndef CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_
#define CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_

#include "include/base/cef_atomic_ref_count.h"
#include "include/base/cef_logging.h"
#include "include/base/cef_scoped_refptr.h"

namespace base {
namespace subtle {

// Counts with a plain int, so references must not be taken or dropped on several threads at once.
class RefCountedBase {
 public:
  bool HasOneRef() const { return ref_count_ == 1; }
  bool HasAtLeastOneRef() const { return ref_count_ >= 1; }

 protected:
  RefCountedBase() = default;
  ~RefCountedBase() {
    // Catches a direct delete, or a stack object going out of scope, while references remain. An
    // object that was never referenced has a count of 0 and passes.
    DCHECK_EQ(ref_count_, 0) << "object deleted with references";
  }

  void AddRef() const { ++ref_count_; }
  // Returns true when the object should delete itself.
  bool Release() const { return --ref_count_ == 0; }

 private:
  // mutable lets a const object be referenced. The count starts at 0 and the first scoped_refptr
  // raises it to 1, so a new object is not destroyed until a reference has been taken and dropped.
  mutable int ref_count_ = 0;
};

class RefCountedThreadSafeBase {
 public:
  bool HasOneRef() const { return ref_count_.IsOne(); }
  bool HasAtLeastOneRef() const { return !ref_count_.IsZero(); }

 protected:
  RefCountedThreadSafeBase() = default;
  ~RefCountedThreadSafeBase() = default;

  void AddRef() const { ref_count_.Increment(); }
  // Inverted to match RefCountedBase::Release(): true tells the caller to destroy the object.
  bool Release() const { return !ref_count_.Decrement(); }

 private:
  mutable AtomicRefCount ref_count_{0};
};

}  // namespace subtle

template <class T, typename Traits>
class RefCounted;

template <typename T>
struct DefaultRefCountedTraits {
  static void Destruct(const T* x) {
    RefCounted<T, DefaultRefCountedTraits>::DeleteInternal(x);
  }
};

template <class T, typename Traits = DefaultRefCountedTraits<T>>
class RefCounted : public subtle::RefCountedBase {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() const { subtle::RefCountedBase::AddRef(); }
  void Release() const {
    // Destruct may delete the object, so nothing may touch it afterwards. A custom Traits can do
    // something other than delete.
    if (subtle::RefCountedBase::Release())
      Traits::Destruct(static_cast<const T*>(this));
  }

 protected:
  // Protected and not virtual: destruction goes through the static_cast to T, so T must be the
  // most derived class or have a virtual destructor.
  ~RefCounted() = default;

 private:
  friend struct DefaultRefCountedTraits<T>;
  template <typename U>
  static void DeleteInternal(const U* x) {
    // The delete sits inside RefCounted so that T can keep its destructor private and befriend
    // just this class, as RefCountedData does with RefCountedThreadSafe.
    delete x;
  }
};

template <class T, typename Traits>
class RefCountedThreadSafe;

template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* x) {
    RefCountedThreadSafe<T, DefaultRefCountedThreadSafeTraits>::DeleteInternal(
        x);
  }
};

template <class T, typename Traits = DefaultRefCountedThreadSafeTraits<T>>
class RefCountedThreadSafe : public subtle::RefCountedThreadSafeBase {
 public:
  RefCountedThreadSafe() = default;
  RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
  RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;

  void AddRef() const { subtle::RefCountedThreadSafeBase::AddRef(); }
  void Release() const {
    if (subtle::RefCountedThreadSafeBase::Release())
      Traits::Destruct(static_cast<const T*>(this));
  }

 protected:
  ~RefCountedThreadSafe() = default;

 private:
  friend struct DefaultRefCountedThreadSafeTraits<T>;
  template <typename U>
  static void DeleteInternal(const U* x) {
    delete x;
  }
};

// A thread-safe reference-counted holder of a value.
template <typename T>
class RefCountedData
    : public base::RefCountedThreadSafe<base::RefCountedData<T>> {
 public:
  RefCountedData() : data() {}
  RefCountedData(const T& in_value) : data(in_value) {}
  RefCountedData(T&& in_value) : data(std::move(in_value)) {}

  // Only the reference count is atomic; threads that share the value must synchronise their access
  // to it.
  T data;

 private:
  friend class base::RefCountedThreadSafe<base::RefCountedData<T>>;
  ~RefCountedData() = default;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_
