// Copying the few bytes of a line's pieces without a call into the C run-time:
// the DLL's memcpy is msvcrt's, which costs more for a name or a stamp than
// these inline moves.
#pragma once

#include <cstddef>
#include <cstring>

namespace quorrel {

// Longer copies (a long message) go to memcpy, which moves wider pieces.
inline constexpr std::size_t long_copy = 256;

// Copies count bytes from in to out (not overlapping); returns the end of out.
inline char* copy_short(char* out, const char* in, std::size_t count) noexcept {
  if (count > long_copy) {
    std::memcpy(out, in, count);
    return out + count;
  }
  // Fixed-size pieces, which the compiler turns into plain moves.
  for (; count >= 8; count -= 8, out += 8, in += 8) std::memcpy(out, in, 8);
  if (count >= 4) {
    std::memcpy(out, in, 4);
    out += 4, in += 4, count -= 4;
  }
  if (count >= 2) {
    std::memcpy(out, in, 2);
    out += 2, in += 2, count -= 2;
  }
  if (count != 0) *out++ = *in;
  return out;
}

}  // namespace quorrel
