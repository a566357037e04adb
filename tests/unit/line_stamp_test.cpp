// The stamp of a line against the platform's clock: lines inside one second,
// changes of second, minute, day and year, a clock set back, and changes of the
// zone's offset on a whole second and inside one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loaded_library.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using line_stamp = loaded_library;

struct moment {
  platform::local_time local;  // what the local clock shows
  std::uint32_t fraction;      // 100 ns units past its second
  std::int32_t offset_minutes; // of the zone at that moment
  const char* stamp;           // expected at the start of the line
};

constexpr std::uint32_t almost_a_second = 9'999'999;

TEST_F(line_stamp, each_line_shows_the_local_second_of_its_sending) {
  const struct {
    const char* label;
    std::vector<moment> moments;
    long conversions;  // of UTC into local fields, for the whole case
  } cases[] = {
      {"lines inside one second, then the next",
       {{{2024, 3, 5, 7, 8, 9}, 0, 0, "20240305 07:08:09"},
        {{2024, 3, 5, 7, 8, 9}, 5'000'000, 0, "20240305 07:08:09"},
        {{2024, 3, 5, 7, 8, 9}, almost_a_second, 0, "20240305 07:08:09"},
        {{2024, 3, 5, 7, 8, 10}, 0, 0, "20240305 07:08:10"}},
       2},
      {"a new minute",
       {{{2024, 3, 5, 7, 8, 59}, almost_a_second, 0, "20240305 07:08:59"},
        {{2024, 3, 5, 7, 9, 0}, 0, 0, "20240305 07:09:00"}},
       2},
      {"a new day",
       {{{2024, 3, 5, 23, 59, 59}, almost_a_second, 0, "20240305 23:59:59"},
        {{2024, 3, 6, 0, 0, 0}, 1, 0, "20240306 00:00:00"}},
       2},
      {"a new year, far from UTC",
       {{{1999, 12, 31, 23, 59, 59}, almost_a_second, -600, "19991231 23:59:59"},
        {{2000, 1, 1, 0, 0, 0}, 0, -600, "20000101 00:00:00"}},
       2},
      {"the clock set back to a second seen before",
       {{{2024, 3, 5, 7, 8, 9}, 0, 0, "20240305 07:08:09"},
        {{2024, 3, 5, 7, 8, 10}, 0, 0, "20240305 07:08:10"},
        {{2024, 3, 5, 7, 8, 9}, 0, 0, "20240305 07:08:09"}},
       3},
      {"daylight saving time begins on a whole second",
       {{{2024, 3, 31, 1, 59, 59}, almost_a_second, 60, "20240331 01:59:59"},
        {{2024, 3, 31, 3, 0, 0}, 0, 120, "20240331 03:00:00"}},
       2},
      {"daylight saving time ends: the same local second twice",
       {{{2024, 10, 27, 2, 59, 59}, 0, 120, "20241027 02:59:59"},
        {{2024, 10, 27, 2, 0, 0}, 0, 60, "20241027 02:00:00"},
        {{2024, 10, 27, 2, 59, 59}, 0, 60, "20241027 02:59:59"}},
       3},
      // The zone changed inside a second: the new offset shows from the next
      // second on, never later.
      {"the zone changed inside a second",
       {{{2024, 3, 5, 7, 8, 9}, 2'000'000, 0, "20240305 07:08:09"},
        {{2024, 3, 5, 12, 38, 9}, 5'000'000, 330, "20240305 07:08:09"},
        {{2024, 3, 5, 12, 38, 10}, 0, 330, "20240305 12:38:10"}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    reload();
    auto& s = tp::state();
    for (const moment& m : c.moments) {
      s.clock = m.local;
      s.clock_fraction = m.fraction;
      s.utc_offset_minutes = m.offset_minutes;
      EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "m"), 1);
    }
    std::vector<std::string> stamps;
    for (const std::string& line : s.debugger_lines) stamps.push_back(line.substr(0, 17));
    std::vector<std::string> expected;
    for (const moment& m : c.moments) expected.push_back(m.stamp);
    EXPECT_EQ(stamps, expected);
    EXPECT_EQ(s.local_conversions, c.conversions);
  }
}

}  // namespace
}  // namespace quorrel::unit
