// A value or a one-line reason. Functions that can fail on outside input (the
// program file, the init file, names the user types, devices) return Result so
// that the reason travels to the one place that shows it; exceptions are kept
// for our own broken invariants.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace dolv {

struct Error {
  std::string reason;  // plain words, no program name, no trailing full stop
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The reason; empty when the result holds a value.
  const std::string& error() const {
    static const std::string kNone;
    return ok() ? kNone : std::get<1>(state_).reason;
  }

 private:
  std::variant<T, Error> state_;
};

// Result<void>: success or a reason.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : failed_(true), reason_(std::move(error.reason)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return reason_; }

 private:
  bool failed_ = false;
  std::string reason_;
};

inline Error fail(std::string reason) { return Error{std::move(reason)}; }

}  // namespace dolv
