// Writing the header of a log line, "YYYYMMDD hh:mm:ss LEVEL [name] -- ", as
// output/line_shape.h defines it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/line_shape.h"
#include "platform/platform.h"

namespace quorrel {

// Room for a header and its NUL at the start of a line; what the header leaves
// of it is the room for the message.
inline constexpr std::size_t header_and_message_room = line_shape::longest_header_and_message;
// A whole line: header and message, CR, LF and a NUL.
inline constexpr std::size_t line_capacity = header_and_message_room + 3;

// "FATAL" to "DEBUG" for levels 1 to 5, "UNKNOWN" for every other level.
std::string_view level_name(std::int32_t level) noexcept;

// The stamp at the start of a line, "%04d%02d%02d %02d:%02d:%02d": 17 bytes,
// 18 with a five-digit year; a clock field wider than its padding takes all its
// digits, up to five each (line_shape.h).
class line_stamp {
 public:
  line_stamp() noexcept = default;
  explicit line_stamp(const platform::local_time& time) noexcept;
  std::string_view text() const noexcept { return {bytes_, length_}; }

 private:
  char bytes_[line_shape::longest_stamp] = {};
  std::size_t length_ = 0;
};

// The length of the header "<stamp> %s [%s] -- " for the stamp, level and
// logger name, or 0 when the header with a NUL would not fit into
// header_and_message_room bytes.
std::size_t header_length(std::string_view stamp, std::int32_t level,
                          std::string_view logger_name) noexcept;

// Writes that header at line, without a NUL, for a length that header_length
// gave, other than 0.
void put_header(char* line, std::string_view stamp, std::int32_t level,
                std::string_view logger_name) noexcept;

}  // namespace quorrel
