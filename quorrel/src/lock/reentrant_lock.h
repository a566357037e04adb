// The library's re-entrant lock, and its RAII holder: no path can leave it held.
//
// A state word, an owner id and a depth. A free lock is taken by whichever
// running thread comes first (no queue to join: an uncontended entry and leave
// are one interlocked operation each). Two waiters at a time may spin on it
// briefly; the others only yield a few times, then sleep on the word. A
// waiter that has slept longer than fair_wait_us asks running threads to
// leave the next entry to a thread that slept, and waits awake for it, so no
// thread starves. A thread ended while it waits leaves nothing behind that
// slows later lines: its spinning place ends with the next leave, which
// empties them all; at most one extra wake, or one timed sleep of the next
// waiter. A thread ended while it holds the lock leaves it held, as with a
// critical section; only while the process ends is such a lock taken over
// (see enter).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace quorrel {

class reentrant_lock {
 public:
  reentrant_lock() noexcept { platform::lock_waits_init(waits_); }
  ~reentrant_lock() { platform::lock_waits_delete(waits_); }
  reentrant_lock(const reentrant_lock&) = delete;
  reentrant_lock& operator=(const reentrant_lock&) = delete;

  // Waits until no other thread holds the lock, then holds it; the holder may
  // enter again and leaves once per entry. Returns true when the lock was taken
  // from a holder that ended inside it while the process ends (ExitProcess
  // stops every other thread before the modules' detach, whose DllMains may
  // log): what that holder was doing under the lock may be half done.
  bool enter() noexcept {
    std::uint32_t me = platform::current_thread_id();
    if (owner_.load(std::memory_order_relaxed) == me) {  // only the holder finds its own id
      ++depth_;
      return false;
    }
    std::uint32_t free = 0;
    bool taken_over = false;
    if (!state_.compare_exchange_strong(free, held, std::memory_order_acquire,
                                        std::memory_order_relaxed))
      taken_over = enter_contended(me);
    owner_.store(me, std::memory_order_relaxed);
    return taken_over;
  }

  void leave() noexcept {
    if (depth_ > 0) {
      --depth_;
      return;
    }
    owner_.store(0, std::memory_order_relaxed);
    // A starving waiter's request outlives the leave: the next entry is its.
    // The spinning places do not: the spinners that lose the free lock take
    // theirs again, and a place of a thread that ended is gone.
    std::uint32_t before = state_.fetch_and(fairness_wanted, std::memory_order_release);
    if ((before & (sleepers | fairness_wanted)) != 0) platform::wake_one(waits_, state_);
  }

  // The holder's entries, 0 when free; for checks while no other thread runs.
  std::uint32_t entries() const noexcept {
    return owner_.load(std::memory_order_relaxed) != 0 ? depth_ + 1 : 0;
  }

  // Bits of the state word.
  static constexpr std::uint32_t held = 1;
  static constexpr std::uint32_t sleepers = 2;         // a thread may sleep on the word
  static constexpr std::uint32_t fairness_wanted = 4;  // a long waiter: running threads queue
  // A count of waiters spinning on the held lock (since its last leave).
  static constexpr std::uint32_t one_spinner = 8;
  static constexpr std::uint32_t spinners = 3 * one_spinner;
  static constexpr std::uint32_t spinning_places = 2;
  // How long a waiter waits before it asks for the next entry.
  static constexpr std::uint64_t fair_wait_us = 500;

 private:
  bool enter_contended(std::uint32_t me) noexcept;
  bool take_spinning_place(std::uint32_t& s) noexcept;
  bool take_over_from_ended(std::uint32_t me, int& ownerless_sleeps) noexcept;

  std::atomic<std::uint32_t> state_{0};
  std::atomic<std::uint32_t> owner_{0};  // the holder's thread id; 0 when free
  std::uint32_t depth_ = 0;              // the holder's entries beyond its first
  platform::lock_waits waits_;
};

// Holds a lock for the lifetime of the guard.
class lock_holder {
 public:
  explicit lock_holder(reentrant_lock& lock) noexcept
      : lock_(lock), taken_over_(lock_.enter()) {}
  ~lock_holder() { lock_.leave(); }
  lock_holder(const lock_holder&) = delete;
  lock_holder& operator=(const lock_holder&) = delete;

  // The lock came from a holder that ended inside it.
  bool taken_over() const { return taken_over_; }

 private:
  reentrant_lock& lock_;
  bool taken_over_;
};

}  // namespace quorrel
