// Arguments outside the contract: a null logger, format or destination.
#include <gtest/gtest.h>

#include "loaded_library.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using exported_functions = loaded_library;

TEST_F(exported_functions, null_arguments_get_a_defined_result_and_write_nothing) {
  logger* root = zov_get_logger(nullptr);
  const char* no_format = nullptr;
  EXPECT_EQ(zov_write_log(nullptr, ZOV_FATAL, "m"), 0);
  EXPECT_EQ(zov_write_log(root, ZOV_FATAL, no_format), 0);

  zov_set_logger_level(nullptr, ZOV_OUTPUT_FILE, 1);
  // The sentinel has to be overwritten: for a null logger the getter stores 0 in the destination
  // instead of leaving it alone.
  int destination = 12345;
  zov_get_logger_level(nullptr, ZOV_OUTPUT_FILE, &destination);
  EXPECT_EQ(destination, 0);
  zov_get_logger_level(root, ZOV_OUTPUT_FILE, nullptr);

  auto& s = tp::state();
  EXPECT_TRUE(s.debugger_lines.empty());
  EXPECT_TRUE(s.files.empty());
  // A count of zero shows that neither write got as far as stamping a line. The exit list holds
  // three entries without a log_writer; making one would append a fourth.
  EXPECT_EQ(s.clock_reads, 0);
  EXPECT_EQ(s.exit_list.size(), 3u) << "a log_writer was made";
}

}  // namespace
}  // namespace quorrel::unit
