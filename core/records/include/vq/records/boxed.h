// Values kept on the heap, for the members of the records a large document
// holds by the hundred thousand (findings, replacements) that few of them
// carry: a pointer's size in each record instead of the value's, and an
// allocation only where there is a value. `Boxed` reads and writes like
// std::optional, `BoxedList` like the std::vector it holds when not empty;
// copying either copies its values.
//
// Plain values: their const members may be used from any number of threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vq::records {

template <typename T>
class Boxed {
  template <typename U>
  static constexpr bool kValueLike = !std::is_same_v<std::remove_cvref_t<U>, Boxed> &&
                                     !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                                     !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
                                     std::is_constructible_v<T, U&&>;

 public:
  Boxed() = default;
  // Converting, as std::optional's are.
  Boxed(std::nullopt_t) {}
  template <typename U = T>
    requires kValueLike<U>
  Boxed(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}
  Boxed(std::optional<T>&& value) : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}

  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this == &other) return *this;
    if (other.value_) {
      *this = *other.value_;
    } else {
      reset();
    }
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  Boxed& operator=(std::nullopt_t) {
    reset();
    return *this;
  }
  template <typename U = T>
    requires kValueLike<U> && std::is_assignable_v<T&, U&&>
  Boxed& operator=(U&& value) {
    if (value_) {
      *value_ = std::forward<U>(value);
    } else {
      value_ = std::make_unique<T>(std::forward<U>(value));
    }
    return *this;
  }
  ~Boxed() = default;

  [[nodiscard]] bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }

  // Requires: has_value().
  [[nodiscard]] T& operator*() & { return *value_; }
  [[nodiscard]] const T& operator*() const& { return *value_; }
  [[nodiscard]] T* operator->() { return value_.get(); }
  [[nodiscard]] const T* operator->() const { return value_.get(); }

  void reset() { value_.reset(); }

  // The value as a std::optional, for callers that keep one.
  [[nodiscard]] std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const Boxed& a, std::nullopt_t) { return !a.has_value(); }
  template <typename U>
    requires kValueLike<U>
  friend bool operator==(const Boxed& a, const U& b) {
    return a.has_value() && *a == b;
  }

 private:
  std::unique_ptr<T> value_;
};

template <typename T>
class BoxedList {
 public:
  BoxedList() = default;
  BoxedList(std::initializer_list<T> values) { *this = values; }
  BoxedList(const BoxedList& other)
      : values_(other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.values_)) {}
  BoxedList(BoxedList&&) noexcept = default;
  BoxedList& operator=(const BoxedList& other) {
    if (this != &other) values_ = other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.values_);
    return *this;
  }
  BoxedList& operator=(BoxedList&&) noexcept = default;
  BoxedList& operator=(std::initializer_list<T> values) {
    values_ = values.size() == 0 ? nullptr : std::make_unique<std::vector<T>>(values);
    return *this;
  }
  ~BoxedList() = default;

  [[nodiscard]] std::size_t size() const { return values_ ? values_->size() : 0; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] T* begin() { return values_ ? values_->data() : nullptr; }
  [[nodiscard]] T* end() { return begin() + size(); }
  [[nodiscard]] const T* begin() const { return values_ ? values_->data() : nullptr; }
  [[nodiscard]] const T* end() const { return begin() + size(); }
  // Requires: i < size().
  [[nodiscard]] T& operator[](std::size_t i) { return (*values_)[i]; }
  [[nodiscard]] const T& operator[](std::size_t i) const { return (*values_)[i]; }
  // A list views as a span, as a vector does.
  operator std::span<const T>() const { return {begin(), size()}; }

  void push_back(const T& value) { list().push_back(value); }
  void push_back(T&& value) { list().push_back(std::move(value)); }
  void clear() { values_.reset(); }

  friend bool operator==(const BoxedList& a, const BoxedList& b) { return std::ranges::equal(a, b); }
  friend bool operator==(const BoxedList& a, const std::vector<T>& b) { return std::ranges::equal(a, b); }

 private:
  std::vector<T>& list() {
    if (!values_) values_ = std::make_unique<std::vector<T>>();
    return *values_;
  }

  std::unique_ptr<std::vector<T>> values_;
};

}  // namespace vq::records
