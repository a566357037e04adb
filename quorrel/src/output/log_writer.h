// The process-wide log_writer: the one lock under which every line of the
// process is composed and sent, the line buffers, and the log file.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "lock/reentrant_lock.h"
#include "output/line_format.h"
#include "output/log_file.h"
#include "output/stamp_clock.h"
#include "platform/platform.h"

struct logger;

namespace quorrel {

// While a line is being sent, host code can run on the same thread inside the
// lock: without a debugger, the debugger output raises an exception that the
// host's vectored handlers see, and a handler may log. Such a nested line is
// composed on its own call's stack and sent whole; a call nested deeper still
// is refused, so a handler that logs every exception cannot recurse for ever.
inline constexpr int most_lines_in_progress = 2;

struct log_writer {
  reentrant_lock lock;  // held while a line is composed and sent
  int lines_in_progress = 0;  // by the thread that holds lock
  stamp_clock clock;          // read under lock only
  log_file file;              // used under lock only; closed before the lock is deleted
};

// The log_writer, constructed on the first call (also under simultaneous first
// calls) together with the appending of destroy_log_writer to the exit-time list.
log_writer& get_log_writer() noexcept;

// Exit-time teardown: closes an open log file, releases its directory, deletes the lock.
void destroy_log_writer();

// The entries held of the log_writer's lock; 0 before it is made.
std::uint32_t log_writer_lock_entries() noexcept;

// zov_set_log_dir: sets the log file's directory under the lock (see
// log_file::set_directory).
int set_log_dir(const char16_t* directory) noexcept;

// Longest message that a line carries; the message buffer adds a NUL.
inline constexpr std::size_t message_capacity = 8192;
// The message is formatted this far into its line's buffer, where the header of
// a full message ends: the header is then written in front of it, and only a
// longer header moves the message.
inline constexpr std::size_t message_offset = header_and_message_room - (message_capacity - 1);
static_assert(message_offset + message_capacity + line_shape::line_end.size() == line_capacity,
              "the buffer of a line holds a full message behind its room for a header");

// Formats the message in the classic locale on the caller's stack, composes
// its line and sends it to every output that admits the level now, in the
// order debugger, standard output, file; keeps the caller's last error and
// errno. Returns 1 once the line was composed, whatever the outputs did; 0 when
// the message is empty, the formatter failed, the header did not fit or the
// calling thread is already sending most_lines_in_progress lines.
int write_message(logger& target, std::int32_t level, const char* format,
                  std::va_list args) noexcept;

}  // namespace quorrel
