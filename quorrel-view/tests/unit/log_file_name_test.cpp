// Reading quorrel's log file names: program and opening time.
#include <gtest/gtest.h>

#include "sources/files/log_file_name.h"

namespace quorrel_view {
namespace {

TEST(log_file_name, reads_program_and_opening_time) {
  const struct {
    const char* name;
    const char* program;
    // Year, month, day, hour, minute and second, as plain numbers. The year takes the digits left
    // of the last four of the date, so 100000101 reads as year 10000, month 1, day 1.
    std::array<int, 6> opened;
  } cases[] = {
      {"app_20240305_070809.log", "app", {2024, 3, 5, 7, 8, 9}},
      {"my.tool_20240305_070809.log", "my.tool", {2024, 3, 5, 7, 8, 9}},
      {"my_app_20240305_070809.LOG", "my_app", {2024, 3, 5, 7, 8, 9}},
      {"_20240305_070809.log", "", {2024, 3, 5, 7, 8, 9}},
      {"app_100000101_000000.log", "app", {10000, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    log_file_name name;
    // A refused name ends the test here, as there would be no fields worth comparing.
    ASSERT_TRUE(read_log_file_name(c.name, name)) << c.name;
    EXPECT_EQ(name.program, c.program) << c.name;
    EXPECT_EQ(name.opened, c.opened) << c.name;
  }
}

// Each name but the empty one breaks one part of the shape: a clock of four digits, a date of
// seven, a letter among the digits, another extension. A bare 20240305_070809.log is refused for
// want of the underscore before the date, while _20240305_070809.log above passes with an empty
// program.
TEST(log_file_name, refuses_other_names) {
  for (const char* name : {"app.log", "app_20240305_0708.log", "app_2024035_070809.log",
                           "app_20240305_070809.txt", "app_2024030x_070809.log",
                           "20240305_070809.log", "app_20240305-070809.log", ""}) {
    log_file_name parsed;
    EXPECT_FALSE(read_log_file_name(name, parsed)) << name;
  }
}

}  // namespace
}  // namespace quorrel_view
