// Reading the decimal fields of a line's stamp and of a log file's name.
#pragma once

#include <string_view>

namespace quorrel_view {

// True when text is one or more ASCII digits.
inline bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of ASCII digits that the caller has checked, few enough for an int.
inline int number_of(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace quorrel_view
