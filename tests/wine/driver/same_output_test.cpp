// Wine test across the two builds: the 32-bit and the 64-bit quorrel.dll,
// given the same script of calls (script_host), leave the same bytes on every
// output (standard output, the debugger channel, the log files and their
// names), the time stamps aside.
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
  }
}

}  // namespace
