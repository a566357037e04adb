// The log file: where it lies, what it is called, its one opening and its writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace quorrel {

struct log_writer;

// Reads the executable's full path, which names the log file, and keeps it
// for the opening. Called by the attach hook: the read needs the loader lock,
// which a thread inside a DllMain holds, so it must never wait under the
// log_writer's lock.
void remember_executable_path() noexcept;

// Sets the directory for the log file. Refuses (0) a null or empty directory,
// a lone backslash, and every call once the opening of the file was attempted;
// otherwise stores a copy less one trailing backslash (1). Takes the
// log_writer's lock. A copy that cannot be allocated refuses.
int set_log_dir(const char16_t* directory) noexcept;

// Writes one line of n bytes to the log file, opening the file on the first
// call. Called by write_line with the log_writer's lock held. Returns 1 when
// the file took all n bytes, 0 otherwise. When the file cannot be created the
// diagnostic goes once to the debugger channel and file output stops for good.
int write_log_file(log_writer& writer, const char* bytes, std::int32_t n) noexcept;

// Creates the log file in writer.log_dir, or in "log" beside the executable.
// Returns its handle or invalid_file; what it allocated is released either way.
platform::file_handle open_log_file(const log_writer& writer) noexcept;

// The parts of the executable's path that name the log file.
struct executable_parts {
  std::u16string_view directory;  // up to and including the last backslash
  std::u16string_view base_name;  // file name less its last extension; may be empty
};

// Splits a full executable path. False when it has no backslash or ends in one.
bool split_executable_path(std::u16string_view path, executable_parts& parts) noexcept;

}  // namespace quorrel
