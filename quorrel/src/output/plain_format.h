// The plainest printf formats composed without the C run-time's formatter,
// which under Wine costs more than the rest of a line together: literal bytes
// and the conversions %d, %i, %u, %s, %c and %%, with no flag, width,
// precision or length. These have one meaning in every C run-time (a null %s
// prints "(null)" in msvcrt as in glibc), so the bytes are the formatter's own.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace quorrel {

// True when every '%' of format starts one of the conversions above.
bool is_plain_format(const char* format) noexcept;

// Formats a format for which is_plain_format holds, as the C run-time's
// formatter would: writes at most capacity - 1 bytes and a NUL, and returns the
// number of bytes before that NUL (a %c of 0 counts), cut to capacity - 1.
// Once the buffer is full the rest of the format is not carried out.
int format_plain(char* buffer, std::size_t capacity, const char* format,
                 std::va_list args) noexcept;

// What format_if_plain returns for a format that is not plain.
inline constexpr int not_plain = -2;

// format_plain in the same pass as the test of is_plain_format: formats a plain
// format as format_plain does, or returns not_plain at the first conversion
// that is not one of the plain ones (the whole format is read either way
// before a plain result comes back). The buffer and args are then spent.
int format_if_plain(char* buffer, std::size_t capacity, const char* format,
                    std::va_list args) noexcept;

}  // namespace quorrel
