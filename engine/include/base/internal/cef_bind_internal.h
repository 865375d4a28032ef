// Internals of base::BindOnce / base::BindRepeating. Do not include directly.

#ifndef CEF_INCLUDE_BASE_INTERNAL_CEF_BIND_INTERNAL_H_
#define CEF_INCLUDE_BASE_INTERNAL_CEF_BIND_INTERNAL_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/cef_scoped_refptr.h"
#include "include/base/cef_weak_ptr.h"

namespace base {
namespace internal {

// ---- Argument wrappers ----------------------------------------------------

template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* o) : ptr_(o) {}
  T* get() const { return ptr_; }

 private:
  // Holds no reference, so the object must outlive every run that uses it. Since the wrapper is
  // not a T*, a reference-counted receiver wrapped in it escapes the scoped_refptr storage of
  // BoundStorage.
  T* ptr_;
};

// Holds a reference for the life of the callback state but passes the function a raw T*.
template <typename T>
class RetainedRefWrapper {
 public:
  explicit RetainedRefWrapper(T* o) : ptr_(o) {}
  explicit RetainedRefWrapper(scoped_refptr<T> o) : ptr_(std::move(o)) {}
  T* get() const { return ptr_.get(); }

 private:
  scoped_refptr<T> ptr_;
};

// The object is deleted along with the callback state, not after a run, so a repeating callback
// passes the same pointer each time.
template <typename T, typename Deleter = std::default_delete<T>>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(T* o) : ptr_(o) {}
  explicit OwnedWrapper(std::unique_ptr<T, Deleter>&& ptr)
      : ptr_(std::move(ptr)) {}
  T* get() const { return ptr_.get(); }

 private:
  std::unique_ptr<T, Deleter> ptr_;
};

// Moves a bound value out at the run. Take() is const because Unwrapper sees wrappers by const
// reference, hence the mutable fields. A repeating callback fails the CHECK if it takes the value
// a second time.
template <typename T>
class PassedWrapper {
 public:
  explicit PassedWrapper(T&& scoper) : scoper_(std::move(scoper)) {}
  T Take() const {
    CHECK(is_valid_) << "a Passed() argument can be taken only once";
    is_valid_ = false;
    return std::move(scoper_);
  }

 private:
  mutable bool is_valid_ = true;
  mutable T scoper_;
};

template <typename T>
struct IgnoreResultHelper {
  explicit IgnoreResultHelper(T functor) : functor_(std::move(functor)) {}
  T functor_;
};

// ---- Type utilities --------------------------------------------------------

template <typename... Types>
struct TypeList {};

// Removes the first N types, one per step: dropping 2 from C*, int, bool leaves bool. With more
// bound arguments than parameters the list runs out before N reaches 0, no definition matches, and
// the bind does not compile.
template <size_t N, typename List>
struct DropTypeListItem;
template <size_t N, typename T, typename... List>
struct DropTypeListItem<N, TypeList<T, List...>>
    : DropTypeListItem<N - 1, TypeList<List...>> {};
template <typename T, typename... List>
struct DropTypeListItem<0, TypeList<T, List...>> {
  using Type = TypeList<T, List...>;
};
template <>
struct DropTypeListItem<0, TypeList<>> {
  using Type = TypeList<>;
};

template <typename T>
struct IsOnceCallback : std::false_type {};
template <typename Sig>
struct IsOnceCallback<OnceCallback<Sig>> : std::true_type {};

template <typename T>
struct IsRepeatingCallback : std::false_type {};
template <typename Sig>
struct IsRepeatingCallback<RepeatingCallback<Sig>> : std::true_type {};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename T>
struct IsIgnoreResult : std::false_type {};
template <typename T>
struct IsIgnoreResult<IgnoreResultHelper<T>> : std::true_type {};

template <typename T>
concept IsRefCountedType = requires(T* t) {
  t->AddRef();
  t->Release();
};

// ---- Functor traits: the run signature of what is bound --------------------

template <typename Functor, typename SFINAE = void>
struct FunctorTraits;

template <typename R, typename... Args>
struct FunctorTraits<R (*)(Args...)> {
  using ReturnType = R;
  using Params = TypeList<Args...>;
  static constexpr bool is_method = false;
};
// noexcept is part of the function type, so such pointers need their own match.
template <typename R, typename... Args>
struct FunctorTraits<R (*)(Args...) noexcept> : FunctorTraits<R (*)(Args...)> {
};

// C* is put first because the receiver is bound as the first argument. For void (C::*)(int, bool)
// with a receiver and an int bound, dropping two types leaves bool to pass at the run.
#define CEF_BIND_METHOD_TRAITS(quals)                 \
  template <typename R, typename C, typename... Args> \
  struct FunctorTraits<R (C::*)(Args...) quals> {     \
    using ReturnType = R;                             \
    using Params = TypeList<C*, Args...>;             \
    static constexpr bool is_method = true;           \
  };
CEF_BIND_METHOD_TRAITS()
CEF_BIND_METHOD_TRAITS(const)
CEF_BIND_METHOD_TRAITS(noexcept)
CEF_BIND_METHOD_TRAITS(const noexcept)
#undef CEF_BIND_METHOD_TRAITS

template <typename Sig>
struct FunctorTraits<OnceCallback<Sig>> : FunctorTraits<Sig*> {};
// Sig is a function type such as void(int), so Sig* reuses the function pointer traits.
template <typename Sig>
struct FunctorTraits<RepeatingCallback<Sig>> : FunctorTraits<Sig*> {};

// Reporting void lets a method with a result be bound to a WeakPtr, which Run() allows only for
// void.
template <typename T>
struct FunctorTraits<IgnoreResultHelper<T>> {
  using ReturnType = void;
  using Params = typename FunctorTraits<T>::Params;
  static constexpr bool is_method = FunctorTraits<T>::is_method;
};

// Lambdas and other function objects with one operator().
template <typename Method>
struct CallOperatorTraits;
// C is left out of Params, unlike in the method traits: the function object is itself the functor,
// so no receiver is bound. An overloaded or templated operator() has no single address, and such
// an object does not compile here.
#define CEF_BIND_CALL_OPERATOR_TRAITS(quals)           \
  template <typename R, typename C, typename... Args>  \
  struct CallOperatorTraits<R (C::*)(Args...) quals> { \
    using ReturnType = R;                              \
    using Params = TypeList<Args...>;                  \
    static constexpr bool is_method = false;           \
  };
CEF_BIND_CALL_OPERATOR_TRAITS()
CEF_BIND_CALL_OPERATOR_TRAITS(const)
CEF_BIND_CALL_OPERATOR_TRAITS(noexcept)
CEF_BIND_CALL_OPERATOR_TRAITS(const noexcept)
#undef CEF_BIND_CALL_OPERATOR_TRAITS

template <typename Functor>
struct FunctorTraits<Functor, std::void_t<decltype(&Functor::operator())>>
    : CallOperatorTraits<decltype(&Functor::operator())> {};

// ---- Storage and unwrapping of bound arguments ----------------------------

// A raw pointer receiver of a reference-counted type is kept alive by the
// callback, as the engine API's callers expect.
template <bool kIsReceiver, typename T>
struct BoundStorage {
  using Type = T;
};
// Chosen only for the first argument of a method; further raw pointers are stored as they are and
// must be kept valid by other means.
template <typename T>
requires IsRefCountedType<T>
struct BoundStorage<true, T*> {
  using Type = scoped_refptr<T>;
};

template <bool kIsMethod, typename... Args>
struct BoundTuple {
  using Type = std::tuple<>;
};
// Decay makes the tuple hold values, so an argument given by reference does not dangle;
// std::reference_wrapper is the way to pass a real reference.
template <bool kIsMethod, typename First, typename... Rest>
struct BoundTuple<kIsMethod, First, Rest...> {
  using Type =
      std::tuple<typename BoundStorage<kIsMethod, std::decay_t<First>>::Type,
                 std::decay_t<Rest>...>;
};

// Plain values pass through with their value category: an rvalue from a once callback can be moved
// into the parameter, an lvalue from a repeating one stays in the tuple.
template <typename T>
struct Unwrapper {
  template <typename S>
  static S&& Unwrap(S&& s) {
    return std::forward<S>(s);
  }
};
template <typename T>
struct Unwrapper<UnretainedWrapper<T>> {
  static T* Unwrap(const UnretainedWrapper<T>& w) { return w.get(); }
};
template <typename T>
struct Unwrapper<RetainedRefWrapper<T>> {
  static T* Unwrap(const RetainedRefWrapper<T>& w) { return w.get(); }
};
template <typename T, typename D>
struct Unwrapper<OwnedWrapper<T, D>> {
  static T* Unwrap(const OwnedWrapper<T, D>& w) { return w.get(); }
};
template <typename T>
struct Unwrapper<PassedWrapper<T>> {
  static T Unwrap(const PassedWrapper<T>& w) { return w.Take(); }
};
template <typename T>
struct Unwrapper<std::reference_wrapper<T>> {
  static T& Unwrap(const std::reference_wrapper<T>& w) { return w.get(); }
};

template <typename S>
decltype(auto) UnwrapBound(S&& s) {
  return Unwrapper<std::decay_t<S>>::Unwrap(std::forward<S>(s));
}

template <bool kConsume, typename F, typename... A>
decltype(auto) InvokeFunctor(F& f, A&&... a) {
  if constexpr (IsOnceCallback<F>::value) {
    // Running a OnceCallback uses it up, so binding one into a repeating callback, which may run
    // again, is refused at compile time.
    static_assert(kConsume, "a OnceCallback can only be bound once");
    return std::move(f).Run(std::forward<A>(a)...);
  } else if constexpr (IsRepeatingCallback<F>::value) {
    return f.Run(std::forward<A>(a)...);
  } else if constexpr (IsIgnoreResult<F>::value) {
    // No return here: the inner result is dropped and the deduced type is void.
    InvokeFunctor<kConsume>(f.functor_, std::forward<A>(a)...);
  } else {
    // std::invoke covers functions, function objects and methods; for a method the receiver may be
    // a raw pointer, a scoped_refptr or a WeakPtr, as the last two have operator*.
    return std::invoke(f, std::forward<A>(a)...);
  }
}

// The state of a OnceCallback (|kOnce|) is run once, consuming its bound
// arguments; that of a RepeatingCallback is run in place, any number of times.
template <bool kOnce,
          typename Functor,
          typename R,
          typename UnboundList,
          typename Tuple,
          bool kIsWeakCall>
class BindState;

template <bool kOnce,
          typename Functor,
          typename R,
          typename... Unbound,
          typename... Bound,
          bool kIsWeakCall>
class BindState<kOnce,
                Functor,
                R,
                TypeList<Unbound...>,
                std::tuple<Bound...>,
                kIsWeakCall>
    final : public BindStateBase<R, Unbound...> {
 public:
  template <typename F, typename... B>
  explicit BindState(F&& functor, B&&... bound)
      : functor_(std::forward<F>(functor)), bound_(std::forward<B>(bound)...) {}

  R RunOnce(Unbound... args) override {
    // Both entry points pass kOnce, so the kind of state, not the method called, decides whether
    // bound arguments are moved out.
    return Run<kOnce>(std::index_sequence_for<Bound...>(),
                      std::forward<Unbound>(args)...);
  }
  R RunRepeating(Unbound... args) override {
    return Run<kOnce>(std::index_sequence_for<Bound...>(),
                      std::forward<Unbound>(args)...);
  }
  // A weak call is cancelled once its receiver is invalidated; a bound callback passes on the
  // answer of the callback inside; anything else is never cancelled.
  bool IsCancelled() const override {
    if constexpr (kIsWeakCall)
      return !std::get<0>(bound_);
    else if constexpr (IsOnceCallback<Functor>::value ||
                       IsRepeatingCallback<Functor>::value)
      return functor_.IsCancelled();
    else
      return false;
  }
  bool MaybeValid() const override {
    if constexpr (kIsWeakCall)
      return std::get<0>(bound_).MaybeValid();
    else
      return !IsCancelled();
  }

 private:
  template <bool kConsume, size_t... I>
  R Run(std::index_sequence<I...>, Unbound&&... args) {
    if constexpr (kIsWeakCall) {
      static_assert(std::is_void_v<R>,
                    "weak calls can only bind functions returning void");
      // Checked before any argument is unwrapped, so a dead receiver leaves the bound arguments
      // untouched. Without the return, std::invoke would dereference the WeakPtr, whose operator*
      // fails a CHECK and aborts. The skipped call has no value to return, hence the void rule
      // above.
      if (!std::get<0>(bound_))
        return;
    }
    if constexpr (kConsume) {
      return InvokeFunctor<true>(functor_,
                                 UnwrapBound(std::move(std::get<I>(bound_)))...,
                                 std::forward<Unbound>(args)...);
    } else {
      return InvokeFunctor<false>(functor_, UnwrapBound(std::get<I>(bound_))...,
                                  std::forward<Unbound>(args)...);
    }
  }

  Functor functor_;
  std::tuple<Bound...> bound_;
};

template <bool kOnce, typename R, typename... Unbound>
struct CallbackFor {
  using Type = std::conditional_t<kOnce,
                                  OnceCallback<R(Unbound...)>,
                                  RepeatingCallback<R(Unbound...)>>;
};

template <bool kOnce,
          typename R,
          bool kIsMethod,
          typename F,
          typename... Unbound,
          typename Functor,
          typename... BoundArgs>
auto MakeBoundCallback(TypeList<Unbound...>,
                       Functor&& functor,
                       BoundArgs&&... args) {
  using Tuple = typename BoundTuple<kIsMethod, BoundArgs...>::Type;
  // Only a WeakPtr that is the receiver of a method makes a weak call; bound to a plain function
  // it is an ordinary argument. The if constexpr keeps tuple_element_t from being applied to an
  // empty tuple.
  constexpr bool kIsWeakCall = [] {
    if constexpr (kIsMethod && sizeof...(BoundArgs) > 0)
      return IsWeakPtr<std::tuple_element_t<0, Tuple>>::value;
    else
      return false;
  }();
  using State =
      BindState<kOnce, F, R, TypeList<Unbound...>, Tuple, kIsWeakCall>;
  using Callback = typename CallbackFor<kOnce, R, Unbound...>::Type;
  return Callback(std::make_shared<State>(std::forward<Functor>(functor),
                                          std::forward<BoundArgs>(args)...));
}

template <bool kOnce, typename Functor, typename... BoundArgs>
auto BindImpl(Functor&& functor, BoundArgs&&... args) {
  using F = std::decay_t<Functor>;
  using Traits = FunctorTraits<F>;
  using R = typename Traits::ReturnType;
  // Without this the C* at the head of Params would stay unbound and become a run parameter.
  static_assert(!Traits::is_method || sizeof...(BoundArgs) > 0,
                "a method needs its receiver bound");
  using Unbound = typename DropTypeListItem<sizeof...(BoundArgs),
                                            typename Traits::Params>::Type;
  return MakeBoundCallback<kOnce, R, Traits::is_method, F>(
      Unbound(), std::forward<Functor>(functor),
      std::forward<BoundArgs>(args)...);
}

}  // namespace internal
}  // namespace base

#endif  // CEF_INCLUDE_BASE_INTERNAL_CEF_BIND_INTERNAL_H_
