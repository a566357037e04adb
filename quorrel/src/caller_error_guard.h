// Keeps the caller's last error and errno across an exported call.
#pragma once

#include "platform/platform.h"

namespace quorrel {

// Saves the calling thread's error state when made and puts it back when it
// goes: a host that logs between its own failed call and its GetLastError()
// still reads its own code. (A platform may keep errno inside its services
// instead: see platform.h.)
class caller_error_guard {
 public:
  caller_error_guard() noexcept : saved_(platform::read_caller_error_state()) {}
  ~caller_error_guard() { platform::restore_caller_error_state(saved_); }
  caller_error_guard(const caller_error_guard&) = delete;
  caller_error_guard& operator=(const caller_error_guard&) = delete;

 private:
  platform::caller_error_state saved_;
};

}  // namespace quorrel
