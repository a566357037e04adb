// The log file: where it lies, what it is called, its one opening and its writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "owned_array.h"
#include "platform/platform.h"

namespace quorrel {

// Reads the executable's full path, which names the log file, and keeps it
// for the opening. Called by the attach hook: the read needs the loader lock,
// which a thread inside a DllMain holds, so it must never wait under the
// log_writer's lock.
void remember_executable_path() noexcept;

// The process's one log file, a member of the log_writer: every call is made
// with the log_writer's lock held.
class log_file {
 public:
  log_file() noexcept = default;
  // Closes the file if it was opened.
  ~log_file();
  log_file(const log_file&) = delete;
  log_file& operator=(const log_file&) = delete;

  // Sets the directory for the file. Refuses (0) a null or empty directory, a
  // lone backslash, and every call once the opening was attempted; otherwise
  // stores a copy less one trailing backslash (1). A copy that cannot be
  // allocated refuses.
  int set_directory(const char16_t* directory) noexcept;

  // Writes one line of n bytes, opening the file on the first call. Returns 1
  // when the file took all n bytes, 0 otherwise. When the file cannot be
  // created the diagnostic goes once to the debugger channel and file output
  // stops for good.
  int write(const char* bytes, std::int32_t n) noexcept {
    // Inline: every line but the first finds the file open, and goes straight
    // to the system's write.
    if (handle_ == unopened || handle_ == disabled) return open_and_write(bytes, n);
    std::uint32_t count = static_cast<std::uint32_t>(n);
    return platform::write_file(handle_, bytes, count) == count ? 1 : 0;
  }

 private:
  // write() before the opening, and after it failed.
  int open_and_write(const char* bytes, std::int32_t n) noexcept;

  // Creates the file in directory_, or in "log" beside the executable. Returns
  // its handle or invalid_file; what it allocated is released either way.
  platform::file_handle open() const noexcept;

  // Besides an open handle: not yet opened, or given up after a failed opening.
  static constexpr platform::file_handle unopened = platform::invalid_file;
  static constexpr platform::file_handle disabled = 0;
  platform::file_handle handle_ = unopened;
  owned_array<char16_t> directory_;  // NUL-terminated; empty: "log" beside the executable
};

// The parts of the executable's path that name the log file.
struct executable_parts {
  std::u16string_view directory;  // up to and including the last backslash
  std::u16string_view base_name;  // file name less its last extension; may be empty
};

// Splits a full executable path. False when it has no backslash or ends in one.
bool split_executable_path(std::u16string_view path, executable_parts& parts) noexcept;

}  // namespace quorrel
