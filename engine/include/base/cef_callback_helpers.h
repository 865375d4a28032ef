// Helpers for callbacks: base::DoNothing(), base::NullCallback().

#ifndef CEF_INCLUDE_BASE_CEF_CALLBACK_HELPERS_H_
#define CEF_INCLUDE_BASE_CEF_CALLBACK_HELPERS_H_

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"

namespace base {

// A functor convertible to any void callback that ignores its arguments.
class DoNothing {
 public:
  // Args is deduced from the callback type being converted to, so one DoNothing() fits any
  // argument list.
  template <typename... Args>
  operator OnceCallback<void(Args...)>() const {
    return BindOnce([](Args...) {});
  }
  template <typename... Args>
  operator RepeatingCallback<void(Args...)>() const {
    return BindRepeating([](Args...) {});
  }
  // Takes the argument types explicitly, for places with no target type to deduce them from, such
  // as an auto variable.
  template <typename... Args>
  static OnceCallback<void(Args...)> Once() {
    return BindOnce([](Args...) {});
  }
  template <typename... Args>
  static RepeatingCallback<void(Args...)> Repeatedly() {
    return BindRepeating([](Args...) {});
  }
};

// Converts to an empty callback of any signature, including ones that return a value. Unlike
// DoNothing, the result has no bound state: is_null() is true and Run fails its CHECK.
class NullCallback {
 public:
  template <typename R, typename... Args>
  operator RepeatingCallback<R(Args...)>() const {
    return RepeatingCallback<R(Args...)>();
  }
  template <typename R, typename... Args>
  operator OnceCallback<R(Args...)>() const {
    return OnceCallback<R(Args...)>();
  }
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_CALLBACK_HELPERS_H_
