/*
 * Takes the library from attach to exit list, with one formatted line through the root logger and
 * one through a nested logger whose output 1 is raised to level 5.
 */
#include <gtest/gtest.h>
#include "quorrel.h"
#include "module.h"
#include "test_platform.h"
namespace tp = quorrel::test_platform;
TEST(Smoke, Line) {
  tp::reset();
  quorrel::on_process_attach();
  logger* root = zov_get_logger(nullptr);
  EXPECT_EQ(zov_write_log(root, 4, "hello %d %.2f", 42, 3.5), 1);
  ASSERT_EQ(tp::state().debugger_lines.size(), 1u);
  EXPECT_EQ(tp::state().debugger_lines[0], "20240305 07:08:09 INFO [*] -- hello 42 3.50\r\n");
  EXPECT_EQ(tp::only_file_contents(), "20240305 07:08:09 INFO [*] -- hello 42 3.50\r\n");
  logger* abc = zov_get_logger("a.b.c");
  zov_set_logger_level(abc, 1, 5);
  EXPECT_EQ(zov_write_log(abc, 5, "x"), 1);
  // Standard output is buffered, so it is compared only after this flush.
  tp::run_exit_list();
  EXPECT_EQ(tp::state().standard_output, "20240305 07:08:09 DEBUG [a.b.c] -- x\r\r\n");
  EXPECT_EQ(tp::state().files.begin()->second.path, u"D:\\Tools\\log\\app_20240305_070809.log");
}
