// The line that the library should compose, built here independently of the core.
#pragma once

#include <cstdio>
#include <string>

#include "output/line_shape.h"
#include "platform/platform.h"

namespace quorrel::fuzz {

inline std::string level_name_of(int level) { return std::string(line_shape::level_name(level)); }

// "YYYYMMDD hh:mm:ss LEVEL [name] -- " as output/line_shape.h defines it: each
// number zero-padded to its width and wider when it needs more digits.
inline std::string expected_header(const platform::local_time& t, int level,
                                   const std::string& logger_name) {
  const unsigned fields[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  std::string header;
  for (std::size_t i = 0; i < 6; ++i) {
    char number[16];
    int width = static_cast<int>(line_shape::stamp_fields[i].width);
    std::snprintf(number, sizeof number, "%0*u", width, fields[i]);
    header += number;
    if (line_shape::stamp_fields[i].after != '\0') header += line_shape::stamp_fields[i].after;
  }
  return header + std::string(line_shape::after_stamp) + level_name_of(level) +
         std::string(line_shape::name_opening) + logger_name + std::string(line_shape::name_end);
}

// "_YYYYMMDD_hhmmss.log" for the time of the open.
inline std::u16string expected_suffix(const platform::local_time& t) {
  char text[64];
  std::snprintf(text, sizeof text, "_%04u%02u%02u_%02u%02u%02u.log", unsigned{t.year},
                unsigned{t.month}, unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second});
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The bytes a C string holds: up to its first NUL.
inline std::string as_c_string(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// Standard output in text mode: every LF goes out as CR LF.
inline std::string in_text_mode(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace quorrel::fuzz
