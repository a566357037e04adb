// Formatting a message, composing its line and dispatching it to the outputs.
#include "output/log_writer.h"

#include <cstring>
#include <string_view>

#include "caller_error_guard.h"
#include "loggers/logger.h"
#include "output/message_format.h"
#include "output/standard_output_stream.h"
#include "process_object.h"

namespace quorrel {
namespace {

process_object<log_writer> writer;

// Counts a line in progress for as long as it lives.
class line_in_progress {
 public:
  explicit line_in_progress(int& count) noexcept : count_(count) { ++count_; }
  ~line_in_progress() { --count_; }
  line_in_progress(const line_in_progress&) = delete;
  line_in_progress& operator=(const line_in_progress&) = delete;

 private:
  int& count_;
};

// The log_writer's lock held for one call. A holder that ended inside a line
// (stopped while the process ends) left that line counted: it is given up.
class writer_entry {
 public:
  explicit writer_entry(log_writer& w) noexcept : hold_(w.lock) {
    if (hold_.taken_over()) w.lines_in_progress = 0;
  }

 private:
  lock_holder hold_;
};

}  // namespace

log_writer& get_log_writer() noexcept {
  return writer.get([] { platform::append_exit_teardown(destroy_log_writer); });
}

void destroy_log_writer() {
  // The member destructors close the file, release its directory and delete
  // the lock.
  writer.destroy();
}

std::uint32_t log_writer_lock_entries() noexcept {
  return writer.exists() ? writer.object().lock.entries() : 0;
}

int set_log_dir(const char16_t* directory) noexcept {
  log_writer& w = get_log_writer();
  writer_entry entry(w);
  return w.file.set_directory(directory);
}

int write_message(logger& target, std::int32_t level, const char* format,
                  std::va_list args) noexcept {
  caller_error_guard keep;
  // The whole line is composed in this buffer: the message first, formatted
  // outside the lock, then the header in front of it.
  char buffer[line_capacity];
  char* const message = buffer + message_offset;
  int length = format_message(message, message_capacity, format, args);
  if (length <= 0) return 0;

  // Formatted, composed and sent in one function: the frames above the
  // system's write are few, as what returns through them after the write finds
  // the processor's caches and return predictions cold.
  log_writer& w = get_log_writer();
  writer_entry entry(w);
  // Only the thread that holds the lock gets here, so a count above zero means
  // that this call runs inside one of its own lines.
  if (w.lines_in_progress == most_lines_in_progress) return 0;
  // A nested line is sent before the line it interrupts, which was stamped
  // already: it carries that line's stamp, so stamps keep the order of sending.
  std::string_view stamp = w.lines_in_progress == 0 ? w.clock.now() : w.clock.last();
  line_in_progress counted(w.lines_in_progress);

  std::size_t header = header_length(stamp, level, target.name);
  if (header == 0) return 0;
  std::size_t message_length = static_cast<std::size_t>(length);
  char* line = message - header;
  if (header > message_offset) {
    // A header longer than the room in front (a long logger name) moves the
    // message behind it, cut to what the line leaves.
    line = buffer;
    std::size_t room = header_and_message_room - header;
    if (message_length > room) message_length = room;
    std::memmove(line + header, message, message_length);
  }
  put_header(line, stamp, level, target.name);
  std::size_t line_length = header + message_length;
  line[line_length++] = '\r';
  line[line_length++] = '\n';
  line[line_length] = '\0';

  // Thresholds are read again: another thread may have changed them since the
  // caller's first test, and the sending follows the value of this moment.
  if (admits(target.debugger_level, level)) platform::debugger_output(line);
  if (admits(target.console_level, level)) write_standard_output_text(line);
  if (admits(target.file_level, level))
    w.file.write(line, static_cast<std::int32_t>(line_length));
  return 1;
}

}  // namespace quorrel
