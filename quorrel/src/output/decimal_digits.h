// Zero-padded decimal numbers for the line header and the file name, written
// without the printf family: no locale can reach them, and no formatter of the
// system runs while the log_writer's lock is held.
#pragma once

#include <cstddef>

namespace quorrel {

// The number of digits of value, zero-padded to at least width.
inline std::size_t decimal_width(unsigned value, std::size_t width) noexcept {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits < width ? width : digits;
}

// Writes value zero-padded to at least width digits; returns the end.
template <class Char>
Char* put_decimal(Char* out, unsigned value, std::size_t width) noexcept {
  std::size_t digits = decimal_width(value, width);
  for (std::size_t i = digits; i-- > 0;) {
    out[i] = static_cast<Char>('0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

}  // namespace quorrel
