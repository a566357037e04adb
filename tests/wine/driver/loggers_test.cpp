// Wine tests of quorrel.dll's named loggers: the root logger and the registry's
// "*", full dotted names between the brackets of their lines on the debugger
// channel and on standard output, thresholds copied at creation, and names of
// very many dots.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

TEST(named_loggers, null_and_empty_names_give_the_root_and_star_is_another_logger) {
  sandbox box;
  box.install({"loggers_host.exe"});
  run_result result = run_scenario(box, "loggers_host.exe", "root");
  std::vector<std::string> lines = debugger_lines(result.debugger_strings);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "through the root logger")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "*", "through the registry's star")) << lines[1];
  EXPECT_EQ(result.standard_output, "");
}

TEST(named_loggers, full_names_stand_between_the_brackets_on_both_outputs) {
  sandbox box;
  box.install({"loggers_host.exe"});
  run_result result = run_scenario(box, "loggers_host.exe", "names");
  const std::vector<std::string> names = {"net", "net.http", "net.http.client", "*",
                                          "\x80\xC4\xE9\xFF"};
  std::vector<std::string> on_debugger = debugger_lines(result.debugger_strings);
  std::vector<std::string> on_console = standard_output_lines(result.standard_output);
  ASSERT_EQ(on_debugger.size(), names.size());
  ASSERT_EQ(on_console.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string message = "line " + std::to_string(i);
    EXPECT_TRUE(is_line(on_debugger[i], "INFO", names[i], message)) << on_debugger[i];
    EXPECT_TRUE(is_line(on_console[i], "INFO", names[i], message)) << on_console[i];
  }
}

TEST(named_loggers, thresholds_are_copied_from_the_parent_at_creation_only) {
  sandbox box;
  box.install({"loggers_host.exe"});
  run_result result = run_scenario(box, "loggers_host.exe", "inherit");
  EXPECT_TRUE(result.debugger_strings.empty());
}

// A walk over the ancestors that recursed, or kept a frame per dot, would
// overflow the host thread's small stack long before the last of them.
TEST(named_loggers, a_name_of_twenty_thousand_dots_is_made_on_a_small_stack) {
  sandbox box;
  box.install({"loggers_host.exe"});
  run_result result = run_scenario(box, "loggers_host.exe", "deep");
  std::vector<std::string> lines = debugger_lines(result.debugger_strings);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "d.d", "deep names made")) << lines[0];
}

}  // namespace
