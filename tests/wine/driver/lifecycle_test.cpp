// Wine tests of quorrel.dll's start-up and shut-down: pending standard output at
// unload and at process end, lines from the host's exit-time code, the log file
// closed at unload, a fresh start on a second load, and host threads around the
// library.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "output_lines.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

// It ends in a plain \r\n, while the library's lines end in \r\r\n on standard output, so the
// tests cut it off before they split the text into lines.
const std::string marker = "end of host\r\n";

// The host is started from "bin", so a log directory that is not set shows up as bin/log in the
// sandbox.
run_options scenario(std::vector<std::string> arguments, output_to out = output_to::file) {
  run_options options;
  options.arguments = std::move(arguments);
  options.program_dir = "bin";
  options.standard_output = out;
  return options;
}

// Standard output redirected to a file or a pipe, ended by FreeLibrary (then a
// marker the host writes itself), by returning from main or by ExitProcess.
struct end_case {
  output_to out;
  // Passed to the host as its second argument and also used in the test's name, so it may hold
  // only letters, digits and underscores.
  std::string end;
};

std::string name_of(const end_case& param) {
  return (param.out == output_to::file ? "file_" : "pipe_") + param.end;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// end_case; otherwise a failure prints the raw bytes of the parameter.
void PrintTo(const end_case& param, std::ostream* out) { *out << name_of(param); }

class pending_output : public testing::TestWithParam<end_case> {};

TEST_P(pending_output, reaches_standard_output_once_at_the_end) {
  const end_case& param = GetParam();
  sandbox box;
  box.install({"lifecycle_host.exe"}, "bin");
  run_result result = run(box, "lifecycle_host.exe", scenario({"stdout", param.end}, param.out));
  ASSERT_EQ(result.exit_code, 0);

  std::string text = result.standard_output;
  // Only after an unload is the host still there to write the marker. It must be the very last
  // text: pending lines written later than FreeLibrary would follow it and fail the comparison.
  if (param.end == "unload") {
    ASSERT_GE(text.size(), marker.size());
    ASSERT_EQ(text.substr(text.size() - marker.size()), marker) << "lines after FreeLibrary";
    text.resize(text.size() - marker.size());
  }
  // The size check comes first because size() - 3 is unsigned: on shorter text it would wrap round
  // and substr would throw instead of giving a plain failure.
  ASSERT_GE(text.size(), 3u);
  ASSERT_EQ(text.substr(text.size() - 3), "\r\r\n");
  std::vector<std::string> lines = standard_output_lines(text);
  ASSERT_EQ(lines.size(), 300u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    ASSERT_TRUE(is_line(lines[i], "INFO", "*", "line " + std::to_string(i))) << lines[i];
}

INSTANTIATE_TEST_SUITE_P(
    ends, pending_output,
    testing::Values(end_case{output_to::file, "unload"}, end_case{output_to::file, "return"},
                    end_case{output_to::file, "exit_process"}, end_case{output_to::pipe, "unload"},
                    end_case{output_to::pipe, "return"}, end_case{output_to::pipe, "exit_process"}),
    [](const testing::TestParamInfo<end_case>& info) { return name_of(info.param); });

// At the end of the process the host's exit-time code runs before the
// library is detached: what it logs still reaches every output.
TEST(lifecycle, lines_from_the_hosts_atexit_handler_and_static_destructors_reach_every_output) {
  // Exit handlers and static destructors run in the reverse order of their registration, and each
  // output must show the lines in this same order.
  const std::vector<std::string> messages = {"from main", "from atexit",
                                             "from a local static destructor",
                                             "from a static destructor"};
  for (output_to out : {output_to::file, output_to::pipe}) {
    SCOPED_TRACE(out == output_to::file ? "standard output to a file" : "standard output to a pipe");
    sandbox box;
    box.install({"exit_time_host.exe"}, "bin");
    run_result result = run(box, "exit_time_host.exe", scenario({}, out));
    ASSERT_EQ(result.exit_code, 0) << read_file(box / "wine-stderr.txt");

    fs::path file = only_file(box / "bin" / "log");
    ASSERT_FALSE(file.empty()) << "no log file";
    const struct {
      const char* name;
      std::vector<std::string> lines;
    } outputs[] = {
        {"debugger channel", debugger_lines(result.debugger_strings)},
        {"standard output", standard_output_lines(result.standard_output)},
        {"log file", file_lines(file)},
    };
    for (const auto& output : outputs) {
      SCOPED_TRACE(output.name);
      // The count is asserted before the loop because messages[i] also indexes the output's lines;
      // a missing line would otherwise read past their end.
      ASSERT_EQ(output.lines.size(), messages.size());
      for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(is_line(output.lines[i], "INFO", "*", messages[i])) << output.lines[i];
    }
  }
}

TEST(lifecycle, unload_closes_the_log_file) {
  sandbox box;
  box.install({"lifecycle_host.exe"}, "bin");
  run_result result = run(box, "lifecycle_host.exe", scenario({"close_on_unload"}));
  ASSERT_EQ(result.exit_code, 0);
  fs::path file = only_file(box / "bin" / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "line 1")) << lines[0];
  EXPECT_EQ(lines[1], "host");
}

TEST(lifecycle, second_load_starts_with_fresh_thresholds_and_a_new_file) {
  sandbox box;
  box.install({"lifecycle_host.exe"}, "bin");
  run_result result = run(box, "lifecycle_host.exe", scenario({"reload"}));
  ASSERT_EQ(result.exit_code, 0);

  // First load: thresholds 0, 5, 5 set by the host; second load: 5, 0, 4 again.
  fs::path first = only_file(box / "bin" / "first");
  fs::path second = only_file(box / "bin" / "second");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  std::vector<std::string> first_lines = file_lines(first);
  ASSERT_EQ(first_lines.size(), 2u);
  EXPECT_TRUE(is_line(first_lines[0], "DEBUG", "*", "first load 1")) << first_lines[0];
  EXPECT_TRUE(is_line(first_lines[1], "INFO", "app", "first load 2")) << first_lines[1];
  // The thresholds stand for debugger, standard output and file, in that order. A file threshold
  // of 4 admits INFO but not DEBUG, so "second load 1" is missing here, though the debugger's 5
  // admits both.
  std::vector<std::string> second_lines = file_lines(second);
  ASSERT_EQ(second_lines.size(), 1u);
  EXPECT_TRUE(is_line(second_lines[0], "INFO", "app", "second load 2")) << second_lines[0];

  // Equality also shows that the second load printed nothing: its standard output threshold is
  // back at 0, which admits neither line.
  EXPECT_EQ(standard_output_lines(result.standard_output), first_lines);
  std::vector<std::string> debugger = debugger_lines(result.debugger_strings);
  ASSERT_EQ(debugger.size(), 2u);
  EXPECT_TRUE(is_line(debugger[0], "DEBUG", "*", "second load 1")) << debugger[0];
  // The whole text is compared, stamp included, so both outputs must have received the same
  // composed line.
  EXPECT_EQ(debugger[1], second_lines[0]);
}

TEST(lifecycle, threads_leave_the_library_working_and_lose_no_line_at_unload) {
  sandbox box;
  box.install({"lifecycle_host.exe"}, "bin");
  run_result result = run(box, "lifecycle_host.exe", scenario({"threads"}));
  ASSERT_EQ(result.exit_code, 0);

  std::string text = result.standard_output;
  ASSERT_GE(text.size(), marker.size());
  ASSERT_EQ(text.substr(text.size() - marker.size()), marker) << "lines after FreeLibrary";
  text.resize(text.size() - marker.size());
  fs::path file = only_file(box / "bin" / "log");
  ASSERT_FALSE(file.empty());

  // The same lines, whole, in the same order, in all three outputs.
  std::vector<std::string> lines = file_lines(file);
  // Once both outputs equal the file's lines, the checks below on the file alone hold for all
  // three.
  EXPECT_EQ(standard_output_lines(text), lines);
  EXPECT_EQ(debugger_lines(result.debugger_strings), lines);

  ASSERT_EQ(lines.size(), 1u + 8 * 100);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "after idle threads")) << lines[0];
  // The first group picks the worker. The line number is only matched for its form here; is_line
  // compares its value below.
  static const std::regex worker_line(".* \\[worker\\.([0-7])\\] -- line ([0-9]+)");
  std::map<int, int> next;  // worker -> its next line number
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[i], parts, worker_line)) << lines[i];
    int worker = std::stoi(parts[1]);
    std::string name = "worker." + std::to_string(worker);
    ASSERT_TRUE(is_line(lines[i], "INFO", name, "line " + std::to_string(next[worker])))
        << lines[i];
    ++next[worker];
  }
  // The total of 801 alone could hide 101 lines from one worker and 99 from another. A worker that
  // never appeared counts as 0 here, since operator[] adds the missing entry.
  for (int worker = 0; worker < 8; ++worker) EXPECT_EQ(next[worker], 100) << worker;
}

}  // namespace
