// Wine tests of quorrel.dll's log file: where it is created and what it is called,
// what it holds, the chosen directory, a directory that cannot be made, sharing,
// and truncation of a file of the same name.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "output_lines.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

// The Windows name of a path of this machine, through Wine's Z: drive.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// Everything in the sandbox that neither the installation nor the harness put there.
std::set<std::string> entries_made(const sandbox& box, const std::vector<std::string>& installed) {
  std::set<std::string> ours = {"debug_harness.exe", "debugger-events.bin", "standard-output.bin",
                                "wine-stderr.txt"};
  for (const auto& name : installed) ours.insert(name);
  std::set<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator(box.dir())) {
    std::string relative = fs::relative(entry.path(), box.dir()).string();
    if (ours.count(relative) == 0) made.insert(relative);
  }
  return made;
}

run_options in_bin(std::vector<std::string> arguments, fs::path working_dir = {}) {
  run_options options;
  options.arguments = std::move(arguments);
  options.program_dir = "bin";
  options.working_dir = std::move(working_dir);
  return options;
}

// The local time that a log file's name gives, or -1 when the name does not
// have the form <base>_YYYYMMDD_HHMMSS.log.
std::time_t time_in_name(const std::string& file_name, const std::string& base) {
  static const std::regex suffix(
      "_([0-9]{4})([0-9]{2})([0-9]{2})_([0-9]{2})([0-9]{2})([0-9]{2})\\.log");
  if (file_name.compare(0, base.size(), base) != 0) return -1;
  return local_time_in(file_name.substr(base.size()), suffix);
}

const std::string nul_message("nul \0 inside", 12);

TEST(log_file, first_file_line_creates_log_beside_the_executable_with_every_byte) {
  sandbox box;
  box.install({"file_host.exe"}, "bin");
  std::time_t before = std::time(nullptr);
  // Started from the sandbox, so that "beside the executable" differs from the current folder.
  run_result result = run(box, "file_host.exe", in_bin({"contents"}, "."));
  std::time_t after = std::time(nullptr);
  ASSERT_EQ(result.exit_code, 0);

  EXPECT_FALSE(fs::exists(box / "log"));
  fs::path file = only_file(box / "bin" / "log");
  ASSERT_FALSE(file.empty());
  std::time_t opened = time_in_name(file.filename().string(), "file_host");
  ASSERT_NE(opened, -1) << file.filename();
  EXPECT_GE(opened, before - 2);
  EXPECT_LE(opened, after + 2);

  std::string bytes = read_file(file);
  EXPECT_EQ(bytes.find("\r\r"), std::string::npos);
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "first line")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "WARN", "*", nul_message)) << lines[1];
  EXPECT_TRUE(is_line(lines[2], "FATAL", "*", "two\nparts")) << lines[2];
  EXPECT_TRUE(is_line(lines[3], "ERROR", "*", "50% done")) << lines[3];

  // The same lines went to the debugger, the one with the NUL only up to it; DEBUG only there.
  const auto& strings = result.debugger_strings;
  ASSERT_EQ(strings.size(), 5u);
  EXPECT_EQ(strings[0], lines[0] + "\r\n");
  EXPECT_EQ(strings[1], lines[1].substr(0, lines[1].find('\0')));
  EXPECT_EQ(strings[2], lines[2] + "\r\n");
  EXPECT_TRUE(is_line(debugger_lines(strings)[3], "DEBUG", "*", "debug line 5")) << strings[3];
  EXPECT_EQ(strings[4], lines[3] + "\r\n");
}

// Runs in which no line reaches the file leave nothing behind.
struct quiet_case {
  std::string program;
  std::string scenario;
};

void PrintTo(const quiet_case& param, std::ostream* out) {
  *out << param.program << ' ' << param.scenario;
}

class no_file_line : public testing::TestWithParam<quiet_case> {};

TEST_P(no_file_line, creates_no_folder_and_no_file) {
  sandbox box;
  box.install({GetParam().program}, "bin");
  run_result result = run(box, GetParam().program, in_bin({GetParam().scenario}));
  ASSERT_EQ(result.exit_code, 0);
  std::string program = "bin/" + GetParam().program;
  EXPECT_EQ(entries_made(box, {"bin", program, "bin/quorrel.dll"}), std::set<std::string>());
}

INSTANTIATE_TEST_SUITE_P(runs, no_file_line,
                         testing::Values(quiet_case{"file_host.exe", "debug_only"},
                                         quiet_case{"lifecycle_host.exe", "load_unload"},
                                         quiet_case{"lifecycle_host.exe", "set_dir_only"}),
                         [](const testing::TestParamInfo<quiet_case>& info) {
                           return info.param.scenario;
                         });

// zov_set_log_dir: the host runs from bin with the current folder work; each
// directory given must be taken, a late one is refused, and both lines land in
// one file in expected_dir.
struct dir_case {
  std::string name;
  std::vector<std::string> directories;  // "{box}" stands for the sandbox's Windows path
  std::string expected_dir;              // relative to the sandbox
  std::vector<std::string> absent;
};

void PrintTo(const dir_case& param, std::ostream* out) { *out << param.name; }

class log_dir : public testing::TestWithParam<dir_case> {};

TEST_P(log_dir, is_used_for_the_first_file_line_and_then_fixed) {
  const dir_case& param = GetParam();
  sandbox box;
  box.install({"file_host.exe"}, "bin");
  fs::create_directories(box / "work");
  std::vector<std::string> arguments = {"dirs"};
  for (std::string directory : param.directories) {
    auto at = directory.find("{box}");
    if (at != std::string::npos) directory.replace(at, 5, windows_path(box.dir()));
    arguments.push_back(directory);
  }
  run_result result = run(box, "file_host.exe", in_bin(arguments, "work"));
  ASSERT_EQ(result.exit_code, 0);

  fs::path file = only_file(box / param.expected_dir);
  ASSERT_FALSE(file.empty()) << param.expected_dir;
  EXPECT_NE(time_in_name(file.filename().string(), "file_host"), -1) << file.filename();
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "line 1")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "*", "line 2")) << lines[1];
  for (const auto& absent : param.absent) EXPECT_FALSE(fs::exists(box / absent)) << absent;
  EXPECT_FALSE(fs::exists(box / "work" / "late"));
  EXPECT_FALSE(fs::exists(box / "bin" / "log"));
}

INSTANTIATE_TEST_SUITE_P(
    directories, log_dir,
    testing::Values(dir_case{"relative_to_the_current_folder", {"logs"}, "work/logs", {"bin/logs"}},
                    dir_case{"relative_with_trailing_backslash", {"logs\\"}, "work/logs", {}},
                    dir_case{"absolute_with_trailing_backslash", {"{box}\\out\\"}, "out", {}},
                    dir_case{
                        "second_call_wins", {"first", "second"}, "work/second", {"work/first"}}),
    [](const testing::TestParamInfo<dir_case>& info) { return info.param.name; });

// The directory is kept as given: a relative one is resolved by the open,
// against the current folder of that moment.
TEST(log_file, a_relative_directory_lies_below_the_current_folder_of_the_open) {
  sandbox box;
  box.install({"file_host.exe"}, "bin");
  fs::create_directories(box / "work");
  run_result result = run(box, "file_host.exe", in_bin({"moved_dir"}, "work"));
  ASSERT_EQ(result.exit_code, 0) << read_file(box / "wine-stderr.txt");

  fs::path file = only_file(box / "moved" / "logs");
  ASSERT_FALSE(file.empty()) << "no file in moved/logs";
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "line 1")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "*", "line 2")) << lines[1];
  EXPECT_FALSE(fs::exists(box / "work" / "logs")) << "resolved when it was set";
}

TEST(log_file, directory_without_parent_is_reported_once_and_the_other_outputs_go_on) {
  sandbox box;
  box.install({"file_host.exe"}, "bin");
  run_result result = run(box, "file_host.exe", in_bin({"missing_parent"}));
  ASSERT_EQ(result.exit_code, 0);

  std::vector<std::string> strings = result.debugger_strings;
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_TRUE(is_line(debugger_lines(strings)[0], "INFO", "*", "line 1")) << strings[0];
  EXPECT_EQ(strings[1], "quorrel : Can't create new file!\n");
  EXPECT_TRUE(is_line(debugger_lines(strings)[2], "INFO", "*", "line 2")) << strings[2];

  std::vector<std::string> printed = standard_output_lines(result.standard_output);
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0], debugger_lines(strings)[0]);
  EXPECT_EQ(printed[1], debugger_lines(strings)[2]);

  // The host made the parent between the lines; the file output stayed given up.
  EXPECT_TRUE(fs::is_empty(box / "bin" / "absent"));
  EXPECT_FALSE(fs::exists(box / "bin" / "log"));
  EXPECT_FALSE(fs::exists(box / "bin" / "late"));
}

TEST(log_file, others_may_read_it_while_open_but_not_write_or_delete_it) {
  sandbox box;
  box.install({"file_host.exe", "file_probe.exe"}, "bin");
  run_result result = run(box, "file_host.exe", in_bin({"share"}));
  ASSERT_EQ(result.exit_code, 0);

  fs::path file = only_file(box / "bin" / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "line 1")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "*", "line 2")) << lines[1];
  // The reader saw the first line whole: nothing is held back in the library.
  std::string expected =
      "read=0 bytes=" + std::to_string(lines[0].size() + 2) + " write=32 delete=32\r\n";
  EXPECT_EQ(result.standard_output, expected);
}

TEST(log_file, existing_file_of_the_same_name_is_truncated) {
  // The host pre-creates the name of the current second; when the second turns
  // before the open, the two names differ and a fresh run tries again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    sandbox box;
    box.install({"file_host.exe"}, "bin");
    run_result result = run(box, "file_host.exe", in_bin({"truncate"}));
    if (result.exit_code == 3) continue;
    ASSERT_EQ(result.exit_code, 0);
    fs::path file = only_file(box / "bin" / "log");
    ASSERT_FALSE(file.empty());
    std::vector<std::string> lines = file_lines(file);
    ASSERT_EQ(lines.size(), 1u) << read_file(file).size() << " bytes";
    EXPECT_TRUE(is_line(lines[0], "INFO", "*", "line 1")) << lines[0].substr(0, 80);
    return;
  }
  FAIL() << "the second turned before the open in every attempt";
}

TEST(log_file, lines_of_contending_threads_are_whole_in_order_and_stamped_in_order) {
  sandbox box;
  box.install({"file_host.exe"}, "bin");
  std::time_t before = std::time(nullptr);
  run_result result = run(box, "file_host.exe", in_bin({"threads"}));
  std::time_t after = std::time(nullptr);
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.debugger_strings.empty());

  fs::path file = only_file(box / "bin" / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 8u * 2000u);
  static const std::regex thread_line("[0-9]{8} [0-9:]{8} INFO \\[\\*\\] -- thread ([0-7]) line ([0-9]+)");
  int next[8] = {};
  std::string previous_stamp;
  for (const std::string& line : lines) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, thread_line)) << line;
    int thread = std::stoi(parts[1]);
    ASSERT_EQ(std::stoi(parts[2]), next[thread]++) << line;
    // Stamps are read under the lock: the file's order is their order.
    std::string stamp = line.substr(0, 17);
    ASSERT_GE(stamp, previous_stamp) << line;
    previous_stamp = stamp;
  }
  static const std::regex stamp(
      "([0-9]{4})([0-9]{2})([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})");
  EXPECT_GE(local_time_in(lines.front().substr(0, 17), stamp), before);
  EXPECT_LE(local_time_in(lines.back().substr(0, 17), stamp), after);
}

}  // namespace
