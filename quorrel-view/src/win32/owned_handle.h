// A Windows handle closed when it goes out of scope.
#pragma once

#include <windows.h>

namespace quorrel_view {

class owned_handle {
 public:
  explicit owned_handle(HANDLE handle) : handle_(handle) {}
  ~owned_handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  owned_handle(const owned_handle&) = delete;
  owned_handle& operator=(const owned_handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace quorrel_view
