// Choosing one run of the C run-time's formatter or one call per conversion;
// see runtime_format.h.
#include "output/runtime_format.h"

#include <cstring>

#include "output/conversion_syntax.h"
#include "platform/platform.h"

namespace quorrel {
namespace {

using platform::conversion_value;

// A va_list that functions can advance for their caller: on some ABIs a
// va_list parameter is an array that cannot be passed on by reference.
struct argument_list {
  std::va_list list;
};

// A conversion's values, read from the list with the types it takes.
struct read_conversion {
  platform::conversion_arguments arguments{};
  int precision = -1;  // as the formatter reads it; -1: none given
  bool precision_dropped = false;
};

read_conversion read_values(const conversion& c, argument_list& args) {
  read_conversion r;
  platform::conversion_arguments& a = r.arguments;
  if (c.width_star) a.stars[a.star_count++] = va_arg(args.list, int);
  if (c.precision_star) {
    r.precision = va_arg(args.list, int);
    a.stars[a.star_count++] = r.precision;
  } else if (c.has_precision) {
    r.precision = static_cast<int>(c.precision_digits);
  }
  a.kind = c.argument;
  switch (c.argument) {
    case conversion_value::int32: a.value.int32 = va_arg(args.list, int); break;
    case conversion_value::int64: a.value.int64 = va_arg(args.list, long long); break;
    case conversion_value::native: a.value.native = va_arg(args.list, std::intptr_t); break;
    case conversion_value::floating: a.value.floating = va_arg(args.list, double); break;
    case conversion_value::pointer: a.value.pointer = va_arg(args.list, void*); break;
    case conversion_value::none: break;
  }
  if (c.kind == conversion_kind::integer && c.has_precision && precision_means_none(r.precision)) {
    r.precision_dropped = true;
    if (c.precision_star) --a.star_count;  // the precision is the last star
  }
  return r;
}

// What a whole format holds, as far as the choice of path goes.
struct format_survey {
  bool varies = false;
  bool character = false;
  bool precision_dropped = false;
};

// The next '%' from p on, or null; a loop of its own, as msvcrt's strchr is
// an import call for every conversion.
const char* next_percent(const char* p) {
  while (*p != '%') {
    if (*p == '\0') return nullptr;
    ++p;
  }
  return p;
}

format_survey survey(const char* format, std::va_list args) {
  format_survey s;
  // The list is read only for a '*' precision of an integer conversion, whose
  // value decides; the rest the format tells by itself.
  bool star_precision = false;
  for (const char* p = next_percent(format); p != nullptr; p = next_percent(p)) {
    conversion c = scan_conversion(p);
    p = c.end;
    s.varies |= c.varies;
    s.character |= c.kind == conversion_kind::character;
    if (c.kind != conversion_kind::integer || !c.has_precision) continue;
    if (c.precision_star) star_precision = true;
    else s.precision_dropped |= precision_means_none(static_cast<int>(c.precision_digits));
  }
  if (!star_precision) return s;
  argument_list list;
  va_copy(list.list, args);
  for (const char* p = next_percent(format); p != nullptr; p = next_percent(p)) {
    conversion c = scan_conversion(p);
    p = c.end;
    if (c.kind == conversion_kind::percent) continue;
    s.precision_dropped |= read_values(c, list).precision_dropped;
  }
  va_end(list.list);
  return s;
}

}  // namespace

int format_in_pieces(char* buffer, std::size_t capacity, const char* format,
                     std::va_list args) noexcept {
  const std::size_t limit = capacity - 1;
  std::size_t length = 0;
  int result = 0;
  argument_list list;
  va_copy(list.list, args);
  const char* p = format;
  for (;;) {
    // Literal bytes go as they are, up to the cut.
    const char* run = p;
    while (*p != '%' && *p != '\0') ++p;
    std::size_t literal = static_cast<std::size_t>(p - run);
    if (literal > limit - length) literal = limit - length;
    std::memcpy(buffer + length, run, literal);
    length += literal;
    if (length == limit || *p == '\0') break;

    conversion c = scan_conversion(p);
    p = c.end;
    if (c.kind == conversion_kind::percent) {
      buffer[length++] = '%';
      continue;
    }
    read_conversion r = read_values(c, list);
    if (c.kind == conversion_kind::none) continue;
    if (c.kind == conversion_kind::count) {
      // As msvcrt stores it: an int, whatever the size prefix.
      *static_cast<int*>(r.arguments.value.pointer) = static_cast<int>(length);
      continue;
    }
    char text[conversion_text_capacity];
    copy_conversion(c, r.precision_dropped, text);
    int piece = platform::format_conversion(buffer + length, capacity - length, text, r.arguments,
                                            c.kind == conversion_kind::character);
    if (piece < 0) {
      result = -1;
      break;
    }
    length += static_cast<std::size_t>(piece);
    if (length == limit) break;
  }
  va_end(list.list);
  if (result < 0) return -1;
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int format_by_run_time(char* buffer, std::size_t capacity, const char* format,
                       std::va_list args) noexcept {
  format_survey s = survey(format, args);
  if (s.varies) {
    if (s.precision_dropped) return -1;
    return platform::format_message(buffer, capacity, format, args);
  }
  if (!s.character && !s.precision_dropped) {
    std::va_list once;
    va_copy(once, args);
    int length = platform::format_short_message(buffer, capacity, format, once);
    va_end(once);
    if (length != platform::message_reaches_cut) return length;
  }
  return format_in_pieces(buffer, capacity, format, args);
}

}  // namespace quorrel
