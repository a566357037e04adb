// Thresholds of a logger: the admission rule, the output selectors, setting and reading.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using logger_thresholds = loaded_library;

// Checks when a logger lets a message through and how its three thresholds are set and read. The
// tests go through the exported functions and compare the return value with what the platform
// state recorded: debugger lines, standard output writes, file contents and clock reads. Rows of
// the table hold one threshold for the three outputs, columns one level; threshold 0 admits
// INT_MIN, -1 and 0 and turns 1 away. The remaining tests set single outputs and check that
// nothing else moved.
TEST_F(logger_thresholds, a_threshold_admits_every_level_up_to_itself_as_signed_integers) {
  // Interactive standard output is written line by line; otherwise the lines would be held back
  // and the count of writes would not move.
  reload([](tp::state_t& s) { s.standard_output_interactive = true; });
  const std::vector<int> levels = {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6};
  // One column per level above: 'x' admitted, '.' turned away.
  const struct {
    int threshold;
    const char* admitted;
  } cases[] = {
      {-7, "x........"},      {-1, "xx......."}, {0, "xxx......"}, {1, "xxxx....."},
      {4, "xxxxxxx.."},       {5, "xxxxxxxx."},  {INT_MAX, "xxxxxxxxx"},
  };
  logger* target = zov_get_logger("a");
  auto& s = tp::state();
  // Open the file first, so that the only clock read left is a line's stamp.
  ASSERT_EQ(zov_write_log(target, ZOV_FATAL, "m"), 1);
  for (const auto& c : cases) {
    set_all_thresholds(target, c.threshold);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      SCOPED_TRACE("threshold " + std::to_string(c.threshold) + ", level " +
                   std::to_string(levels[i]));
      bool admitted = c.admitted[i] == 'x';
      // Counts are taken before the call because the state adds up over the whole table; the
      // checks look at the difference made by one message.
      std::size_t debugger_before = s.debugger_lines.size();
      std::size_t stdout_before = s.standard_output_writes;
      std::size_t file_before = tp::only_file_contents().size();
      long clock_before = s.clock_reads;

      EXPECT_EQ(zov_write_log(target, levels[i], "m"), admitted ? 1 : 0);
      EXPECT_EQ(s.debugger_lines.size() - debugger_before, admitted ? 1u : 0u);
      EXPECT_EQ(s.standard_output_writes - stdout_before, admitted ? 1u : 0u);
      EXPECT_EQ(tp::only_file_contents().size() > file_before, admitted);
      // A message turned away is not even stamped.
      EXPECT_EQ(s.clock_reads - clock_before, admitted ? 1 : 0);
    }
  }
}

TEST_F(logger_thresholds, a_message_turned_away_makes_no_log_writer) {
  logger* root = zov_get_logger(nullptr);
  // After a load the root's thresholds are 5, 0 and 4, so level 6 is above them all. The exit list
  // then still holds just the three teardowns of the load.
  EXPECT_EQ(zov_write_log(root, 6, "m"), 0);
  EXPECT_EQ(tp::state().exit_list.size(), 3u);
  EXPECT_TRUE(tp::state().events.empty());
}

TEST_F(logger_thresholds, each_selector_addresses_its_own_threshold) {
  logger* target = zov_get_logger("a");
  // Three different values, so that two selectors sharing one threshold would show.
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 11);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 22);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, 33);
  EXPECT_EQ(read_threshold(target, ZOV_OUTPUT_DEBUGGER), 11);
  EXPECT_EQ(read_threshold(target, ZOV_OUTPUT_CONSOLE), 22);
  EXPECT_EQ(read_threshold(target, ZOV_OUTPUT_FILE), 33);
}

TEST_F(logger_thresholds, other_selectors_change_nothing_and_read_as_zero) {
  logger* target = zov_get_logger("a");
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 11);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 22);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, 33);
  // The valid selectors are 0 to 2, so 3 and -1 are their direct neighbours; the others lie far
  // outside.
  for (int selector : {3, -1, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE("selector " + std::to_string(selector));
    zov_set_logger_level(target, selector, 99);
    EXPECT_EQ(read_threshold(target, selector), 0);
    EXPECT_EQ(read_threshold(target, ZOV_OUTPUT_DEBUGGER), 11);
    EXPECT_EQ(read_threshold(target, ZOV_OUTPUT_CONSOLE), 22);
    EXPECT_EQ(read_threshold(target, ZOV_OUTPUT_FILE), 33);
  }
}

TEST_F(logger_thresholds, every_value_is_stored_unchanged) {
  logger* target = zov_get_logger("a");
  for (int output : {ZOV_OUTPUT_DEBUGGER, ZOV_OUTPUT_CONSOLE, ZOV_OUTPUT_FILE}) {
    // Values below and above the usual levels are not clamped, and the two extremes must survive
    // as well.
    for (int value : {-7, 0, 6, INT_MAX, INT_MIN}) {
      SCOPED_TRACE("output " + std::to_string(output) + ", value " + std::to_string(value));
      zov_set_logger_level(target, output, value);
      EXPECT_EQ(read_threshold(target, output), value);
    }
  }
}

TEST_F(logger_thresholds, a_change_touches_no_other_logger) {
  logger* parent = zov_get_logger("a");
  logger* child = zov_get_logger("a.b");
  // Begins with "a" but has no dot after it, so it is no child of "a".
  logger* sibling_by_prefix = zov_get_logger("ab");
  zov_set_logger_level(child, ZOV_OUTPUT_FILE, 1);
  // Still the 4 copied from the root when "a" was made.
  EXPECT_EQ(read_threshold(parent, ZOV_OUTPUT_FILE), 4);
  // Thresholds are copied when a logger is made, so a later change of the parent does not reach an
  // existing child.
  zov_set_logger_level(parent, ZOV_OUTPUT_CONSOLE, 5);
  EXPECT_EQ(read_threshold(child, ZOV_OUTPUT_CONSOLE), 0);
  EXPECT_EQ(read_threshold(sibling_by_prefix, ZOV_OUTPUT_CONSOLE), 0);
  EXPECT_EQ(read_threshold(zov_get_logger(nullptr), ZOV_OUTPUT_CONSOLE), 0);
}

}  // namespace
}  // namespace quorrel::unit
