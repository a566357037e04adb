// Wine tests of quorrel.dll's call boundary: the convention of the build's
// architecture, checked in assembly on the stack pointer (and on x86-64 on
// every register the callee must keep), values of every kind read back from
// the line, and arguments outside the contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

TEST(call_boundary, write_log_keeps_the_convention_and_reads_every_value) {
  struct case_ {
    const char* scenario;
    std::string message;
  };
  // The pointer 0x0123456789ABCDEF, as wide as the build's pointers.
  const std::string pointer = is_64_bit() ? "0123456789ABCDEF" : "89ABCDEF";
  const case_ cases[] = {
      {"no-values", "no values"},
      {"twenty-values",
       "0 1 -1 2 -2 2147483647 -2147483648 65536 -65536 1000 77777 -123456789 42 -42 8 9 10 11 "
       "2147483646 -2147483647"},
      {"mixed-values", "2.50 -7 -1234567890123456789 text 0.10000000000000001 Z 4000000000 "
                       "FEDCBA9876543210 " + pointer + " -1.000000e-300 -2147483648 end 1e+100"},
  };
  sandbox box;
  box.install({"boundary_host.exe"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    run_result result = run_scenario(box, "boundary_host.exe", c.scenario);
    std::vector<std::string> lines = debugger_lines(result.debugger_strings);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(is_line(lines[0], "INFO", "*", c.message)) << lines[0];
  }
}

TEST(call_boundary, fixed_argument_functions_keep_the_convention) {
  sandbox box;
  box.install({"boundary_host.exe"});
  run_result result = run_scenario(box, "boundary_host.exe", "fixed-arguments");
  EXPECT_TRUE(result.debugger_strings.empty());
}

// The check itself: functions of the host that break the convention on
// purpose are caught, one that keeps it is not.
TEST(call_boundary, the_check_sees_every_broken_callee) {
  sandbox box;
  box.install({"boundary_host.exe"});
  run_result result = run_scenario(box, "boundary_host.exe", "broken-callees");
  EXPECT_TRUE(result.debugger_strings.empty());
}

TEST(call_boundary, null_logger_format_or_destination_write_and_store_nothing) {
  sandbox box;
  box.install({"boundary_host.exe"});
  run_result result = run_scenario(box, "boundary_host.exe", "null-arguments");
  std::vector<std::string> lines = debugger_lines(result.debugger_strings);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "after null arguments")) << lines[0];
  EXPECT_EQ(standard_output_lines(result.standard_output),
            std::vector<std::string>{lines[0]});
}

}  // namespace
