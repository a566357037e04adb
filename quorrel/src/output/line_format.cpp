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

line_stamp::line_stamp(const platform::local_time& time) noexcept {
  char* out = put_decimal(bytes_, time.year, 4);
  out = put_decimal(out, time.month, 2);
  out = put_decimal(out, time.day, 2);
  *out++ = ' ';
  out = put_decimal(out, time.hour, 2);
  *out++ = ':';
  out = put_decimal(out, time.minute, 2);
  *out++ = ':';
  out = put_decimal(out, time.second, 2);
  length_ = static_cast<std::size_t>(out - bytes_);
}

std::size_t write_header(char* line, std::string_view stamp, std::int32_t level,
                         std::string_view logger_name) noexcept {
  std::string_view name_of_level = level_name(level);
  // The stamp, a blank, the level, " [", the name and "] -- ".
  std::size_t length = stamp.size() + 1 + name_of_level.size() + 2 + logger_name.size() + 5;
  if (length + 1 > header_and_message_room) return 0;

  char* out = put_text(line, stamp);
  *out++ = ' ';
  out = put_text(out, name_of_level);
  out = put_text(out, " [");
  out = put_text(out, logger_name);
  put_text(out, "] -- ");
  return length;
}

}  // namespace quorrel
