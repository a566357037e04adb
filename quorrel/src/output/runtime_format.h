// The formats that the core does not compose itself go to the C run-time's
// formatter: in one run when the text ends well within the cut, else one
// conversion at a time up to the cut, so that nothing beyond it is carried out
// and a failure beyond it counts for nothing.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace quorrel {

// Formats the message as platform::format_message promises, with these rules:
// - The text is cut after capacity - 1 bytes. A conversion that starts there
//   or later is not carried out: it reads nothing, writes nothing (%n), and
//   fails nothing. One that starts before the cut and fails (an encoding
//   error before the cut, a width that the formatter cannot count) fails
//   the message: -1.
// - An integer conversion (d i o u x X) with a negative precision, given by
//   '*' or by digits that wrap round, is carried out with no precision, as C
//   reads a negative precision. (msvcrt under Wine ends the process for one
//   close above INT_MIN.)
// - %n stores, as an int, the number of bytes before it.
// A format that other versions of msvcrt read differently (conversion_syntax.h)
// goes to the formatter in one run, as the C run-time reads it; with a
// negative integer precision it cannot be formatted: -1.
int format_by_run_time(char* buffer, std::size_t capacity, const char* format,
                       std::va_list args) noexcept;

// The same, one conversion at a time, whatever the format: the path that
// format_by_run_time takes for long texts and the c family.
int format_in_pieces(char* buffer, std::size_t capacity, const char* format,
                     std::va_list args) noexcept;

}  // namespace quorrel
