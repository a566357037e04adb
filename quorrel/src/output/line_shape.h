// What a log line is: the one definition that the library writes by and that
// its tests and quorrel-view read by (docs/line-format.md says it in words).
//
//   <stamp> <LEVEL> [<logger>] -- <message>CR LF
//   stamp: <year><month><day> <hour>:<minute>:<second>
//
// Each clock field is a decimal number zero-padded to its width (4 for the
// year, 2 for the others) and written with all its digits when it needs more:
// "20240105 13:07:09" is 17 bytes, the year 10000 gives "100000101 00:00:00".
// The clock's fields are 16-bit, so no field has more than five digits. The
// date has no separators: a reader takes its last four digits as the month
// and the day (two each), which is right for every date a clock gives.
//
// Header only, constexpr, no allocation: the core, its tests and the viewer
// all include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace quorrel::line_shape {

// "FATAL" to "DEBUG" for levels 1 to 5; every other level prints "UNKNOWN".
inline constexpr std::string_view level_names[] = {"UNKNOWN", "FATAL", "ERROR",
                                                   "WARN",    "INFO",  "DEBUG"};
inline constexpr int lowest_named_level = 1;
inline constexpr int highest_named_level = 5;

constexpr std::string_view level_name(std::int32_t level) noexcept {
  return level >= lowest_named_level && level <= highest_named_level ? level_names[level]
                                                                      : level_names[0];
}

// The clock fields in the order of the stamp, each with its padded width and
// the byte that follows it ('\0': none).
struct stamp_field {
  std::size_t width;
  char after;
};
inline constexpr stamp_field stamp_fields[6] = {
    {4, '\0'}, {2, '\0'}, {2, ' '},  // year, month, day
    {2, ':'},  {2, ':'},  {2, '\0'}, // hour, minute, second
};
inline constexpr std::size_t most_field_digits = 5;  // 65535
inline constexpr std::size_t shortest_stamp = 4 + 2 + 2 + 1 + 2 + 1 + 2 + 1 + 2;  // 17
inline constexpr std::size_t longest_stamp = 6 * most_field_digits + 3;          // 33

// Between the stamp and the level, between the level and the name, after it.
inline constexpr std::string_view after_stamp = " ";
inline constexpr std::string_view name_opening = " [";
inline constexpr std::string_view name_end = "] -- ";
inline constexpr std::string_view line_end = "\r\n";

// The most a line carries: a message of 8191 bytes, and header and message
// together 8389 bytes before the CR LF. A longer message is cut to fit, so a
// line that reaches either bound was probably cut.
inline constexpr std::size_t longest_message = 8191;
inline constexpr std::size_t longest_header_and_message = 8389;

namespace detail {
constexpr std::size_t digits_at(std::string_view text, std::size_t at) noexcept {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}
}  // namespace detail

// The length of the stamp at the start of text, or 0 when text does not start
// with one: a date of 8 to 15 digits, a blank, and three groups of 2 to 5
// digits joined by colons.
constexpr std::size_t stamp_length(std::string_view text) noexcept {
  std::size_t at = detail::digits_at(text, 0);
  if (at < 4 + 2 + 2 || at > 3 * most_field_digits) return 0;
  for (char separator : {' ', ':', ':'}) {
    if (at >= text.size() || text[at] != separator) return 0;
    std::size_t digits = detail::digits_at(text, at + 1);
    if (digits < 2 || digits > most_field_digits) return 0;
    at += 1 + digits;
  }
  return at;
}

// The fields of a stamp that stamp_length accepted; the date splits as above.
struct stamp_reading {
  std::string_view year, month, day, hour, minute, second;
};
constexpr stamp_reading read_stamp(std::string_view stamp) noexcept {
  std::size_t date = stamp.find(' ');
  std::size_t first_colon = stamp.find(':');
  std::size_t second_colon = stamp.find(':', first_colon + 1);
  return {stamp.substr(0, date - 4),
          stamp.substr(date - 4, 2),
          stamp.substr(date - 2, 2),
          stamp.substr(date + 1, first_colon - date - 1),
          stamp.substr(first_colon + 1, second_colon - first_colon - 1),
          stamp.substr(second_colon + 1)};
}

}  // namespace quorrel::line_shape
