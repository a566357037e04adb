// Wine tests of quorrel.dll's call boundary: the caller-cleans-up convention,
// checked on the stack pointer in assembly, and arguments outside the contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

TEST(call_boundary, write_log_leaves_the_stack_as_it_was_and_reads_every_value) {
  struct case_ {
    const char* scenario;
    const char* message;
  };
  const case_ cases[] = {
      {"no-values", "no values"},
      {"twenty-values",
       "0 1 -1 2 -2 2147483647 -2147483648 65536 -65536 1000 77777 -123456789 42 -42 8 9 10 11 "
       "2147483646 -2147483647"},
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

TEST(call_boundary, fixed_argument_functions_leave_the_stack_as_it_was) {
  sandbox box;
  box.install({"boundary_host.exe"});
  run_result result = run_scenario(box, "boundary_host.exe", "fixed-arguments");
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
