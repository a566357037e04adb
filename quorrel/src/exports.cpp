// The five exported functions, each a thin shell over the core. The core is
// built without exceptions: every failure comes back as a result. Each call
// that reaches a platform service keeps the caller's last error and errno.
#include <cstdarg>
#include <string_view>

#include "caller_error_guard.h"
#include "loggers/logger.h"
#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"
#include "output/log_writer.h"
#include "quorrel.h"

static_assert(sizeof(zov_char16) == sizeof(char16_t), "directories are UTF-16");

extern "C" {

logger* ZOV_CALL zov_get_logger(const char* name) {
  if (name == nullptr) return quorrel::get_root_logger();
  quorrel::caller_error_guard keep;
  return quorrel::get_or_create_logger(std::string_view(name));
}

void ZOV_CALL zov_set_logger_level(logger* target, int output, int threshold) {
  if (target != nullptr) quorrel::set_logger_level(*target, output, threshold);
}

void ZOV_CALL zov_get_logger_level(logger* target, int output, int* destination) {
  if (destination == nullptr) return;
  *destination = target != nullptr ? quorrel::get_logger_level(*target, output) : 0;
}

int ZOV_CALL zov_write_log(logger* target, int level, const char* format, ...) {
  // The common case, a message that no output wants, ends here: three
  // comparisons, no lock, no clock, no formatting.
  if (target == nullptr || !quorrel::any_output_admits(*target, level)) return 0;
  if (format == nullptr) return 0;
  std::va_list args;
  va_start(args, format);
  // write_message keeps the caller's errors itself, in its own file: the
  // guard's saved registers and calls cost a rejected message nothing.
  int result = quorrel::write_message(*target, level, format, args);
  va_end(args);
  return result;
}

int ZOV_CALL zov_set_log_dir(const zov_char16* directory) {
  quorrel::caller_error_guard keep;
  return quorrel::set_log_dir(reinterpret_cast<const char16_t*>(directory));
}

}  // extern "C"
