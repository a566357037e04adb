// What the forwarding and collection tests share about their cases: how a case
// file carries bytes to the Windows host program, and the level names that a
// collector must report for them.
#pragma once

#include <string>

namespace forward_test {

// The bytes as lower-case hex digits: how a case file carries a logger name or
// a message, whatever bytes they hold.
inline std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// The level's name as a quorrel line shows it.
inline std::string level_name(int level) {
  static const char* const names[] = {"UNKNOWN", "FATAL", "ERROR", "WARN", "INFO", "DEBUG"};
  return names[level >= 1 && level <= 5 ? level : 0];
}

}  // namespace forward_test
