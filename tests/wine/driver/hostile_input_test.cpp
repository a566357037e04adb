// Wine tests of quorrel.dll with inputs at the edges of what it takes:
// directive bytes inside a value, thresholds and levels at the ends of the
// signed range, names of 1 MiB and log directories of 32,767 units. Each gets
// its defined result; the host survives and the other outputs go on.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "../hosts/hostile_cases.h"
#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

// The three outputs' lines after a run whose log file is the one in log/.
struct outputs {
  std::vector<std::string> debugger, console, file;
};

outputs lines_of(const sandbox& box, const run_result& result) {
  fs::path log = only_file(box / "log");
  return {debugger_lines(result.debugger_strings), standard_output_lines(result.standard_output),
          log.empty() ? std::vector<std::string>() : file_lines(log)};
}

void expect_lines(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                  const std::vector<std::string>& levels, const std::string& name) {
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(is_line(lines[i], levels[i], name, expected[i])) << lines[i];
}

TEST(hostile_input, directive_bytes_in_a_value_come_out_verbatim_on_every_output) {
  sandbox box;
  box.install({"hostile_host.exe"});
  run_result result = run_scenario(box, "hostile_host.exe", "format-bytes");
  outputs got = lines_of(box, result);

  std::vector<std::string> expected(std::begin(hostile_format_bytes), std::end(hostile_format_bytes));
  std::vector<std::string> levels(expected.size(), "WARN");
  for (const auto* lines : {&got.debugger, &got.console, &got.file})
    expect_lines(*lines, expected, levels, "hostile");
}

// Compares two outputs' lines and shows only the first difference, cut short.
testing::AssertionResult same_lines(const std::vector<std::string>& a,
                                    const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i])
      return testing::AssertionFailure() << "line " << i << " differs:\n"
                                         << testing::PrintToString(a[i].substr(0, 80)) << "\n"
                                         << testing::PrintToString(b[i].substr(0, 80));
  if (a.size() != b.size())
    return testing::AssertionFailure() << a.size() << " lines against " << b.size();
  return testing::AssertionSuccess();
}

// The message of a "hostile" WARN line, or "" when text is not such a line.
std::string hostile_message(const std::string& text) {
  const std::string tag = " WARN [hostile] -- ";
  return text.size() > 17 + tag.size() && text.compare(17, tag.size(), tag) == 0
             ? text.substr(17 + tag.size())
             : std::string();
}

TEST(hostile_input, widths_near_int_max_give_no_line_or_only_the_conversions_bytes) {
  sandbox box;
  box.install({"hostile_host.exe"});
  run_result result = run_scenario(box, "hostile_host.exe", "huge-widths");
  outputs got = lines_of(box, result);

  // Read on the log file, which takes every byte; the two text outputs must
  // show the same lines.
  EXPECT_TRUE(same_lines(got.debugger, got.file)) << "debugger channel and log file";
  EXPECT_TRUE(same_lines(got.console, got.file)) << "standard output and log file";
  std::size_t at = 0;
  for (std::size_t i = 0; i < std::size(hostile_widths); ++i) {
    const width_case& c = hostile_widths[i];
    SCOPED_TRACE(c.format);
    ASSERT_LT(at, got.file.size());
    std::string message = hostile_message(got.file[at]);
    if (message.rfind("case ", 0) != 0) {
      // A line of the conversion: at most 8191 bytes, all of them its own.
      EXPECT_FALSE(message.empty()) << got.file[at].substr(0, 80);
      EXPECT_LE(message.size(), 8191u);
      EXPECT_EQ(message.find_first_not_of(c.bytes), std::string::npos)
          << "a byte the conversion cannot make, at " << message.find_first_not_of(c.bytes);
      ++at;
      ASSERT_LT(at, got.file.size());
      message = hostile_message(got.file[at]);
      EXPECT_EQ(message.substr(0, 80), "case " + std::to_string(i) + " returned 1");
    } else {
      EXPECT_EQ(message.substr(0, 80), "case " + std::to_string(i) + " returned 0");
    }
    ++at;
  }
  EXPECT_EQ(at, got.file.size());
}

TEST(hostile_input, thresholds_and_levels_at_the_ends_of_the_signed_range) {
  sandbox box;
  box.install({"hostile_host.exe"});
  run_result result = run_scenario(box, "hostile_host.exe", "thresholds");
  outputs got = lines_of(box, result);

  struct output {
    const char* name;
    const std::vector<std::string>& lines;
    int threshold_case::*admits;
  };
  const output each[] = {
      {"debugger channel", got.debugger, &threshold_case::on_debugger},
      {"standard output", got.console, &threshold_case::on_console},
      {"log file", got.file, &threshold_case::on_file},
  };
  for (const output& out : each) {
    SCOPED_TRACE(out.name);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(hostile_thresholds); ++i) {
      const threshold_case& c = hostile_thresholds[i];
      if (c.*out.admits) {
        std::string message = "case " + std::to_string(i);
        expected.push_back(message);
        std::size_t at = expected.size() - 1;
        ASSERT_LT(at, out.lines.size()) << "missing " << message;
        std::string name = "limits.c" + std::to_string(i);
        EXPECT_TRUE(is_line(out.lines[at], level_name(c.level), name, message)) << out.lines[at];
      }
    }
    EXPECT_EQ(out.lines.size(), expected.size());
  }
}

TEST(hostile_input, a_name_of_1_mib_gets_a_logger_whose_lines_cannot_be_composed) {
  sandbox box;
  box.install({"hostile_host.exe"});
  run_result result = run_scenario(box, "hostile_host.exe", "long-name");
  outputs got = lines_of(box, result);

  // Only the root logger's line after them, on the outputs its thresholds admit.
  std::vector<std::string> after = {"after long names"};
  expect_lines(got.debugger, after, {"INFO"}, "*");
  expect_lines(got.file, after, {"INFO"}, "*");
  EXPECT_TRUE(got.console.empty());
}

// The handler's call comes from inside the outer line's debugger output: its
// line is written whole (result 1) before the outer line, which stays whole.
// The handler logs in a later second than the outer line's stamp, yet the
// stamps keep the order in which the lines arrive.
TEST(hostile_input, a_line_written_from_inside_the_librarys_own_line_comes_first_and_whole) {
  sandbox box;
  box.install({"hostile_host.exe"});
  run_options options;
  options.under_debugger = false;  // only then does the host's handler run
  run_result result = run_scenario(box, "hostile_host.exe", "reentrant-handler", options);
  outputs got = lines_of(box, result);

  const std::vector<std::string> expected = {"from the handler", "the outer line",
                                             "handler returned 1"};
  for (const auto* lines : {&got.console, &got.file}) {
    SCOPED_TRACE(lines == &got.file ? "log file" : "standard output");
    expect_lines(*lines, expected, {"INFO", "INFO", "INFO"}, "hostile");
    // "YYYYMMDD hh:mm:ss" sorts as the times do.
    for (std::size_t i = 1; i < lines->size(); ++i)
      EXPECT_LE((*lines)[i - 1].substr(0, 17), (*lines)[i].substr(0, 17)) << "line " << i;
  }
}

TEST(hostile_input, a_line_from_another_dlls_dllmain_meets_the_first_file_line_without_a_hang) {
  sandbox box;
  box.install({"hostile_host.exe", "dllmain_writer.dll"});
  run_options options;
  options.arguments = {"dllmain-writer"};
  options.under_debugger = false;  // only then does the host's handler run
  options.timeout_seconds = 30;
  run_result result = run(box, "hostile_host.exe", options);
  ASSERT_FALSE(result.timed_out) << "the loader lock and the library's lock held each other up";
  ASSERT_EQ(result.exit_code, 0) << read_file(box / "wine-stderr.txt");

  outputs got = lines_of(box, result);
  for (const auto* lines : {&got.console, &got.file}) {
    SCOPED_TRACE(lines == &got.file ? "log file" : "standard output");
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_TRUE(is_line((*lines)[0], "INFO", "*", "first line")) << (*lines)[0];
    EXPECT_TRUE(is_line((*lines)[1], "INFO", "*", "from DllMain")) << (*lines)[1];
  }
}

TEST(hostile_input, a_directory_of_32767_units_is_taken_then_reported_once) {
  for (const char* shape : hostile_dir_shapes) {
    SCOPED_TRACE(shape);
    sandbox box;
    box.install({"hostile_host.exe"});
    run_result result = run_scenario(box, "hostile_host.exe", std::string("long-dir-") + shape);

    const std::vector<std::string>& strings = result.debugger_strings;
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_TRUE(is_line(debugger_lines(strings)[0], "INFO", "*", "line 1")) << strings[0];
    EXPECT_EQ(strings[1], "quorrel : Can't create new file!\n");
    EXPECT_TRUE(is_line(debugger_lines(strings)[2], "INFO", "*", "line 2")) << strings[2];
    std::vector<std::string> printed = standard_output_lines(result.standard_output);
    EXPECT_EQ(printed, (std::vector<std::string>{debugger_lines(strings)[0], debugger_lines(strings)[2]}));
    for (const auto& entry : fs::directory_iterator(box.dir()))
      EXPECT_FALSE(entry.is_directory()) << entry.path() << " was created";
  }
}

}  // namespace
