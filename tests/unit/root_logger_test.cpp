// The root logger: its first values, its names, and that nothing resets it.
#include <gtest/gtest.h>

#include "loaded_library.h"
#include "loggers/logger.h"
#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using root_logger = loaded_library;

TEST_F(root_logger, null_and_empty_name_give_the_root_with_5_0_4) {
  logger* from_null = zov_get_logger(nullptr);
  logger* from_empty = zov_get_logger("");
  // Asserted rather than expected, since the lines below read through this pointer.
  ASSERT_NE(from_null, nullptr);
  EXPECT_EQ(from_null, from_empty);
  EXPECT_EQ(from_null, get_root_logger());
  EXPECT_EQ(from_null->name, "*");
  EXPECT_EQ(from_null->parent, nullptr);
  EXPECT_EQ(read_threshold(from_null, ZOV_OUTPUT_DEBUGGER), 5);
  EXPECT_EQ(read_threshold(from_null, ZOV_OUTPUT_CONSOLE), 0);
  EXPECT_EQ(read_threshold(from_null, ZOV_OUTPUT_FILE), 4);
  // Neither name touches the registry.
  EXPECT_TRUE(get_logger_registry().loggers.empty());
  // Any lock entry made by the two calls must have been left again by the time they return.
  EXPECT_EQ(tp::lock_entries_held(), 0);
}

TEST_F(root_logger, later_calls_return_the_changed_root_unreset) {
  logger* root = zov_get_logger(nullptr);
  // The three levels differ from the first values 5, 0 and 4, so a later call that resets even one
  // output shows up in that output's own comparison below.
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, -3);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, 7);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, 1);
  zov_get_logger("a.b");  // reaches the root as the parent of 'a'
  EXPECT_EQ(zov_get_logger(nullptr), root);
  EXPECT_EQ(zov_get_logger(""), root);
  EXPECT_EQ(read_threshold(root, ZOV_OUTPUT_DEBUGGER), -3);
  EXPECT_EQ(read_threshold(root, ZOV_OUTPUT_CONSOLE), 7);
  EXPECT_EQ(read_threshold(root, ZOV_OUTPUT_FILE), 1);
  // The list is counted whole after four calls of zov_get_logger, so one further entry from any of
  // them gives 4 and fails.
  EXPECT_EQ(tp::state().exit_list.size(), 3u) << "the root's teardown was appended again";
}

TEST_F(root_logger, its_lines_carry_the_name_star) {
  EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "up"), 1);
  // The size is asserted first because the next line indexes the list; a count of one also rules
  // out a line sent twice.
  ASSERT_EQ(tp::state().debugger_lines.size(), 1u);
  EXPECT_EQ(tp::state().debugger_lines[0], "20240305 07:08:09 INFO [*] -- up\r\n");
}

}  // namespace
}  // namespace quorrel::unit
