// RAII forms of the platform's re-entrant lock: no path can leave one held.
#pragma once

#include "platform/platform.h"

namespace quorrel {

// A re-entrant lock that lives as long as its owner.
class reentrant_lock {
 public:
  reentrant_lock() noexcept { platform::lock_init(storage_); }
  ~reentrant_lock() { platform::lock_delete(storage_); }
  reentrant_lock(const reentrant_lock&) = delete;
  reentrant_lock& operator=(const reentrant_lock&) = delete;

  // True when the lock was taken from a holder that ended inside it.
  bool enter() noexcept { return platform::lock_enter(storage_); }
  void leave() noexcept { platform::lock_leave(storage_); }

 private:
  platform::lock_storage storage_;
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
