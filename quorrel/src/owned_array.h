// An array on the heap through the platform's allocator, released when its
// owner goes: no exception, no leak on any path.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/platform.h"

namespace quorrel {

// Owns count elements of a trivial type T, or nothing (after a failed
// allocation, or when empty).
template <class T>
class owned_array {
  static_assert(std::is_trivial_v<T>, "elements are neither constructed nor destroyed");

 public:
  constexpr owned_array() noexcept = default;
  ~owned_array() { platform::release(data_); }
  owned_array(owned_array&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  owned_array& operator=(owned_array&& other) noexcept {
    owned_array gone(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  owned_array(const owned_array&) = delete;
  owned_array& operator=(const owned_array&) = delete;

  // An array of count uninitialised elements; empty when memory runs out
  // (test with empty()) or when count is 0.
  static owned_array allocate(std::size_t count) noexcept {
    owned_array made;
    if (count == 0 || count > static_cast<std::size_t>(-1) / sizeof(T)) return made;
    made.data_ = static_cast<T*>(platform::allocate(count * sizeof(T)));
    if (made.data_ != nullptr) made.size_ = count;
    return made;
  }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quorrel
