// Wine tests of the formats that the library hands to msvcrt: each line is
// compared, inside the host, with msvcrt's own text for the same format and
// arguments, cut after 8191 bytes (hosts/format_oracle.h). A case that
// differs comes back as a row for hosts/format_cases.h.
#include <gtest/gtest.h>

#include <string>

#include "wine_run.h"

namespace {

using namespace wine_test;

void expect_same_as_msvcrt(const std::vector<std::string>& arguments) {
  sandbox box;
  box.install({"format_host.exe"});
  run_options options;
  options.arguments = arguments;
  options.under_debugger = false;
  options.timeout_seconds = 120;
  run_result result = run(box, "format_host.exe", options);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << "cases that differ from msvcrt:\n" << result.standard_output;
}

TEST(formats, the_table_of_cases_agrees_with_msvcrt) { expect_same_as_msvcrt({"table"}); }

// Random formats around the cut from a fixed seed, for a bounded time: the c
// family with widths around it, failing conversions behind others, INT_MIN
// and INT_MAX through '*', %n, long literals.
TEST(formats, random_formats_agree_with_msvcrt) {
  expect_same_as_msvcrt({"fuzz", "20240305", "15"});
}

}  // namespace
