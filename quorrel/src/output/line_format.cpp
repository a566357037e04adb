// Composing the header of a log line without the printf family: the header
// holds only numbers and copied names, and stays out of any locale's reach.
#include "output/line_format.h"

#include "output/decimal_digits.h"
#include "output/short_copy.h"

namespace quorrel {
namespace {

char* put_text(char* out, std::string_view text) noexcept {
  return copy_short(out, text.data(), text.size());
}

}  // namespace

std::string_view level_name(std::int32_t level) noexcept { return line_shape::level_name(level); }

line_stamp::line_stamp(const platform::local_time& time) noexcept {
  // Listed in the order of line_shape::stamp_fields, since the loop pairs the two arrays by index.
  const unsigned fields[] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
  char* out = bytes_;
  for (std::size_t i = 0; i < 6; ++i) {
    out = put_decimal(out, fields[i], line_shape::stamp_fields[i].width);
    // Three fields have a byte after them, so six fields of at most five digits end within the 33
    // bytes of bytes_.
    if (line_shape::stamp_fields[i].after != '\0') *out++ = line_shape::stamp_fields[i].after;
  }
  length_ = static_cast<std::size_t>(out - bytes_);
}

std::size_t header_length(std::string_view stamp, std::int32_t level,
                          std::string_view logger_name) noexcept {
  // A 17-byte stamp, INFO and a three-byte name give 17 + 1 + 4 + 2 + 3 + 5 = 32.
  std::size_t length = stamp.size() + line_shape::after_stamp.size() + level_name(level).size() +
                       line_shape::name_opening.size() + logger_name.size() +
                       line_shape::name_end.size();
  // 8388 is the longest header accepted. The fixed pieces keep a real length above 0, so 0 can
  // only mean refusal.
  return length + 1 > header_and_message_room ? 0 : length;
}

void put_header(char* line, std::string_view stamp, std::int32_t level,
                std::string_view logger_name) noexcept {
  // The pieces must match those header_length adds up: write_message starts the line that many
  // bytes before the message, and a longer header would overwrite its first bytes.
  char* out = put_text(line, stamp);
  out = put_text(out, line_shape::after_stamp);
  out = put_text(out, level_name(level));
  out = put_text(out, line_shape::name_opening);
  out = put_text(out, logger_name);
  put_text(out, line_shape::name_end);
}

}  // namespace quorrel
