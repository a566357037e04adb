// Composing the header of a log line without the printf family: the header
// holds only numbers and copied names, and stays out of any locale's reach.
#include "output/line_format.h"

#include <cstring>

#include "output/decimal_digits.h"

namespace quorrel {
namespace {

constexpr std::string_view level_names[] = {"UNKNOWN", "FATAL", "ERROR", "WARN", "INFO", "DEBUG"};

char* put_text(char* out, std::string_view text) noexcept {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

std::string_view level_name(std::int32_t level) noexcept {
  return level >= 1 && level <= 5 ? level_names[level] : level_names[0];
}

std::size_t write_header(char* line, const platform::local_time& time, std::int32_t level,
                         std::string_view logger_name) noexcept {
  std::string_view name_of_level = level_name(level);
  // The six numbers (a clock field wider than its padding takes all its
  // digits), two blanks, two colons, " [" and "] -- ".
  std::size_t length = decimal_width(time.year, 4) + decimal_width(time.month, 2) +
                       decimal_width(time.day, 2) + decimal_width(time.hour, 2) +
                       decimal_width(time.minute, 2) + decimal_width(time.second, 2) + 2 + 2 +
                       2 + 5 + name_of_level.size() + logger_name.size();
  if (length + 1 > header_and_message_room) return 0;

  char* out = put_decimal(line, time.year, 4);
  out = put_decimal(out, time.month, 2);
  out = put_decimal(out, time.day, 2);
  *out++ = ' ';
  out = put_decimal(out, time.hour, 2);
  *out++ = ':';
  out = put_decimal(out, time.minute, 2);
  *out++ = ':';
  out = put_decimal(out, time.second, 2);
  *out++ = ' ';
  out = put_text(out, name_of_level);
  out = put_text(out, " [");
  out = put_text(out, logger_name);
  put_text(out, "] -- ");
  return length;
}

}  // namespace quorrel
