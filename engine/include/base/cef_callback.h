// base::OnceCallback<Sig> and base::RepeatingCallback<Sig>: callbacks made by
// base::BindOnce / base::BindRepeating (include/base/cef_bind.h).
//
// A OnceCallback is move-only and runs at most once:
//   std::move(callback).Run(args...);
// A RepeatingCallback is copyable (copies share the bound state) and may run
// any number of times. A RepeatingCallback converts to a OnceCallback.

#ifndef CEF_INCLUDE_BASE_CEF_CALLBACK_H_
#define CEF_INCLUDE_BASE_CEF_CALLBACK_H_

#include <cstddef>
#include <memory>
#include <utility>

#include "include/base/cef_callback_forward.h"
#include "include/base/cef_logging.h"

namespace base {
namespace internal {

// The bound functor and arguments behind a callback.
template <typename R, typename... Args>
class BindStateBase {
 public:
  virtual ~BindStateBase() = default;
  // May consume the bound arguments (moves them into the call).
  virtual R RunOnce(Args... args) = 0;
  // Leaves the bound arguments in place for later runs.
  virtual R RunRepeating(Args... args) = 0;
  // True when a weak receiver is gone: running would do nothing.
  virtual bool IsCancelled() const { return false; }
  virtual bool MaybeValid() const { return !IsCancelled(); }
};

template <typename R, typename... Args>
using BindStatePtr = std::shared_ptr<BindStateBase<R, Args...>>;

}  // namespace internal

template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  using RunType = R(Args...);
  using ResultType = R;

  constexpr RepeatingCallback() = default;
  RepeatingCallback(std::nullptr_t) = delete;
  explicit RepeatingCallback(internal::BindStatePtr<R, Args...> state)
      : state_(std::move(state)) {}

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !is_null(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }
  bool MaybeValid() const { return state_ && state_->MaybeValid(); }
  void Reset() { state_.reset(); }

  R Run(Args... args) const& {
    CHECK(state_) << "running a null callback";
    return state_->RunRepeating(std::forward<Args>(args)...);
  }

  R Run(Args... args) && {
    CHECK(state_) << "running a null callback";
    internal::BindStatePtr<R, Args...> state = std::move(state_);
    return state->RunRepeating(std::forward<Args>(args)...);
  }

  bool operator==(const RepeatingCallback& other) const {
    return state_ == other.state_;
  }

  const internal::BindStatePtr<R, Args...>& bind_state() const {
    return state_;
  }

 private:
  internal::BindStatePtr<R, Args...> state_;
};

template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  using RunType = R(Args...);
  using ResultType = R;

  constexpr OnceCallback() = default;
  OnceCallback(std::nullptr_t) = delete;
  explicit OnceCallback(internal::BindStatePtr<R, Args...> state)
      : state_(std::move(state)) {}

  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;

  // A repeating callback's bound state is shared, so it is never consumed.
  OnceCallback(RepeatingCallback<R(Args...)> other)  // NOLINT
      : state_(other.bind_state()), shared_state_(true) {}
  OnceCallback& operator=(RepeatingCallback<R(Args...)> other) {
    state_ = other.bind_state();
    shared_state_ = true;
    return *this;
  }

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !is_null(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }
  bool MaybeValid() const { return state_ && state_->MaybeValid(); }
  void Reset() { state_.reset(); }

  R Run(Args... args) && {
    CHECK(state_) << "running a null callback";
    internal::BindStatePtr<R, Args...> state = std::move(state_);
    if (shared_state_)
      return state->RunRepeating(std::forward<Args>(args)...);
    return state->RunOnce(std::forward<Args>(args)...);
  }

  // Use std::move(callback).Run(...): a OnceCallback is consumed by running.
  R Run(Args... args) const& = delete;

 private:
  internal::BindStatePtr<R, Args...> state_;
  bool shared_state_ = false;
};

}  // namespace base

#include "include/base/cef_bind.h"

#endif  // CEF_INCLUDE_BASE_CEF_CALLBACK_H_
