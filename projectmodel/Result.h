/*
 * Returns either a value or an Error from a call, and callers test ok() before reading one or the
 * other. The general form keeps both in a variant, while the void form needs only an Error and a
 * flag.
 */
#pragma once
// A value or an Error. Small on purpose: clang 14 (fuzz builds) has no std::expected.
#include <cassert>
#include <utility>
#include <variant>

#include "projectmodel/Error.h"

namespace zorla {

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  // Choosing the alternative by index keeps ok() right even when T and Error could convert to each
  // other.
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { assert(!ok()); return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { assert(failed_); return error_; }

 private:
  // Default-constructed on success, so failed_ alone tells whether it means anything.
  Error error_;
  bool failed_ = false;
};

}  // namespace zorla
