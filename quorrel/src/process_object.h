// Static storage for one process-wide object, made on first use, torn down at detach.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/platform.h"

namespace quorrel {

// Holds a T in static storage without a static initialiser of its own: the slot
// is constant-initialised, so nothing runs when the module loads. The object is
// constructed by the first get(), also when several threads make that call at
// once: one constructs it, the others wait until it is ready.
template <class T>
class process_object {
  static_assert(std::is_nothrow_default_constructible_v<T>,
                "construction must not fail half-way");

 public:
  constexpr process_object() noexcept = default;
  process_object(const process_object&) = delete;
  process_object& operator=(const process_object&) = delete;

  // Returns the object, constructing it first if needed. on_made runs once,
  // right after construction, before any other caller can see the object.
  template <class OnMade>
  T& get(OnMade&& on_made) noexcept {
    if (state_.load(std::memory_order_acquire) != ready) construct(on_made);
    return object();
  }

  bool exists() const noexcept { return state_.load(std::memory_order_acquire) == ready; }
  T& object() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }

  // Destroys the object and returns the slot to its state before the first
  // get(), as a fresh load of the module would find it.
  void destroy() noexcept {
    if (!exists()) return;
    object().~T();
    state_.store(empty, std::memory_order_release);
  }

 private:
  enum : int { empty, constructing, ready };

  template <class OnMade>
  void construct(OnMade& on_made) noexcept {
    int expected = empty;
    if (state_.compare_exchange_strong(expected, constructing, std::memory_order_acq_rel)) {
      new (storage_) T();
      on_made();
      state_.store(ready, std::memory_order_release);
      return;
    }
    while (state_.load(std::memory_order_acquire) != ready) platform::yield_processor();
  }

  // The state first: every get() reads it, together with the object's first members.
  std::atomic<int> state_{empty};
  alignas(T) unsigned char storage_[sizeof(T)] = {};
};

}  // namespace quorrel
