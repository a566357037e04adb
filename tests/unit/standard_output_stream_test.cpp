// The library's own standard output: absent, a console, or a file written in blocks.
#include <gtest/gtest.h>

#include <string>

#include "loaded_library.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using standard_output_stream = loaded_library;

// A root logger that sends everything to standard output too.
logger* console_root() {
  logger* root = zov_get_logger(nullptr);
  // The root's threshold for standard output starts at 0, which would keep every line of these
  // tests out of it.
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, 5);
  return root;
}

TEST_F(standard_output_stream, without_standard_output_its_lines_are_dropped) {
  reload([](tp::state_t& s) { s.standard_output_present = false; });
  // The call still returns 1, as the line reaches the debugger.
  EXPECT_EQ(zov_write_log(console_root(), ZOV_INFO, "m"), 1);
  EXPECT_EQ(tp::state().debugger_lines.size(), 1u);
  tp::run_exit_list();  // the flush at detach has nothing to write to
  EXPECT_EQ(tp::state().standard_output_writes, 0u);
  EXPECT_TRUE(tp::state().standard_output.empty());
}

TEST_F(standard_output_stream, a_console_gets_one_write_per_line) {
  reload([](tp::state_t& s) { s.standard_output_interactive = true; });
  logger* root = console_root();
  auto& s = tp::state();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(zov_write_log(root, ZOV_WARN, "%d", i), 1);
    EXPECT_EQ(s.standard_output_writes, static_cast<std::size_t>(i));
    // The last four characters are the digit and "\r\r\n", the line's "\r\n" after text mode; this
    // holds only while i has one digit.
    EXPECT_EQ(s.standard_output.substr(s.standard_output.size() - 4), std::to_string(i) + "\r\r\n");
  }
}

TEST_F(standard_output_stream, a_file_or_pipe_is_written_in_blocks_and_flushed_at_detach) {
  logger* root = console_root();
  const std::string message(64, 'm');
  const std::string line = "20240305 07:08:09 WARN [*] -- " + message + "\r\r\n";
  auto& s = tp::state();
  std::string expected;
  std::size_t lines = 0;
  // A line is 30 bytes of prefix, 64 of message and 3 of line end, 97 in all, so the loop stops
  // after 42 lines with 4074 bytes, still within one block of 4096.
  while (expected.size() + line.size() <= 4096) {
    zov_write_log(root, ZOV_WARN, "%s", message.c_str());
    expected += line;
    ++lines;
  }
  EXPECT_EQ(s.standard_output_writes, 0u) << "written before a block was full, after " << lines;

  zov_write_log(root, ZOV_WARN, "%s", message.c_str());
  expected += line;
  EXPECT_EQ(s.standard_output_writes, 1u);
  EXPECT_EQ(s.standard_output, expected.substr(0, 4096));

  // The detach writes the remaining 75 bytes, the second and last write.
  tp::run_exit_list();
  EXPECT_EQ(s.standard_output_writes, 2u);
  EXPECT_EQ(s.standard_output, expected);
}

}  // namespace
}  // namespace quorrel::unit
