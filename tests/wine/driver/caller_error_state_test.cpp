// Wine test of the host's unwritten contract: every exported function of the
// real quorrel.dll leaves the caller's GetLastError() and errno as it found
// them, on every path (error_state_host walks them), with and without a
// debugger listening, standard output a file or a console, whatever the two
// values were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

struct host_codes {
  const char* last_error;
  const char* run_time_errno;
};
// ERROR_FILE_NOT_FOUND and ENOENT, as a host that logs a failed CreateFileW has
// them; zero, the value that the file's creation leaves; values that no call
// of the library makes.
const host_codes code_sets[] = {{"2", "2"}, {"0", "0"}, {"0x2000A5A5", "0x5A5A"}};

// True when the lines hold one line of this logger and message.
bool has_line(const std::vector<std::string>& lines, const std::string& name,
              const std::string& message) {
  for (const auto& line : lines)
    if (is_line(line, "INFO", name, message)) return true;
  return false;
}

// Where the run sends standard output, and whether a debugger listens: without
// one, the debugger output raises an exception and looks for a monitor; a
// console is written during each call.
struct run_mode {
  const char* name;
  output_to standard_output;
  bool under_debugger;
};
const run_mode run_modes[] = {
    {"standard output to a file, under a debugger", output_to::file, true},
    {"standard output to a file, no debugger", output_to::file, false},
    {"standard output to a console, no debugger", output_to::terminal, false},
};

std::vector<std::string> console_lines(const run_result& result, output_to where) {
  return where == output_to::terminal ? terminal_lines(result.standard_output)
                                      : standard_output_lines(result.standard_output);
}

TEST(caller_error_state, every_export_keeps_last_error_and_errno_on_every_path) {
  for (const host_codes& codes : code_sets) {
    for (const run_mode& mode : run_modes) {
      SCOPED_TRACE(std::string("codes ") + codes.last_error + ", " + codes.run_time_errno + ", " +
                   mode.name);
      bool under_debugger = mode.under_debugger;
      run_options options;
      options.arguments = {codes.last_error, codes.run_time_errno};
      options.under_debugger = under_debugger;
      options.standard_output = mode.standard_output;
      options.timeout_seconds = 60;

      sandbox box;
      box.install({"error_state_host.exe"});
      run_result opened = run_scenario(box, "error_state_host.exe", "opens", options);
      // The calls took their paths: each output got its line, the file its own.
      // (On a console the host's report of a failed call is there too.)
      std::vector<std::string> console = console_lines(opened, mode.standard_output);
      EXPECT_TRUE(has_line(console, "keep.first", "first line of the process")) << opened.standard_output;
      EXPECT_TRUE(has_line(console, "keep.console", "console 2")) << opened.standard_output;
      EXPECT_TRUE(has_line(console, "keep.all", "3.5")) << opened.standard_output;
      EXPECT_TRUE(has_line(console, "keep.all", "wide")) << opened.standard_output;
      fs::path file = only_file(box / "kept-logs");
      ASSERT_FALSE(file.empty()) << "no log file in kept-logs";
      std::vector<std::string> lines = file_lines(file);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_TRUE(is_line(lines[0], "INFO", "keep.file", "file 3")) << lines[0];
      EXPECT_TRUE(is_line(lines[1], "INFO", "keep.file", "file 4")) << lines[1];
      if (under_debugger)
        EXPECT_TRUE(has_line(debugger_lines(opened.debugger_strings), "keep.debugger", "debugger 1"));

      sandbox failing;
      failing.install({"error_state_host.exe"});
      run_result failed = run_scenario(failing, "error_state_host.exe", "fails-open", options);
      EXPECT_FALSE(fs::exists(failing / "missing"));
      std::vector<std::string> failed_console = console_lines(failed, mode.standard_output);
      EXPECT_TRUE(has_line(failed_console, "*", "second line, no file")) << failed.standard_output;
      if (under_debugger) {
        ASSERT_EQ(failed.debugger_strings.size(), 3u);
        EXPECT_EQ(failed.debugger_strings[1], "quorrel : Can't create new file!\n");
      }
    }
  }
}

}  // namespace
