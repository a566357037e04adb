// The hand-made formatting of the plainest formats against the C library's own
// formatter, which must give the same bytes, and the formats it leaves alone.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "output/plain_format.h"

namespace quorrel::unit {
namespace {


struct formatted {
  std::string text;  // up to the NUL written, embedded NULs included
  int length;
};

formatted by_hand(std::size_t capacity, const char* format, ...) {
  std::string buffer(capacity, '\x7f');
  va_list args;
  va_start(args, format);
  int length = format_plain(buffer.data(), capacity, format, args);
  va_end(args);
  EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
  return {buffer.substr(0, static_cast<std::size_t>(length)), length};
}

// The C library's result, cut as format_message cuts it.
formatted by_library(std::size_t capacity, const char* format, ...) {
  std::string buffer(capacity, '\x7f');
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer.data(), capacity, format, args);
  va_end(args);
  if (length >= static_cast<int>(capacity)) length = static_cast<int>(capacity) - 1;
  return {buffer.substr(0, static_cast<std::size_t>(length)), length};
}

#define EXPECT_SAME_BYTES(capacity, ...)                               \
  do {                                                                 \
    SCOPED_TRACE(#__VA_ARGS__);                                        \
    EXPECT_TRUE(is_plain_format(first_of(__VA_ARGS__)));              \
    formatted mine = by_hand(capacity, __VA_ARGS__);                   \
    formatted theirs = by_library(capacity, __VA_ARGS__);              \
    EXPECT_EQ(mine.text, theirs.text);                                 \
    EXPECT_EQ(mine.length, theirs.length);                             \
  } while (0)

template <class... Rest>
const char* first_of(const char* format, Rest...) {
  return format;
}

TEST(plain_format, gives_the_bytes_of_the_c_library_formatter) {
  const char* const no_text = nullptr;
  EXPECT_SAME_BYTES(64, "no conversion at all");
  EXPECT_SAME_BYTES(64, "");
  EXPECT_SAME_BYTES(64, "%d %d %d %d %d", 0, 7, -1, INT_MIN, INT_MAX);
  EXPECT_SAME_BYTES(64, "%i|%u|%u", -42, 0u, UINT_MAX);
  EXPECT_SAME_BYTES(64, "[%s] [%s] [%s]", "abc", "", no_text);
  EXPECT_SAME_BYTES(64, "%c%c%c", 'x', 0, 0xe9);
  EXPECT_SAME_BYTES(64, "100%% of %d%%", 5);
  // Cut at capacity - 1, inside a literal, a number and a string; an exact fit.
  EXPECT_SAME_BYTES(8, "abcdefghij");
  EXPECT_SAME_BYTES(8, "ab%dcd", 123456789);
  EXPECT_SAME_BYTES(8, "%s!", "abcdefghij");
  EXPECT_SAME_BYTES(8, "abc%d", 1234);
  EXPECT_SAME_BYTES(1, "%s", "anything");
}

TEST(plain_format, leaves_every_other_format_to_the_formatter) {
  for (const char* format :
       {"%5d", "%-d", "%+d", "% d", "%05d", "%.3s", "%*d", "%ld", "%hd", "%I64d", "%lld",
        "%x", "%f", "%p", "%ls", "%S", "%n", "tail %", "ok %d then %.2f"})
    EXPECT_FALSE(is_plain_format(format)) << format;
}

int if_plain(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  int length = format_if_plain(buffer, sizeof buffer, format, args);
  va_end(args);
  return length;
}

// The one-pass form agrees with the test, also past a plain conversion and
// when the buffer is already full.
TEST(plain_format, one_pass_form_refuses_what_the_test_refuses) {
  for (const char* format : {"%5d", "%.3s", "%ls", "tail %", "ok %d then %.2f",
                             "a text longer than the whole buffer of sixty-four bytes %x"})
    EXPECT_EQ(if_plain(format, 1, 2), not_plain) << format;
  EXPECT_EQ(if_plain("ok %d", 1), 4);
}

}  // namespace
}  // namespace quorrel::unit
