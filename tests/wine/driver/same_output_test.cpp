// Wine test across the two builds: the 32-bit and the 64-bit quorrel.dll,
// given the same script of calls (script_host), leave the same bytes on every
// output (standard output, the debugger channel, the log files and their
// names), the time stamps aside; and those bytes are the ones that the calls
// promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

// What one run of a script left behind, time stamps masked.
struct outputs {
  int exit_code = -1;
  std::string standard_output;
  std::vector<std::string> debugger_strings;
  std::vector<std::string> files;  // "folder/name" then the contents, for each file
};

// Stamps in lines ("YYYYMMDD hh:mm:ss") and in file names ("_YYYYMMDD_HHMMSS.").
std::string masked(const std::string& text) {
  static const std::regex line_stamp("[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  static const std::regex name_stamp("_[0-9]{8}_[0-9]{6}\\.");
  std::string lines = std::regex_replace(text, line_stamp, "YYYYMMDD hh:mm:ss");
  return std::regex_replace(lines, name_stamp, "_YYYYMMDD_HHMMSS.");
}

outputs play(const fs::path& bin, const std::string& script) {
  sandbox box(bin);
  box.install({"script_host.exe"});
  run_result result = run_scenario(box, "script_host.exe", script);
  outputs found;
  found.exit_code = result.exit_code;
  found.standard_output = masked(result.standard_output);
  for (const auto& text : result.debugger_strings) found.debugger_strings.push_back(masked(text));
  for (const char* folder : {"log", "script-logs", "missing", "later", "unused", "other"})
    for (const fs::path& file : files_in(box / folder)) {
      found.files.push_back(masked(std::string(folder) + "/" + file.filename().string()));
      found.files.push_back(masked(read_file(file)));
    }
  return found;
}

// "" when a equals b, else where they part and the bytes around it.
std::string difference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  std::size_t at = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin())
                       .first - a.begin();
  std::size_t from = at < 40 ? 0 : at - 40;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(at) + ":\n  " + a.substr(from, 80) +
         "\n  " + b.substr(from, 80);
}

void expect_same(const std::vector<std::string>& a, const std::vector<std::string>& b,
                 const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(difference(a[i], b[i]), "") << what << " " << i;
}

// The masked line "YYYYMMDD hh:mm:ss LEVEL [name] -- message".
std::string line(const std::string& level, const std::string& name, const std::string& message) {
  return "YYYYMMDD hh:mm:ss " + level + " [" + name + "] -- " + message;
}

bool holds(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// What the calls of the script must give, read from their contracts rather than
// from a run: a build that agreed with the other on a wrong answer fails here.
void expect_what_the_calls_promise(const outputs& got, const std::string& script) {
  std::vector<std::string> console = split_lines(got.standard_output, "\r\r\n");
  std::vector<std::string> debugger;
  for (const auto& text : got.debugger_strings) debugger.push_back(text.substr(0, text.find("\r\n")));
  auto result = [](const std::string& what) { return line("INFO", "script", what); };
  if (script == "no-file") {
    ASSERT_GE(got.debugger_strings.size(), 2u);
    EXPECT_EQ(debugger[0], result("set_log_dir(missing\\child) -> 1"));
    EXPECT_EQ(got.debugger_strings[1], "quorrel : Can't create new file!\n");
    EXPECT_EQ(console, (std::vector<std::string>{
                           result("set_log_dir(missing\\child) -> 1"),
                           line("ERROR", "script", "after the failed opening"),
                           result("second line -> 1"),
                           result("set_log_dir after the failure -> 0")}));
    EXPECT_TRUE(got.files.empty());
    return;
  }
  const std::string letters = [] {
    std::string text(8191, 'a');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
  }();
  struct expected_line {
    std::string text;
    bool on_console, on_debugger;
  };
  const expected_line expected[] = {
      // Null, empty and a lone backslash are refused; the rest taken until the open.
      {result("set_log_dir(null) -> 0"), true, true},
      {result("set_log_dir(\"\") -> 0"), true, true},
      {result("set_log_dir(\"\\\") -> 0"), true, true},
      {result("set_log_dir(\"script-logs\\\") -> 1"), true, true},
      {result("set_log_dir once open -> 0"), true, true},
      // The root logger's first thresholds; other selectors read as 0.
      {result("[(null)] output 0: 5"), true, true},
      {result("[(null)] output 1: 0"), true, true},
      {result("[(null)] output 2: 4"), true, true},
      {result("[(null)] output -1: 0"), true, true},
      // a.b.c was made after a's change, and copied it through a.b.
      {result("[a.b.c] output 0: -2147483648"), true, true},
      {result("[a.b.c] output 2: 2147483647"), true, true},
      // Levels outside 1 to 5 print UNKNOWN; a threshold of INT_MAX admits them all.
      {line("UNKNOWN", "levels", "level -2147483648"), true, true},
      {line("UNKNOWN", "levels", "level 6"), true, true},
      {line("FATAL", "levels", "level 1"), true, true},
      // Thresholds debugger 3, console 2, file 1: each output takes only its levels.
      {line("ERROR", "levels", "only 2"), true, true},
      {line("WARN", "levels", "only 3"), false, true},
      {line("INFO", "levels", "only 4"), false, false},
      {result("by output -> 0"), true, true},
      {line("INFO", "messages",
            "-2147483648 2147483647 4000000000 abcd ABCD 10 +3 -0042 7    | -3 -123456789"),
       true, true},
      {result("empty -> 0"), true, true},
      {result("wide unconvertible -> 0"), true, true},
      // 8192 letters and more are cut to 8191.
      {line("INFO", "messages", letters), true, true},
  };
  for (const expected_line& e : expected) {
    SCOPED_TRACE(e.text.substr(0, 100));
    EXPECT_EQ(holds(console, e.text), e.on_console) << "on standard output";
    EXPECT_EQ(holds(debugger, e.text), e.on_debugger) << "on the debugger channel";
  }
  ASSERT_EQ(got.files.size(), 2u);
  EXPECT_EQ(got.files[0], "script-logs/script_host_YYYYMMDD_HHMMSS.log");
  std::vector<std::string> file = split_lines(got.files[1], "\r\n");
  EXPECT_TRUE(holds(file, line("FATAL", "levels", "only 1")));
  EXPECT_FALSE(holds(file, line("ERROR", "levels", "only 2")));
}

TEST(same_output_on_both_builds, one_script_gives_the_same_bytes_everywhere) {
  struct case_ {
    const char* script;
    std::size_t log_files;
  };
  for (const case_& c : {case_{"calls", 1}, case_{"no-file", 0}}) {
    SCOPED_TRACE(c.script);
    outputs narrow = play(QUORREL_WIN32_BIN, c.script);
    outputs wide = play(windows_bin(), c.script);
    EXPECT_EQ(narrow.exit_code, 0);
    EXPECT_EQ(wide.exit_code, 0);
    EXPECT_FALSE(narrow.debugger_strings.empty());
    EXPECT_EQ(narrow.files.size(), 2 * c.log_files);
    EXPECT_EQ(difference(narrow.standard_output, wide.standard_output), "") << "standard output";
    expect_same(narrow.debugger_strings, wide.debugger_strings, "debugger string");
    expect_same(narrow.files, wide.files, "log file name or contents");
    expect_what_the_calls_promise(narrow, c.script);
  }
}

}  // namespace
