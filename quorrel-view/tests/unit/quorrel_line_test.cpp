// Reading quorrel lines out of debugger-channel strings, and telling other
// strings apart.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "line/quorrel_line.h"
#include "sse2_paths.h"

namespace quorrel_view {
namespace {

using namespace std::string_literals;

// Each row gives a string and the fields expected from it. The rows that are not quorrel lines
// leave the fields empty, since only is_quorrel and cut are compared for them.
TEST(quorrel_line, parses_lines_and_rejects_other_strings) {
  const struct {
    std::string text;
    bool is_quorrel;
    // Levels count up from the gravest: FATAL 1, ERROR 2, WARN 3, INFO 4, DEBUG 5. UNKNOWN is a
    // level name of its own and makes a valid line, while TRACE or a lower-case info makes the
    // string no quorrel line.
    int level;
    const char* logger;
    std::string message;
    // True when the string has no line ending, whether or not it is a quorrel line: even the empty
    // string counts as cut, while a bare line ending does not.
    bool cut;
    // Last and with a default, so that only the rows with an unusual stamp need to name it.
    std::string stamp = "20240105 13:07:09";
  } cases[] = {
      {"20240105 13:07:09 INFO [*] -- connected\r\n", true, 4, "*", "connected", false},
      {"20240105 13:07:09 FATAL [a.b] -- x\r\n", true, 1, "a.b", "x", false},
      {"20240105 13:07:09 ERROR [n] -- x\r\n", true, 2, "n", "x", false},
      {"20240105 13:07:09 WARN [n] -- x\r\n", true, 3, "n", "x", false},
      {"20240105 13:07:09 DEBUG [n] -- x\r\n", true, 5, "n", "x", false},
      {"20240105 13:07:09 UNKNOWN [n] -- x\r\n", true, unknown_level, "n", "x", false},
      // Other endings, or none: the sender or the channel cut the line.
      {"20240105 13:07:09 INFO [n] -- x\n", true, 4, "n", "x", false},
      {"20240105 13:07:09 INFO [n] -- x", true, 4, "n", "x", true},
      {"20240105 13:07:09 INFO [n] -- ", true, 4, "n", "", true},
      {"20240105 13:07:09 INFO [n] -- two\r\nlines\r\n", true, 4, "n", "two\r\nlines", false},
      // Names with brackets or separators: the first "] -- " ends the name.
      {"20240105 13:07:09 INFO [a[1]] -- x\r\n", true, 4, "a[1]", "x", false},
      {"20240105 13:07:09 INFO [a -- b] -- x\r\n", true, 4, "a -- b", "x", false},
      {"20240105 13:07:09 INFO [a]b] -- x\r\n", true, 4, "a]b", "x", false},
      {"20240105 13:07:09 INFO [a] -- b] -- c\r\n", true, 4, "a", "b] -- c", false},
      {"20240105 13:07:09 INFO [] -- x\r\n", true, 4, "", "x", false},
      // Bytes >= 0x80 and control bytes pass into the fields unchanged.
      {"20240105 13:07:09 INFO [n\xe9] -- \x01\xff\x1b[31m\r\n", true, 4, "n\xe9", "\x01\xff\x1b[31m",
       false},
      {"20240105 13:07:09 INFO [n] -- a\0b\r\n"s, true, 4, "n", "a\0b"s, false},
      // Wider stamps: a clock field that outgrows its width takes all its digits.
      {"100000101 00:00:00 INFO [n] -- x\r\n", true, 4, "n", "x", false, "100000101 00:00:00"},
      {"6553512031 100:65535:00 INFO [n] -- x\r\n", true, 4, "n", "x", false,
       "6553512031 100:65535:00"},
      // Not quorrel lines: cut headers, other levels, other shapes.
      {"20240105 13:07:091 INFO [n] -- x\r\n", true, 4, "n", "x", false, "20240105 13:07:091"},
      {"20240105 13:07:091234 INFO [n] -- x\r\n", false, 0, "", "", false},
      {"2024010512345678 13:07:09 INFO [n] -- x\r\n", false, 0, "", "", false},
      {"20240105 13:07:09 INFO [net.ht", false, 0, "", "", true},
      {"20240105 13:07:09 INFO", false, 0, "", "", true},
      {"20240105 13:07", false, 0, "", "", true},
      {"20240105 13:07:09 info [n] -- x\r\n", false, 0, "", "", false},
      {"20240105 13:07:09 TRACE [n] -- x\r\n", false, 0, "", "", false},
      {"20240105 13:07:09 INFO n -- x\r\n", false, 0, "", "", false},
      {"20240105 13:07:09 INFO [n]-- x\r\n", false, 0, "", "", false},
      {"2024010 13:07:09 INFO [n] -- x\r\n", false, 0, "", "", false},
      {"2024-01-05 13:07:09 INFO [n] -- x\r\n", false, 0, "", "", false},
      {"20240105T13:07:09 INFO [n] -- x\r\n", false, 0, "", "", false},
      {"20240105 13:07:09  INFO [n] -- x\r\n", false, 0, "", "", false},
      {"quorrel : Can't create new file!\n", false, 0, "", "", false},
      {"", false, 0, "", "", true},
      {"\r\n", false, 0, "", "", false},
  };
  for (const auto& c : cases) {
    // The rows have no names, so a failure is reported with the string that caused it.
    SCOPED_TRACE(c.text);
    parsed_string parsed = parse_debug_string(c.text);
    EXPECT_EQ(parsed.is_quorrel, c.is_quorrel);
    EXPECT_EQ(parsed.cut, c.cut);
    // Must come after the check of cut, which holds for every string; the fields below mean
    // something only in a quorrel line.
    if (!c.is_quorrel) continue;
    EXPECT_EQ(parsed.level, c.level);
    EXPECT_EQ(parsed.stamp, c.stamp);
    EXPECT_EQ(parsed.logger, c.logger);
    EXPECT_EQ(parsed.message, c.message);
    // The name kept from the line must lead back to the same number as the level found while
    // parsing.
    EXPECT_EQ(level_from_name(parsed.level_name), c.level);
  }
}

// A carriage return with a line feed counts as one ending, and so does either alone. Thus
// "cr\r\r\n" keeps its first \r, and "two\n\n" keeps its first \n.
TEST(quorrel_line, text_drops_exactly_one_line_ending) {
  const struct {
    const char* text;
    const char* without_ending;
  } cases[] = {
      {"plain\r\n", "plain"}, {"plain\n", "plain"},     {"plain\r", "plain"},
      {"plain", "plain"},     {"two\n\n", "two\n"},     {"cr\r\r\n", "cr\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_debug_string(c.text).text, c.without_ending) << c.text;
}

// The quick reading of the usual header agrees with the general rules on
// every near miss: each byte of a line changed, and the line cut anywhere.
TEST(quorrel_line, the_quick_header_reading_agrees_with_the_general_rules) {
  // The lines cover a usual header, the longest level name, brackets inside name and message, an
  // empty name with an empty message, and a date of nine digits that moves everything after it by
  // one byte.
  const std::string lines[] = {
      "20240105 13:07:09 INFO [net.http] -- served\r\n",
      "20240105 13:07:09 UNKNOWN [a] -- x\r\n",
      "20240105 13:07:09 FATAL [a]] -- b] -- c\r\n",
      "20240105 13:07:09 DEBUG [] -- \r\n",
      "100000101 00:00:00 WARN [a] -- wide year\r\n",
  };
  // Returns the normal result and, beside it, one built by the general rules alone. Text and cut
  // are copied from the first, so the two can differ only in how the header was read.
  auto general = [](std::string_view text) {
    parsed_string parsed = parse_debug_string(text);  // for text and cut
    header_offsets header;
    parsed_string expected;
    expected.text = parsed.text;
    expected.cut = parsed.cut;
    // When the general rules find no header, the expected fields keep their defaults, and the
    // quick reading must then have found none either.
    if (read_any_header(parsed.text, header)) fill_fields(expected, header);
    return std::make_pair(parsed, expected);
  };
  // The whole comparison runs inside this call, so both ways of scanning are held to the same
  // general rules.
  testing::with_and_without_sse2([&] {
    for (const std::string& line : lines) {
      std::vector<std::string> variants;
      // The length runs from 0 up to and including the full size, so the empty string and the
      // unchanged line are among the variants.
      for (std::size_t length = 0; length <= line.size(); ++length)
        variants.push_back(line.substr(0, length));
      // Each position takes 14 values in turn. '/' and ':' are the direct neighbours of the digits
      // and ';' follows ':', which catches ranges that are off by one; '\x80' is negative where
      // char is signed. The first line, of 45 bytes, yields 46 cuts and 630 changes.
      for (std::size_t at = 0; at < line.size(); ++at)
        for (char c : {'0', '9', '/', ':', ';', ' ', '[', ']', '-', 'I', 'N', '\r', '\0', '\x80'}) {
          // A fresh copy each time, so a variant never differs from its line in more than one
          // byte.
          std::string changed = line;
          changed[at] = c;
          variants.push_back(changed);
        }
      for (const std::string& text : variants) {
        auto [quick, expected] = general(text);
        // Text and cut are left out, as they were copied and would agree in any case.
        EXPECT_TRUE(quick.is_quorrel == expected.is_quorrel && quick.level == expected.level &&
                    quick.stamp == expected.stamp && quick.level_name == expected.level_name &&
                    quick.logger == expected.logger && quick.message == expected.message)
            << text;
        // With the first ']' from the usual logger start known, the same.
        header_offsets hinted, plain;
        // A text shorter than the start position, or without a bracket after it, gives npos here.
        // That too is passed on as a hint and must not change the outcome.
        std::size_t bracket = quick.text.find(']', usual_logger_start);
        EXPECT_EQ(read_header(quick.text, hinted, bracket), read_header(quick.text, plain)) << text;
        // Compared even when both readings refuse the header, so the hint must not show in the
        // offsets of a refused one.
        EXPECT_EQ(hinted.logger_end, plain.logger_end) << text;
      }
    }
  });
}

}  // namespace
}  // namespace quorrel_view
