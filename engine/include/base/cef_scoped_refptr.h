// scoped_refptr<T>: a smart pointer to a reference-counted object (any type
// with AddRef() and Release()).
//
// The release function is captured where a reference is taken, so a
// scoped_refptr of a type that is only forward-declared can be destroyed (as
// in the default implementations of the API's handler getters).

#ifndef CEF_INCLUDE_BASE_CEF_SCOPED_REFPTR_H_
#define CEF_INCLUDE_BASE_CEF_SCOPED_REFPTR_H_

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <type_traits>
#include <utility>

template <class T>
class scoped_refptr {
 public:
  using element_type = T;

  constexpr scoped_refptr() = default;
  constexpr scoped_refptr(std::nullptr_t) {}

  // Takes a reference to |p|; implicit, as the engine API passes raw pointers
  // of freshly created objects into refptrs everywhere.
  scoped_refptr(T* p) : ptr_(p) {  // NOLINT(runtime/explicit)
    if (ptr_) {
      ptr_->AddRef();
      release_ = &ReleaseObject;
    }
  }

  scoped_refptr(const scoped_refptr& r) : ptr_(r.ptr_), release_(r.release_) {
    if (ptr_)
      ptr_->AddRef();
  }

  template <typename U,
            typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  scoped_refptr(const scoped_refptr<U>& r)  // NOLINT(runtime/explicit)
      : scoped_refptr(r.get()) {}

  scoped_refptr(scoped_refptr&& r) noexcept
      : ptr_(std::exchange(r.ptr_, nullptr)),
        release_(std::exchange(r.release_, nullptr)) {}

  template <typename U,
            typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  scoped_refptr(scoped_refptr<U>&& r) noexcept  // NOLINT(runtime/explicit)
      : ptr_(r.release()) {
    if (ptr_)
      release_ = &ReleaseObject;
  }

  ~scoped_refptr() {
    if (ptr_)
      release_(ptr_);
  }

  T* get() const { return ptr_; }

  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }

  scoped_refptr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  scoped_refptr& operator=(T* p) { return *this = scoped_refptr(p); }
  scoped_refptr& operator=(scoped_refptr r) noexcept {
    swap(r);
    return *this;
  }

  void reset() { scoped_refptr().swap(*this); }

  // Gives up the reference without releasing it.
  [[nodiscard]] T* release() {
    release_ = nullptr;
    return std::exchange(ptr_, nullptr);
  }

  void swap(scoped_refptr& r) noexcept {
    std::swap(ptr_, r.ptr_);
    std::swap(release_, r.release_);
  }

  explicit operator bool() const { return ptr_ != nullptr; }

  template <typename U>
  bool operator==(const scoped_refptr<U>& rhs) const {
    return ptr_ == rhs.get();
  }
  template <typename U>
  bool operator<(const scoped_refptr<U>& rhs) const {
    return std::less<const void*>()(ptr_, rhs.get());
  }

 protected:
  static void ReleaseObject(T* p) { p->Release(); }

  T* ptr_ = nullptr;
  void (*release_)(T*) = nullptr;
};

template <typename T, typename U>
bool operator==(const scoped_refptr<T>& lhs, const U* rhs) {
  return lhs.get() == rhs;
}

template <typename T>
bool operator==(const scoped_refptr<T>& lhs, std::nullptr_t) {
  return !static_cast<bool>(lhs);
}

template <typename T>
std::ostream& operator<<(std::ostream& out, const scoped_refptr<T>& p) {
  return out << static_cast<const void*>(p.get());
}

template <typename T>
void swap(scoped_refptr<T>& lhs, scoped_refptr<T>& rhs) noexcept {
  lhs.swap(rhs);
}

namespace std {
template <typename T>
struct hash<scoped_refptr<T>> {
  size_t operator()(const scoped_refptr<T>& p) const {
    return std::hash<const void*>()(p.get());
  }
};
}  // namespace std

namespace base {

template <typename T>
scoped_refptr<T> WrapRefCounted(T* t) {
  return scoped_refptr<T>(t);
}

template <typename T, typename... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args) {
  return scoped_refptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_SCOPED_REFPTR_H_
