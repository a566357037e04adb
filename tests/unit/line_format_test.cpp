// The header of a log line: level names, the stamp, and the room it may take.
#include <gtest/gtest.h>

#include <climits>
#include <string>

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

}  // namespace
}  // namespace quorrel::unit
