// Formatting a message, composing its line and dispatching it to the outputs.
#include "output/log_writer.h"

#include <cstring>

#include "loggers/logger.h"
#include "output/log_file.h"
#include "output/standard_output_stream.h"
#include "process_object.h"

namespace quorrel {
namespace {

process_object<log_writer> writer;

}  // namespace

log_writer& get_log_writer() noexcept {
  return writer.get([] { platform::append_exit_teardown(destroy_log_writer); });
}

void destroy_log_writer() {
  if (!writer.exists()) return;
  platform::file_handle file = writer.object().file;
  if (file != file_unopened && file != file_disabled) platform::close_file(file);
  // The member destructors release log_dir and delete the lock.
  writer.destroy();
}

int write_message(logger& target, std::int32_t level, const char* format,
                  std::va_list args) noexcept {
  char message[message_capacity];
  int length = platform::format_message(message, sizeof message, format, args);
  if (length <= 0) return 0;
  return write_line(target, level, message, length);
}

int write_line(logger& target, std::int32_t level, const char* message,
               std::int32_t length) noexcept {
  log_writer& w = get_log_writer();
  lock_holder hold(w.lock);

  platform::local_time now = platform::read_local_time();
  std::size_t header = write_header(w.line, now, level, target.name);
  if (header == 0) return 0;

  std::size_t room = header_and_message_room - header;
  std::size_t message_length = static_cast<std::size_t>(length) < room ? length : room;
  std::memcpy(w.line + header, message, message_length);
  std::size_t line_length = header + message_length;
  w.line[line_length++] = '\r';
  w.line[line_length++] = '\n';
  w.line[line_length] = '\0';

  // Thresholds are read again: another thread may have changed them since the
  // caller's first test, and the sending follows the value of this moment.
  if (admits(target.debugger_level, level)) platform::debugger_output(w.line);
  if (admits(target.console_level, level)) write_standard_output_text(w.line);
  if (admits(target.file_level, level))
    write_log_file(w, w.line, static_cast<std::int32_t>(line_length));
  return 1;
}

}  // namespace quorrel
