// Wine tests of quorrel.dll's debugger channel and standard output: the bytes of
// a line, levels and thresholds, long messages, standard output through a file
// and a pipe and apart from the host's own stream, line by line to a console, a
// process without standard output, and the decimal point under a host's German
// locale.
#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

// The local time that a line's stamp "YYYYMMDD hh:mm:ss" gives, or -1 when a
// field is out of its range.
std::time_t stamp_time(const std::string& line) {
  static const std::regex stamp("([0-9]{4})([0-9]{2})([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})");
  return local_time_in(line.substr(0, 17), stamp);
}

// The long messages' bytes, the same as outputs_host's.
std::string pattern(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

run_options to(output_to where) {
  run_options options;
  options.standard_output = where;
  return options;
}

TEST(debugger_channel, root_logger_lines_by_level_with_the_local_time) {
  sandbox box;
  box.install({"outputs_host.exe"});
  std::time_t before = std::time(nullptr);
  run_result result = run_scenario(box, "outputs_host.exe", "root-levels");
  std::time_t after = std::time(nullptr);

  // Level 6 is turned away; 0 and -1 pass every threshold.
  struct expected_line {
    const char* level;
    const char* message;
  };
  const expected_line expected[] = {
      {"INFO", "info line"},
      {"DEBUG", "debug line"},
      {"UNKNOWN", "level zero"},
      {"UNKNOWN", "level minus one"},
  };
  std::vector<std::string> lines = debugger_lines(result.debugger_strings);
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const std::string& text = result.debugger_strings[i];
    SCOPED_TRACE(text);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_TRUE(is_line(lines[i], expected[i].level, "*", expected[i].message));
    std::time_t stamp = stamp_time(text);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
  }
  // The root logger's console threshold 0 admits only levels 0 and below.
  EXPECT_EQ(result.standard_output, lines[2] + "\r\r\n" + lines[3] + "\r\r\n");
}

TEST(debugger_channel, long_messages_arrive_whole_and_cut_at_8191_bytes) {
  sandbox box;
  box.install({"outputs_host.exe"});
  run_result result = run_scenario(box, "outputs_host.exe", "long");
  // 8191 and 10000 bytes through "%s", then the same bytes as the format.
  ASSERT_EQ(result.debugger_strings.size(), 4u);
  for (const std::string& text : result.debugger_strings) {
    // 30 bytes of header for the root logger at INFO, 8191 of message, CR LF.
    EXPECT_EQ(text.size(), 8223u);
    EXPECT_TRUE(is_line(text.substr(0, text.size() - 2), "INFO", "*", pattern(8191)));
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
}

TEST(standard_output, console_threshold_decides_through_a_file_and_a_pipe) {
  sandbox box;
  box.install({"outputs_host.exe"});
  for (output_to where : {output_to::file, output_to::pipe}) {
    SCOPED_TRACE(where == output_to::file ? "file" : "pipe");
    run_result result = run_scenario(box, "outputs_host.exe", "console", to(where));

    std::vector<std::string> lines = debugger_lines(result.debugger_strings);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(is_line(lines[0], "WARN", "*", "warn shows")) << lines[0];
    EXPECT_TRUE(is_line(lines[1], "INFO", "*", "info hidden")) << lines[1];
    EXPECT_TRUE(is_line(lines[2], "ERROR", "*", "100% done")) << lines[2];
    EXPECT_TRUE(is_line(lines[3], "ERROR", "*", "%s %d %n %%")) << lines[3];
    EXPECT_TRUE(is_line(lines[4], "FATAL", "*", "two\nparts")) << lines[4];

    // Text mode: every LF, the message's own too, goes out as CR LF.
    std::string two_parts = lines[4];
    two_parts.replace(two_parts.find('\n'), 1, "\r\n");
    EXPECT_EQ(result.standard_output,
              lines[0] + "\r\r\n" + lines[2] + "\r\r\n" + lines[3] + "\r\r\n" + two_parts + "\r\r\n");
  }
}

TEST(standard_output, the_library_stream_is_apart_from_the_host_stream) {
  sandbox box;
  box.install({"outputs_host.exe"});
  for (output_to where : {output_to::file, output_to::pipe}) {
    SCOPED_TRACE(where == output_to::file ? "file" : "pipe");
    run_result result = run_scenario(box, "outputs_host.exe", "mixed-streams", to(where));

    // Each of the host's lines arrives in one piece, no library line inside it,
    // and what is left is the library's lines, whole and in order.
    std::string rest = result.standard_output;
    for (int i = 0; i < 10; ++i)
      EXPECT_TRUE(take(rest, "host " + std::to_string(i) + " begins and ends\r\n"))
          << i << " in:\n" << result.standard_output;
    std::vector<std::string> lines = standard_output_lines(rest);
    ASSERT_EQ(lines.size(), 10u) << rest;
    for (int i = 0; i < 10; ++i)
      EXPECT_TRUE(is_line(lines[i], "INFO", "*", "library line " + std::to_string(i))) << lines[i];
  }
}

// The host writes two lines, then ends by TerminateProcess, which runs no
// detach: only what the library wrote during each call is out. To a console
// that is every line; a pipe shows that nothing later would have sent them.
TEST(standard_output, to_a_console_each_line_is_written_during_its_call) {
  sandbox box;
  box.install({"outputs_host.exe"});
  const int file_type_char = 2, file_type_pipe = 3;
  run_options options = to(output_to::terminal);
  options.arguments = {"terminated"};
  options.under_debugger = false;
  options.timeout_seconds = 60;
  run_result on_console = run(box, "outputs_host.exe", options);
  ASSERT_EQ(on_console.exit_code, 10 + file_type_char)
      << "the terminal is not a console to Wine (10 + GetFileType, 1: a failed check):\n"
      << on_console.standard_output;
  std::vector<std::string> library_lines;
  for (const std::string& line : terminal_lines(on_console.standard_output))
    if (line.find(" [*] -- ") != std::string::npos) library_lines.push_back(line);
  ASSERT_EQ(library_lines.size(), 2u) << on_console.standard_output;
  EXPECT_TRUE(is_line(library_lines[0], "INFO", "*", "console line 1")) << library_lines[0];
  EXPECT_TRUE(is_line(library_lines[1], "INFO", "*", "console line 2")) << library_lines[1];

  options.standard_output = output_to::pipe;
  run_result on_pipe = run(box, "outputs_host.exe", options);
  ASSERT_EQ(on_pipe.exit_code, 10 + file_type_pipe);
  EXPECT_EQ(on_pipe.standard_output, "") << "a pipe is written in blocks";
}

TEST(standard_output, lines_are_dropped_when_the_process_has_none) {
  sandbox box;
  box.install({"no_stdout_host.exe"});
  for (const char* scenario : {"null", "closed"}) {
    SCOPED_TRACE(scenario);
    run_result result = run_scenario(box, "no_stdout_host.exe", scenario);
    EXPECT_EQ(result.standard_output, "");
    std::vector<std::string> lines = debugger_lines(result.debugger_strings);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(is_line(lines[0], "INFO", "*", "no standard output")) << lines[0];
  }
}

TEST(formatting, decimal_point_stays_a_full_stop_under_a_german_host_locale) {
  sandbox box;
  box.install({"outputs_host.exe"});
  run_result result = run_scenario(box, "outputs_host.exe", "locale");

  std::vector<std::string> lines = debugger_lines(result.debugger_strings);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "3.50")) << lines[0];
  // The host's own printf follows its locale; the library's line does not.
  std::string rest = result.standard_output;
  EXPECT_TRUE(take(rest, "3,50\r\n")) << result.standard_output;
  EXPECT_EQ(rest, lines[0] + "\r\r\n");
}

// Each plain format, which the library composes itself, gives the line of the
// same format with a '-' flag in each conversion, which msvcrt formats.
TEST(formatting, plain_formats_give_the_bytes_of_msvcrts_formatter) {
  sandbox box;
  box.install({"outputs_host.exe"});
  run_scenario(box, "outputs_host.exe", "plain");
  const std::string long_name(8300, 'n');
  const std::string nul(1, '\0');
  // The messages, written from the behaviour of printf: a null %s prints
  // "(null)", a %c takes the low byte of its int, cuts fall at 8191 bytes of
  // message and at the header's room, and beyond the cut nothing is read.
  const struct {
    std::string name;
    std::string message;
  } expected[] = {
      {"*", "0 7 -1 -2147483648 2147483647"},
      {"*", "-42|0|4294967295|4294967295"},
      {"*", "[abc] [] [(null)]"},
      {"*", "x" + nul + "\xe9" + "A\xff"},
      {"*", "100% of 5%"},
      {"*", pattern(8191)},
      {"*", pattern(9000).substr(9000 - 8188) + "-21"},
      {"*", pattern(9000).substr(9000 - 8189) + nul + "t"},
      {"*", pattern(9000).substr(9000 - 8190) + nul},
      {"*", pattern(8191)},
      {"*", pattern(8191)},
      {long_name, pattern(60)},
      {long_name, pattern(9000).substr(9000 - 49) + "|-214748364"},
  };
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2 * std::size(expected));
  const std::size_t stamp_length = std::string("YYYYMMDD hh:mm:ss").size();
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    // The stamps may fall on either side of a second's boundary.
    EXPECT_EQ(lines[2 * i].substr(stamp_length), lines[2 * i + 1].substr(stamp_length))
        << "composed by hand, then by msvcrt";
    EXPECT_TRUE(is_line(lines[2 * i], "INFO", expected[i].name, expected[i].message));
  }
}

// A format that msvcrt's formatter gives up on, or that meets an encoding
// error, is no message: nothing of the message buffer's bytes may reach any
// output, and the next line is whole. Beyond the cut at 8191 bytes the format
// is not carried out, so the same conversions there fail nothing.
TEST(formatting, a_format_the_formatter_fails_on_writes_nothing) {
  sandbox box;
  box.install({"outputs_host.exe"});
  run_result result = run_scenario(box, "outputs_host.exe", "gives-up");

  const std::string beyond_the_cut = pattern(8191);
  const std::string expected[] = {"x|y",          beyond_the_cut, beyond_the_cut, beyond_the_cut,
                                  beyond_the_cut, beyond_the_cut, "after"};
  std::vector<std::string> lines = debugger_lines(result.debugger_strings);
  ASSERT_EQ(lines.size(), std::size(expected));
  std::string on_standard_output, in_file;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(is_line(lines[i], "INFO", "*", expected[i])) << lines[i].substr(0, 60);
    on_standard_output += lines[i] + "\r\r\n";
    in_file += lines[i] + "\r\n";
  }
  EXPECT_EQ(result.standard_output, on_standard_output);
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(read_file(file), in_file);
}

}  // namespace
