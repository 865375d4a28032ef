// base::BindOnce / base::BindRepeating and the argument wrappers
// base::Unretained, base::Owned, base::RetainedRef, base::Passed,
// base::IgnoreResult.
//
// A method bound with a raw pointer to a reference-counted receiver keeps a
// reference to it until the callback goes; a method bound with a
// base::WeakPtr receiver does nothing once the pointer is invalidated.

#ifndef CEF_INCLUDE_BASE_CEF_BIND_H_
#define CEF_INCLUDE_BASE_CEF_BIND_H_

#include <memory>
#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/internal/cef_bind_internal.h"

namespace base {

template <typename Functor, typename... Args>
inline auto BindOnce(Functor&& functor, Args&&... args) {
  return internal::BindImpl<true>(std::forward<Functor>(functor),
                                  std::forward<Args>(args)...);
}

template <typename Functor, typename... Args>
inline auto BindRepeating(Functor&& functor, Args&&... args) {
  static_assert(!internal::IsOnceCallback<std::decay_t<Functor>>::value,
                "BindRepeating cannot bind a OnceCallback");
  return internal::BindImpl<false>(std::forward<Functor>(functor),
                                   std::forward<Args>(args)...);
}

// Binds a receiver without a reference; the caller guarantees its lifetime.
template <typename T>
inline internal::UnretainedWrapper<T> Unretained(T* o) {
  return internal::UnretainedWrapper<T>(o);
}

// Binds a reference-counted object that the callee receives as a raw pointer.
template <typename T>
inline internal::RetainedRefWrapper<T> RetainedRef(T* o) {
  return internal::RetainedRefWrapper<T>(o);
}
template <typename T>
inline internal::RetainedRefWrapper<T> RetainedRef(scoped_refptr<T> o) {
  return internal::RetainedRefWrapper<T>(std::move(o));
}

// The callback owns |o| and deletes it when the callback goes; the callee
// receives a raw pointer.
template <typename T>
inline internal::OwnedWrapper<T> Owned(T* o) {
  return internal::OwnedWrapper<T>(o);
}
template <typename T, typename Deleter>
inline internal::OwnedWrapper<T, Deleter> Owned(
    std::unique_ptr<T, Deleter>&& ptr) {
  return internal::OwnedWrapper<T, Deleter>(std::move(ptr));
}

// Moves a move-only argument into the call (for repeating callbacks, once).
template <typename T>
inline internal::PassedWrapper<T> Passed(T&& scoper) {
  return internal::PassedWrapper<T>(std::move(scoper));
}
template <typename T>
inline internal::PassedWrapper<T> Passed(T* scoper) {
  return internal::PassedWrapper<T>(std::move(*scoper));
}

// Discards the functor's result so that it binds as a void callback.
template <typename T>
inline internal::IgnoreResultHelper<T> IgnoreResult(T data) {
  return internal::IgnoreResultHelper<T>(std::move(data));
}

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_BIND_H_
