// Reading one conversion of a format as msvcrt does; see conversion_syntax.h.
#include "output/conversion_syntax.h"

namespace quorrel {
namespace {

using platform::conversion_value;

// More size prefixes than this make a conversion vary: none needs more.
constexpr std::size_t longest_size_prefixes = 16;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_integer_type(char c) {
  return c == 'd' || c == 'i' || c == 'o' || c == 'u' || c == 'x' || c == 'X';
}

// Digits read as msvcrt reads them: an int that wraps round.
const char* read_digits(const char* p, std::uint32_t& value) {
  value = 0;
  while (is_digit(*p)) value = value * 10u + static_cast<std::uint32_t>(*p++ - '0');
  return p;
}

void add_flag(conversion& c, char flag) {
  for (std::uint8_t i = 0; i < c.flag_count; ++i) {
    if (c.flags[i] == flag) return;
    // '+' wins over ' ', whatever their order.
    if (flag == ' ' && c.flags[i] == '+') return;
    if (flag == '+' && c.flags[i] == ' ') {
      c.flags[i] = '+';
      return;
    }
  }
  c.flags[c.flag_count++] = flag;
}

// Reads the size prefixes from p; returns where the conversion character is.
const char* read_size(const char* p, conversion& c, bool& wide_integer, bool& native_integer) {
  for (;;) {
    if (p[0] == 'l' && p[1] == 'l') {
      wide_integer = true;
      p += 2;
    } else if (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'w' || *p == 'F' || *p == 'N') {
      ++p;
    } else if (*p == 'I') {
      if (p[1] == '6' && p[2] == '4') {
        wide_integer = true;
        p += 3;
      } else if (p[1] == '3' && p[2] == '2') {
        p += 3;
      } else if (is_integer_type(p[1])) {
        native_integer = true;
        ++p;
      } else {
        // Printed as a literal here; a prefix of pointer size elsewhere.
        c.varies = true;
        return p;
      }
    } else if (*p == 'z' || *p == 't') {
      c.varies = true;
      if (!is_integer_type(p[1])) return p;
      native_integer = true;
      ++p;
    } else if (*p == 'j') {
      c.varies = true;
      wide_integer = true;
      ++p;
    } else {
      return p;
    }
  }
}

char* put_digits(char* out, std::uint32_t value) {
  char digits[10];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (first != digits + sizeof digits) *out++ = *first++;
  return out;
}

}  // namespace

conversion scan_conversion(const char* percent) noexcept {
  conversion c{};
  const char* p = percent + 1;
  if (*p == '%') {
    c.kind = conversion_kind::percent;
    c.type = '%';
    c.end = p + 1;
    return c;
  }
  for (;; ++p) {
    if (*p != '-' && *p != '+' && *p != ' ' && *p != '0' && *p != '#') break;
    add_flag(c, *p);
  }
  if (*p == '*') {
    c.width_star = true;
    ++p;
  } else {
    p = read_digits(p, c.width_digits);
  }
  if (*p == '.') {
    c.has_precision = true;
    ++p;
    if (*p == '*') {
      c.precision_star = true;
      ++p;
    } else {
      p = read_digits(p, c.precision_digits);
    }
  }
  c.size_begin = p;
  bool wide_integer = false;
  bool native_integer = false;
  p = read_size(p, c, wide_integer, native_integer);
  c.size_length = static_cast<std::size_t>(p - c.size_begin);
  if (c.size_length > longest_size_prefixes) c.varies = true;

  c.type = *p;
  c.end = p + 1;
  switch (*p) {
    case 's':
    case 'S':
      c.kind = conversion_kind::text;
      c.argument = conversion_value::pointer;
      break;
    case 'c':
    case 'C':
      c.kind = conversion_kind::character;
      c.argument = conversion_value::int32;
      break;
    case 'p':
      c.kind = conversion_kind::pointer;
      c.argument = conversion_value::pointer;
      break;
    case 'n':
      c.kind = conversion_kind::count;
      c.argument = conversion_value::pointer;
      // Stores an int here whatever the size; elsewhere h and I64 change it.
      if (c.size_length > 0 && !(c.size_length == 1 && *c.size_begin == 'l')) c.varies = true;
      break;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      c.kind = conversion_kind::integer;
      c.argument = wide_integer     ? conversion_value::int64
                   : native_integer ? conversion_value::native
                                    : conversion_value::int32;
      break;
    case 'a':
    case 'A':
      c.varies = true;  // no conversion of older versions of msvcrt
      [[fallthrough]];
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      c.kind = conversion_kind::floating;
      c.argument = conversion_value::floating;
      break;
    default:
      // Z takes a counted string elsewhere.
      if (*p == 'Z') c.varies = true;
      c.kind = conversion_kind::none;
      c.end = p;
      break;
  }
  return c;
}

void copy_conversion(const conversion& c, bool drop_precision,
                     char (&text)[conversion_text_capacity]) noexcept {
  char* out = text;
  *out++ = '%';
  for (std::uint8_t i = 0; i < c.flag_count; ++i) *out++ = c.flags[i];
  if (c.width_star) {
    *out++ = '*';
  } else if (c.width_digits != 0) {  // 0 is no width, and written would be a flag
    out = put_digits(out, c.width_digits);
  }
  if (c.has_precision && !drop_precision) {
    *out++ = '.';
    if (c.precision_star) {
      *out++ = '*';
    } else {
      out = put_digits(out, c.precision_digits);
    }
  }
  for (std::size_t i = 0; i < c.size_length; ++i) *out++ = c.size_begin[i];
  *out++ = c.type;
  *out = '\0';
}

}  // namespace quorrel
