/* hostile_cases.h: the inputs of the hostile-input host, shared with the test
 * that checks its outputs (plain C, also compiled as C++). */
#ifndef HOSTILE_CASES_H
#define HOSTILE_CASES_H

#include <limits.h>

/* Text full of conversion directives, each passed as the value of a "%s": it
 * must come out byte for byte on every output. */
static const char* const hostile_format_bytes[] = {
    "%n%s%x",
    "%n%n%n%n%n%n%n%n",
    "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s",
    "%999999999d%ls%hn%lln%I64x%-*.*s",
    "%% %%% %%%% %",
    "%c%p%e%a%G\\%",
};

/* Conversions with a field width or precision near INT_MAX, whose text would
 * be about 2 GiB: given the value 1 (%d) or "x" (%s), a line, if the call
 * makes one, holds only bytes that the conversion makes. */
struct width_case {
  const char* format;
  int string_value;
  const char* bytes;
};

static const struct width_case hostile_widths[] = {
    {"%2147483647d", 0, " 1"}, {"%-2147483647d", 0, "1 "},  {"%.2147483647d", 0, "01"},
    {"%2147483646s", 1, " x"}, {"%.2147483647s", 1, "x"},
};

/* Thresholds at the ends of the signed range: which outputs take a line at
 * the level. A line that none takes returns 0. */
struct threshold_case {
  int debugger, console, file;
  int level;
  int on_debugger, on_console, on_file;
};

static const struct threshold_case hostile_thresholds[] = {
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1, 1, 1},
    {INT_MAX, INT_MIN, 0, INT_MIN, 1, 1, 1},
    {INT_MAX, INT_MIN, INT_MIN, 5, 1, 0, 0},
    {INT_MIN, INT_MAX, INT_MIN, -1, 0, 1, 0},
    {INT_MIN, INT_MIN, INT_MAX, 0, 0, 0, 1},
    {INT_MIN + 1, INT_MIN, INT_MIN, INT_MIN + 1, 1, 0, 0},
    {INT_MIN, INT_MIN, INT_MIN, INT_MIN + 1, 0, 0, 0},
    {5, 5, 5, INT_MAX, 0, 0, 0},
    {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX, 0, 1, 0},
};

/* Log directories of 32,767 UTF-16 units: one long component, many short
 * ones below a missing parent, and many ending in a backslash. Each is
 * accepted and then cannot be opened. */
enum { HOSTILE_DIR_UNITS = 32767 };
static const char* const hostile_dir_shapes[] = {"one-component", "components",
                                                 "trailing-backslash"};

#endif /* HOSTILE_CASES_H */
