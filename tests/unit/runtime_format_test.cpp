// The reading of msvcrt's format syntax, and the formats that go to the C
// run-time's formatter one conversion at a time: the same bytes as one run of
// it with room, cut after capacity - 1 bytes, and nothing carried out beyond
// the cut. glibc's formatter stands in for msvcrt's here; the Wine tests
// compare with msvcrt itself.
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "output/conversion_syntax.h"
#include "output/runtime_format.h"
#include "test_platform.h"

namespace tp = quorrel::test_platform;

namespace quorrel::unit {
namespace {

using platform::conversion_value;

// Each row is scanned and compared field by field, and rows with a rewritten form also go through
// copy_conversion. Digits wrap modulo 2^32: 4294967301 becomes width 5, and 4294967296 becomes 0,
// which is written as no width at all. 2147483648 lies below the wrap and is kept. The end may
// fall inside the format: %I642d stops at 4, so the reading goes on at "2d".
TEST(conversion_syntax, reads_conversions_as_msvcrt_does) {
  const struct {
    const char* format;
    conversion_kind kind;
    conversion_value argument;
    std::size_t end;  // where the format goes on
    bool varies;
    const char* copied;  // what copy_conversion writes; "" for none
  } cases[] = {
      {"%%", conversion_kind::percent, conversion_value::none, 2, false, ""},
      {"%d", conversion_kind::integer, conversion_value::int32, 2, false, "%d"},
      {"%I64x", conversion_kind::integer, conversion_value::int64, 5, false, "%I64x"},
      {"%lld", conversion_kind::integer, conversion_value::int64, 4, false, "%lld"},
      {"%I32u", conversion_kind::integer, conversion_value::int32, 5, false, "%I32u"},
      {"%Id", conversion_kind::integer, conversion_value::native, 3, false, "%Id"},
      {"%hhd", conversion_kind::integer, conversion_value::int32, 4, false, "%hhd"},
      {"%zu", conversion_kind::integer, conversion_value::native, 3, true, ""},
      {"%jd", conversion_kind::integer, conversion_value::int64, 3, true, ""},
      {"%lc", conversion_kind::character, conversion_value::int32, 3, false, "%lc"},
      {"%-9000C", conversion_kind::character, conversion_value::int32, 7, false, "%-9000C"},
      {"%ws", conversion_kind::text, conversion_value::pointer, 3, false, "%ws"},
      {"%Lf", conversion_kind::floating, conversion_value::floating, 3, false, "%Lf"},
      {"%a", conversion_kind::floating, conversion_value::floating, 2, true, ""},
      {"%p", conversion_kind::pointer, conversion_value::pointer, 2, false, "%p"},
      {"%n", conversion_kind::count, conversion_value::pointer, 2, false, ""},
      {"%ln", conversion_kind::count, conversion_value::pointer, 3, false, ""},
      {"%hn", conversion_kind::count, conversion_value::pointer, 3, true, ""},
      // Unknown or unfinished: the rest is printed from the character on.
      {"%5%d", conversion_kind::none, conversion_value::none, 2, false, ""},
      {"%I%d", conversion_kind::none, conversion_value::none, 1, true, ""},
      {"%I642d", conversion_kind::none, conversion_value::none, 4, false, ""},
      {"%hz%d", conversion_kind::none, conversion_value::none, 2, true, ""},
      {"%Z", conversion_kind::none, conversion_value::none, 1, true, ""},
      {"%y", conversion_kind::none, conversion_value::none, 1, false, ""},
      {"%-*", conversion_kind::none, conversion_value::none, 3, false, ""},
      // Written again shorter: flags once ('+' over ' '), wrapped digits.
      {"%-+ +0#8.3x", conversion_kind::integer, conversion_value::int32, 11, false, "%-+0#8.3x"},
      {"% +d", conversion_kind::integer, conversion_value::int32, 4, false, "%+d"},
      {"%00000000000000000000005d", conversion_kind::integer, conversion_value::int32, 25, false,
       "%05d"},
      {"%4294967301d", conversion_kind::integer, conversion_value::int32, 12, false, "%5d"},
      {"%4294967296d", conversion_kind::integer, conversion_value::int32, 12, false, "%d"},
      {"%.00003d", conversion_kind::integer, conversion_value::int32, 8, false, "%.3d"},
      {"%.d", conversion_kind::integer, conversion_value::int32, 3, false, "%.0d"},
      {"%.2147483648d", conversion_kind::integer, conversion_value::int32, 13, false,
       "%.2147483648d"},
      {"%*.*hs", conversion_kind::text, conversion_value::pointer, 6, false, "%*.*hs"},
      {"%hhhhhhhhhhhhhhhhhd", conversion_kind::integer, conversion_value::int32, 19, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    conversion got = scan_conversion(c.format);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.argument, c.argument);
    EXPECT_EQ(static_cast<std::size_t>(got.end - c.format), c.end);
    EXPECT_EQ(got.varies, c.varies);
    // Rows without a copied text are percent signs, counts, unknown conversions and those that
    // vary; copy_conversion is not called for them.
    if (*c.copied == '\0') continue;
    // The copy is rebuilt from the parsed parts, not taken byte for byte, so 25 bytes of leading
    // zeros and digits come out as the four of "%05d".
    char text[conversion_text_capacity];
    copy_conversion(got, /*drop_precision=*/false, text);
    EXPECT_STREQ(text, c.copied);
  }
  // Dropping the precision removes the dot and its star together, while flag, width and size
  // prefix stay. The shortened text takes one int argument less, so whoever passes it on must
  // leave out the precision's value.
  char text[conversion_text_capacity];
  copy_conversion(scan_conversion("%-8.*I64d"), /*drop_precision=*/true, text);
  EXPECT_STREQ(text, "%-8I64d");
}

class runtime_format_test : public testing::Test {
 protected:
  // The flag is set after the reset so that the reset cannot undo it; the tests here call the
  // formatting functions directly, without loading the library first.
  void SetUp() override {
    tp::reset();
    tp::state().formatting_prepared = true;
  }
};

// The result of either helper below, in a form that can be compared: a failure is always length -1
// with an empty text.
struct formatted {
  std::string text;
  int length;
};

formatted in_pieces(std::size_t capacity, const char* format, ...) {
  // The filler is not zero, so the terminator checked below has to come from format_in_pieces
  // itself.
  std::string buffer(capacity, '\x7f');
  va_list args;
  va_start(args, format);
  int length = format_in_pieces(buffer.data(), capacity, format, args);
  va_end(args);
  // This must come before the length is used as an index, because -1 cast to std::size_t would be
  // a huge offset.
  if (length < 0) return {"", -1};
  EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
  return {buffer.substr(0, static_cast<std::size_t>(length)), length};
}

// One run of glibc's formatter with room, cut after capacity - 1 bytes.
formatted with_room(std::size_t capacity, const char* format, ...) {
  // 64 KiB holds the longest message compared here, about 9000 bytes, so the reference run itself
  // is never cut.
  std::string buffer(1 << 16, '\x7f');
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (length < 0) return {"", -1};
  // One byte is kept for the terminator: with capacity 16, a message of 16 bytes is cut to 15,
  // while one of 15 stays whole.
  if (length >= static_cast<int>(capacity)) length = static_cast<int>(capacity) - 1;
  return {buffer.substr(0, static_cast<std::size_t>(length)), length};
}

// The arguments are evaluated twice, once for each helper, so they must have no side effects. The
// format is part of the variadic arguments, which lets the trace show the whole call.
#define EXPECT_AS_ONE_RUN(capacity, ...)                    \
  do {                                                      \
    SCOPED_TRACE(#__VA_ARGS__);                             \
    formatted mine = in_pieces(capacity, __VA_ARGS__);      \
    formatted theirs = with_room(capacity, __VA_ARGS__);    \
    EXPECT_EQ(mine.length, theirs.length);                  \
    EXPECT_EQ(mine.text, theirs.text);                      \
  } while (0)

TEST_F(runtime_format_test, one_conversion_at_a_time_gives_the_text_of_one_run) {
  // Longer than the capacity of 8192 used below, so a single %s can cross the cut on its own.
  std::string long_text(9000, 'a');
  EXPECT_AS_ONE_RUN(64, "%d|%5.2f|%-8s|%c|%%|%x", -12, 3.25, "ab", 'q', 255u);
  // Stars take their int arguments before the value. The width -9 means left-aligned in 9 columns,
  // and the precision 2 keeps "ab" of "abc".
  EXPECT_AS_ONE_RUN(64, "%*d|%-*.*s|%.*f", 6, 42, -9, 2, "abc", 3, 1.5);
  EXPECT_AS_ONE_RUN(64, "%lld %p %e", 1234567890123ll, static_cast<void*>(nullptr), 1e300);
  // 14 + 1 + 1 bytes make 16, one too many: the cut falls just before the 5. The next case is one
  // byte shorter and fits exactly.
  EXPECT_AS_ONE_RUN(16, "%s%c%d", "0123456789abcd", 'X', 5);
  EXPECT_AS_ONE_RUN(16, "%s%c%d", "0123456789abc", 'X', 5);
  EXPECT_AS_ONE_RUN(16, "%-20c|", 'Y');
  // Here the cut falls in the plain text, before the first conversion is reached.
  EXPECT_AS_ONE_RUN(16, "0123456789abcdefgh%d", 5);
  EXPECT_AS_ONE_RUN(8192, "%s%s", long_text.c_str(), "x");
  EXPECT_AS_ONE_RUN(8192, "%-9000c%d", 'c', 7);
  // 8188 bytes of text leave 3 of the 8191, so the cut falls inside the padding of %5c: three of
  // its four spaces remain.
  EXPECT_AS_ONE_RUN(8192, "%.*s%5c|", 8188, long_text.c_str(), 'c');
  // A negative precision, also one near INT_MIN, is none.
  EXPECT_AS_ONE_RUN(64, "%.*d|%.*x|%.*s", INT_MIN, 5, INT_MIN + 3, 255u, INT_MIN, "s");
  // With no precision the zero flag stays in force and gives "000042"; treating -1 as precision 0
  // would switch the zero padding off.
  EXPECT_AS_ONE_RUN(64, "%0*.*d", 6, -1, 42);
}

TEST_F(runtime_format_test, nothing_is_carried_out_beyond_the_cut) {
  // Ten digits come before the first %n, and %-5c fills bytes 11 to 15, so the second %n stands
  // exactly at the cut and must not store. The last argument is an address that cannot be read:
  // formatting %s after the cut would crash the test.
  int before = -1, at_cut = -1;
  formatted got = in_pieces(16, "0123456789%n%-5c%n%s", &before, 'X', &at_cut,
                            reinterpret_cast<const char*>(1));
  EXPECT_EQ(got.text, "0123456789X    ");
  EXPECT_EQ(before, 10);
  EXPECT_EQ(at_cut, -1);
  // An encoding error that starts at the cut fails nothing; one before it fails all.
  std::setlocale(LC_ALL, "C");
  // 14 columns and the X fill all 15 bytes, so the %lc, which the C locale cannot encode, is not
  // formatted.
  EXPECT_EQ(in_pieces(16, "%-14s%c%lc", "", 'X', 0x263a).length, 15);
  // One column less leaves a byte free, so the %lc is reached and its error fails the whole
  // message.
  EXPECT_EQ(in_pieces(16, "%-13s%c%lc", "", 'X', 0x263a).length, -1);
}

// The number of formatter calls that format_by_run_time makes for the message.
long formatter_calls(const char* format, ...) {
  char buffer[64];
  tp::fail_call(tp::service::format_message, 1000);  // a countdown that only counts
  va_list args;
  va_start(args, format);
  int length = format_by_run_time(buffer, sizeof buffer, format, args);
  va_end(args);
  EXPECT_GT(length, 0) << format;
  // Each formatter call takes one off the countdown, so what is missing from 1000 is the number of
  // calls.
  return 1000 - tp::state().call_countdown[static_cast<int>(tp::service::format_message)];
}

TEST_F(runtime_format_test, a_format_goes_in_one_run_unless_it_needs_the_pieces) {
  EXPECT_EQ(formatter_calls("%5d|%s", 1, "ab"), 1);
  EXPECT_EQ(formatter_calls("%.*d|%s", 5, 1, "ab"), 1);
  // A width on %c sends the format through the pieces: one call for each of the three conversions,
  // none for the bars between them.
  EXPECT_EQ(formatter_calls("%5c|%s|%d", 'c', "ab", 3), 3);
  // Unlike the precision 5 above, a negative one from a star needs the pieces, one call for each
  // conversion.
  EXPECT_EQ(formatter_calls("%.*d|%s", -5, 1, "ab"), 2);
  std::string long_text(100, 'a');
  // The single run comes first, but its 101 bytes do not fit in 64. In pieces, %s alone then
  // reaches the cut, so %d costs no further call.
  EXPECT_EQ(formatter_calls("%s%d", long_text.c_str(), 7), 1 + 1);
}

}  // namespace
}  // namespace quorrel::unit
