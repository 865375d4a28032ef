// base::AutoReset: sets a variable for the lifetime of a scope.

#ifndef CEF_INCLUDE_BASE_CEF_AUTO_RESET_H_
#define CEF_INCLUDE_BASE_CEF_AUTO_RESET_H_

#include <utility>

namespace base {

// Swaps a new value into a variable and puts the old one back on destruction. The variable must
// outlive the guard, which holds only a pointer to it.
template <typename T>
class [[maybe_unused, nodiscard]] AutoReset {
 public:
  template <typename U>
  AutoReset(T * scoped_variable, U && new_value)
      : scoped_variable_(scoped_variable),
        original_value_(
            std::exchange(*scoped_variable_, std::forward<U>(new_value))) {}

  // The source's pointer turns null, so its destructor writes nothing and the old value is
  // restored once.
  AutoReset(AutoReset && other)
      : scoped_variable_(std::exchange(other.scoped_variable_, nullptr)),
        original_value_(std::move(other.original_value_)) {}
  AutoReset& operator=(AutoReset&& rhs) {
    scoped_variable_ = std::exchange(rhs.scoped_variable_, nullptr);
    original_value_ = std::move(rhs.original_value_);
    return *this;
  }
  AutoReset(const AutoReset&) = delete;
  AutoReset& operator=(const AutoReset&) = delete;

  ~AutoReset() {
    if (scoped_variable_)
      *scoped_variable_ = std::move(original_value_);
  }

 private:
  // Declared before original_value_, whose initializer dereferences it; members initialize in
  // declaration order.
  T* scoped_variable_;
  T original_value_;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_AUTO_RESET_H_
