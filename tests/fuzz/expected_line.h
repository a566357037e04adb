// The line that the library should compose, built here independently of the core.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace quorrel::fuzz {

inline const char* level_name_of(int level) {
  static const char* const names[] = {"UNKNOWN", "FATAL", "ERROR", "WARN", "INFO", "DEBUG"};
  return level >= 1 && level <= 5 ? names[level] : names[0];
}

// "YYYYMMDD hh:mm:ss LEVEL [name] -- ", each number zero-padded to its width
// and wider when it needs more digits.
inline std::string expected_header(const platform::local_time& t, int level,
                                   const std::string& logger_name) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u %02u:%02u:%02u ", unsigned{t.year},
                unsigned{t.month}, unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second});
  return stamp + std::string(level_name_of(level)) + " [" + logger_name + "] -- ";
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
