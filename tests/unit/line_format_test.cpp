// The header of a log line: level names, the stamp, and the room it may take.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "output/line_format.h"

namespace quorrel::unit {
namespace {

TEST(line_format, level_names) {
  const struct {
    int level;
    const char* name;
  } cases[] = {
      {1, "FATAL"},   {2, "ERROR"},   {3, "WARN"},       {4, "INFO"},       {5, "DEBUG"},
      {0, "UNKNOWN"}, {-1, "UNKNOWN"}, {6, "UNKNOWN"}, {INT_MIN, "UNKNOWN"}, {INT_MAX, "UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_EQ(level_name(c.level), c.name) << "level " << c.level;
}

// Writes the header at line as the log writer does: only one that fits.
std::size_t write_header(char* line, std::string_view stamp, int level, std::string_view name) {
  std::size_t length = header_length(stamp, level, name);
  if (length != 0) put_header(line, stamp, level, name);
  return length;
}

std::string header_of(const platform::local_time& time, int level, const std::string& name) {
  std::string line(line_capacity, '\x7f');
  std::size_t length = write_header(line.data(), line_stamp(time).text(), level, name);
  return line.substr(0, length);
}

TEST(line_format, header_fields_are_zero_padded) {
  const struct {
    platform::local_time time;
    int level;
    const char* name;
    const char* header;
  } cases[] = {
      {{2024, 3, 5, 7, 8, 9}, 4, "*", "20240305 07:08:09 INFO [*] -- "},
      {{1999, 12, 31, 23, 59, 58}, 1, "a.b", "19991231 23:59:58 FATAL [a.b] -- "},
      {{987, 1, 2, 0, 0, 0}, 0, "x", "09870102 00:00:00 UNKNOWN [x] -- "},
      {{10000, 10, 20, 10, 20, 30}, 5, "", "100001020 10:20:30 DEBUG [] -- "},
      // Fields out of their usual range take all their digits.
      {{65535, 65535, 100, 65535, 999, 65535}, 4, "*",
       "6553565535100 65535:999:65535 INFO [*] -- "},
  };
  for (const auto& c : cases) EXPECT_EQ(header_of(c.time, c.level, c.name), c.header);
}

TEST(line_format, a_header_takes_at_most_8388_bytes) {
  const line_stamp stamp({2024, 3, 5, 7, 8, 9});
  const std::string_view time = stamp.text();
  // At INFO with a four-digit year the header is 29 bytes plus the name.
  const std::string fits(8388 - 29, 'n');
  std::string line(line_capacity, '\x7f');
  EXPECT_EQ(write_header(line.data(), time, 4, fits), 8388u);
  EXPECT_EQ(line.substr(8388 - 5, 6), "] -- \x7f");

  const std::string too_long(8389 - 29, 'n');
  std::string untouched(line_capacity, '\x7f');
  EXPECT_EQ(write_header(untouched.data(), time, 4, too_long), 0u);
  EXPECT_EQ(untouched, std::string(line_capacity, '\x7f'));
  // A five-digit year, or a three-digit second, pushes the fitting name over the edge.
  EXPECT_EQ(write_header(untouched.data(), line_stamp({10000, 3, 5, 7, 8, 9}).text(), 4, fits), 0u);
  EXPECT_EQ(write_header(untouched.data(), line_stamp({2024, 3, 5, 7, 8, 100}).text(), 4, fits),
            0u);
  EXPECT_EQ(untouched, std::string(line_capacity, '\x7f'));
}

// Readers (the library's tests, quorrel-view) find the stamp by line_shape.h:
// every stamp the library writes must read back whole, with its fields.
TEST(line_format, every_stamp_reads_back_by_the_line_definition) {
  const struct {
    platform::local_time time;
    const char* year;
    const char* second;
  } cases[] = {
      {{2024, 3, 5, 7, 8, 9}, "2024", "09"},
      {{0, 0, 0, 0, 0, 0}, "0000", "00"},
      {{987, 1, 2, 0, 0, 0}, "0987", "00"},
      {{10000, 1, 1, 0, 0, 0}, "10000", "00"},
      {{65535, 12, 31, 23, 59, 60}, "65535", "60"},
      {{2024, 12, 31, 65535, 100, 65535}, "2024", "65535"},
  };
  for (const auto& c : cases) {
    const line_stamp stamp(c.time);
    const std::string line = std::string(stamp.text()) + " INFO [*] -- x";
    SCOPED_TRACE(line);
    ASSERT_EQ(line_shape::stamp_length(line), stamp.text().size());
    const line_shape::stamp_reading fields = line_shape::read_stamp(stamp.text());
    EXPECT_EQ(fields.year, c.year);
    EXPECT_EQ(std::stoi(std::string(fields.month)), c.time.month);
    EXPECT_EQ(std::stoi(std::string(fields.day)), c.time.day);
    EXPECT_EQ(std::stoi(std::string(fields.hour)), c.time.hour);
    EXPECT_EQ(std::stoi(std::string(fields.minute)), c.time.minute);
    EXPECT_EQ(fields.second, c.second);
  }
  // The longest stamp fills the stamp's room exactly.
  EXPECT_EQ(line_stamp({65535, 65535, 65535, 65535, 65535, 65535}).text().size(),
            line_shape::longest_stamp);
}

TEST(line_format, other_text_has_no_stamp) {
  const char* const cases[] = {
      "",  "2024010 13:07:09 x", "20240105  13:07:09 x", "20240105 1:07:09 x",
      "20240105 13:07 x", "20240105T13:07:09 x", "2024-01-05 13:07:09 x",
      "20240105 13:07:091234 x", "1234567890123456 00:00:00 x",
  };
  for (const char* text : cases) EXPECT_EQ(line_shape::stamp_length(text), 0u) << text;
}

}  // namespace
}  // namespace quorrel::unit
