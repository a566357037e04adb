// Each platform service that can fail fails at its first call, then at each
// later one, in one fixed run: a load, a directory, a named logger, three lines
// to every output, a detach. The outputs that can go on receive exactly their
// lines, nothing else is written, and the one diagnostic goes out at most once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_walk.h"
#include "loaded_library.h"
#include "module.h"
#include "quorrel.h"
#include "registry_invariants.h"

namespace quorrel::unit {
namespace {

using tp::service;

const std::u16string cannot_create = u"quorrel : Can't create new file!\n";
const char* const words[] = {"one", "two", "three"};
constexpr int word_count = 3;
// The first is a plain format, composed by the core; the platform's formatter
// formats the others, as its first and second call.
const char* const formats[word_count] = {"%s", "%.5s", "%-s"};
constexpr long formatter_call[word_count] = {0, 1, 2};

std::string line_of(const char* word) { return std::string("20240305 07:08:09 INFO [*] -- ") + word + "\r\n"; }

std::string in_text_mode(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The run's calls and what they returned.
struct run_results {
  int set_log_dir = -1;
  logger* named = nullptr;
  int written[word_count] = {};
};

run_results run_host_calls() {
  run_results r;
  r.set_log_dir = zov_set_log_dir(u"E:\\logs");
  r.named = zov_get_logger("a.b");
  logger* root = zov_get_logger(nullptr);
  set_all_thresholds(root, ZOV_DEBUG);
  for (int i = 0; i < word_count; ++i) r.written[i] = zov_write_log(root, ZOV_INFO, formats[i], words[i]);
  return r;
}

// What the run should give when the nth call of a service fails.
struct expected_run {
  bool formatted[word_count];
  bool directory_accepted, named_made, standard_output, open_fails;
  int short_write;  // the file write that takes half its bytes; 0 for none

  expected_run(service failing, long nth) {
    auto fails = [&](service s, long at) { return failing == s && nth == at; };
    for (int i = 0; i < word_count; ++i)
      formatted[i] = failing != service::prepare_formatting &&
                     !fails(service::format_message, formatter_call[i]);
    // Allocations, in order: the directory's copy, 'a' and 'a.b', the file's path.
    directory_accepted = !fails(service::allocate, 1);
    named_made = !fails(service::allocate, 2) && !fails(service::allocate, 3);
    standard_output = failing != service::find_standard_output;
    open_fails = failing == service::read_executable_path || failing == service::create_directory ||
                 failing == service::create_log_file || fails(service::allocate, 4);
    short_write = failing == service::write_file ? static_cast<int>(nth) : 0;
  }
};

// The outputs that can go on received exactly their lines; nothing else was written.
void expect_outputs(const run_results& got, const expected_run& want) {
  auto& s = tp::state();
  EXPECT_EQ(got.set_log_dir, want.directory_accepted ? 1 : 0);
  EXPECT_EQ(got.named != nullptr, want.named_made);
  std::vector<std::string> lines;
  std::string file_bytes;
  for (int i = 0; i < word_count; ++i) {
    EXPECT_EQ(got.written[i], want.formatted[i] ? 1 : 0) << words[i];
    if (!want.formatted[i]) continue;
    lines.push_back(line_of(words[i]));
    std::string line = lines.back();
    if (static_cast<int>(lines.size()) == want.short_write) line.resize(line.size() / 2);
    file_bytes += line;
  }
  std::string text;
  for (const auto& line : lines) text += in_text_mode(line);
  EXPECT_EQ(s.debugger_lines, lines);
  EXPECT_EQ(s.standard_output, want.standard_output ? text : "");
  EXPECT_LE(s.directory_requests.size(), 1u);
  if (lines.empty() || want.open_fails) {
    EXPECT_TRUE(s.files.empty());
    EXPECT_EQ(s.debugger_wide_lines.size(), lines.empty() ? 0u : 1u);
    for (const auto& each : s.debugger_wide_lines) EXPECT_EQ(each, cannot_create);
    return;
  }
  ASSERT_EQ(s.files.size(), 1u);
  std::u16string directory = want.directory_accepted ? u"E:\\logs" : u"D:\\Tools\\log";
  EXPECT_TRUE(s.files.begin()->second.path == directory + u"\\app_20240305_070809.log");
  EXPECT_EQ(s.files.begin()->second.contents, file_bytes);
  EXPECT_TRUE(s.debugger_wide_lines.empty());
}

TEST(platform_failure_walk, each_service_fails_at_each_of_its_calls) {
  const struct {
    service failing;
    const char* label;
    long failure_points;  // calls of the service in the run
  } cases[] = {
      {service::allocate, "allocate", 4},
      {service::read_executable_path, "read_executable_path", 1},
      {service::create_directory, "create_directory", 1},
      {service::create_log_file, "create_log_file", 1},
      {service::write_file, "write_file", 3},
      {service::append_exit_teardown, "append_exit_teardown", 4},
      {service::prepare_formatting, "prepare_formatting", 1},
      {service::format_message, "format_message", 2},
      {service::find_standard_output, "find_standard_output", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    long failure_points = walk_failures([&](long nth) {
      tp::reset();
      tp::fail_call(c.failing, nth);
      quorrel::on_process_attach();
      run_results got = run_host_calls();
      bool fired = tp::call_failure_fired(c.failing);
      tp::fail_call(c.failing, 0);
      auto& s = tp::state();
      EXPECT_EQ(tp::lock_entries_held(), 0);
      EXPECT_TRUE(registry_invariants_hold());
      tp::run_exit_list();
      if (fired) expect_outputs(got, expected_run(c.failing, nth));
      // A refused teardown leaves its object to the process; running it after
      // the detach shows whether anything else was left.
      for (auto it = s.refused_teardowns.rbegin(); it != s.refused_teardowns.rend(); ++it) (*it)();
      EXPECT_EQ(s.locks_alive, 0);
      EXPECT_EQ(s.blocks_alive, 0);
      return fired;
    });
    EXPECT_EQ(failure_points, c.failure_points);
  }
}

}  // namespace
}  // namespace quorrel::unit
