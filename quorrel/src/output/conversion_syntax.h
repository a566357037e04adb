// One conversion of a printf format as msvcrt reads it: its flags, width,
// precision, size prefixes and conversion character, and which argument it
// takes. Read as msvcrt.dll reads under Wine 8 (measured): a conversion
// character that msvcrt does not know ends the conversion without taking an
// argument and is then printed as a literal byte, as is whatever follows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace quorrel {

// What a conversion does, as far as the cut is concerned.
enum class conversion_kind : std::uint8_t {
  percent,    // "%%": one '%' byte, no argument
  none,       // an unknown or unfinished conversion: prints nothing itself
  character,  // c C, any prefix: msvcrt ignores the output errors of these
  integer,    // d i o u x X
  floating,   // e E f g G a A
  text,       // s S
  pointer,    // p
  count,      // n: stores the number of bytes so far
};

struct conversion {
  const char* end;  // where the format goes on: past the conversion character,
                    // or at an unknown one, which is printed as a literal
  conversion_kind kind;
  // The argument that the conversion character takes from the list (the '*'
  // width and precision come before it, as ints): an int also for h, l, c
  // and wide characters; int64 for ll, I64 and j; native (pointer-sized) for
  // I, z and t; a double also for L (msvcrt's long double is a double).
  platform::conversion_value argument;
  char type;        // the conversion character; '\0' at the end of the format
  bool width_star;
  bool precision_star;
  bool has_precision;
  // Digit values as msvcrt's parser leaves them: wrapped round at 32 bits.
  std::uint32_t width_digits;
  std::uint32_t precision_digits;
  char flags[5];    // each of "-+ 0#" at most once; '+' overrides ' '
  std::uint8_t flag_count;
  const char* size_begin;  // the size prefixes, as written
  std::size_t size_length;
  // Read differently by other versions of msvcrt (z, t and j, an 'I' that
  // names no size, a, A, Z, a size on %n), or with more size prefixes than
  // copy_conversion copies: such a format is carried out by one run of the C
  // run-time, whatever its reading.
  bool varies;
};

// Reads the conversion whose '%' is at percent.
conversion scan_conversion(const char* percent) noexcept;

// True when an integer conversion with this precision must not reach msvcrt:
// under Wine it ends the process for a precision close above INT_MIN. Any
// negative precision means none, to C and to msvcrt alike.
inline bool precision_means_none(int precision) noexcept { return precision < 0; }

// Longest conversion that copy_conversion writes, with its NUL.
inline constexpr std::size_t conversion_text_capacity = 64;

// Writes a conversion that does not vary, NUL-terminated, as an equivalent that
// msvcrt reads the same way: flags once each, the digits of the width and the
// precision as their wrapped values, the size prefixes as written, the
// conversion character. drop_precision leaves the precision out.
void copy_conversion(const conversion& c, bool drop_precision,
                     char (&text)[conversion_text_capacity]) noexcept;

}  // namespace quorrel
