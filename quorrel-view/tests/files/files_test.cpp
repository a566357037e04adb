// quorrel-view --file and --follow under Wine, the real DLL writing: files
// of both DLLs, several programs and restarts merged; 100,000 lines followed
// through a restart of the writer; forwarding with --state into a real
// rsyslog over RELP while the viewer is killed and the collector stopped,
// each then started again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "files_helpers.h"
#include "rsyslog_server.h"
#include "viewer_run.h"

namespace {

using namespace files_test;
using forward_test::received;
using forward_test::rsyslog_server;
using wine_test::program_result;
using wine_test::sandbox;
using wine_test::wine_process;

// Runs files_host.exe, installed as `as`, writing lines into logs.
void write_lines(const sandbox& box, const std::string& as, const fs::path& logs, long lines,
                 long burst, long pause_ms, long first = 1) {
  program_result wrote =
      wine_test::run_wine(box, as, {windows_path(logs), std::to_string(lines), std::to_string(burst),
                                    std::to_string(pause_ms), std::to_string(first)});
  ASSERT_EQ(wrote.exit_code, 0) << as << ": " << wrote.standard_error;
}

// files_host.exe of a tree installed under another name (another program).
void install_host(const sandbox& box, const fs::path& bin, const std::string& as) {
  fs::copy_file(bin / "files_host.exe", box / as, fs::copy_options::overwrite_existing);
}

// A second apart: the library names its file by the second it opens it.
void next_second() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

TEST(files, merged_from_both_dlls_and_restarts_every_line_once_in_order_bytes_exact) {
  sandbox box;
  box.install({"quorrel-view.exe", "files_host.exe"});
  fs::path logs = box / "logs";
  std::vector<tree> built = trees();
  install_host(box, built.front().bin, "alpha.exe");
  // The 64-bit host needs the 64-bit DLL beside it: a folder of its own.
  if (built.size() > 1) {
    fs::create_directories(box / "win64");
    install_host(box, built.back().bin, "win64/beta.exe");
    fs::copy_file(built.back().bin / "quorrel.dll", box / "win64/quorrel.dll");
  }
  std::string beta = built.size() > 1 ? "win64/beta.exe" : "files_host.exe";
  std::string beta_program = built.size() > 1 ? "beta" : "files_host";
  write_lines(box, "alpha.exe", logs, 300, 0, 0);
  write_lines(box, beta, logs, 300, 0, 0);
  next_second();
  write_lines(box, "alpha.exe", logs, 100, 0, 0, 301);
  // A program that crashed in the middle of a line, long ago.
  {
    std::ofstream crashed(logs / "crashed_20000101_000000.log", std::ios::binary);
    crashed << "20000101 00:00:00 INFO [c] -- whole\r\n20000101 00:00:01 INFO [c] -- cut sh";
  }
  program_result shown = wine_test::run_wine(
      box, "quorrel-view.exe", {"--file", windows_path(logs), "--json", "--output", "merged.json"});
  ASSERT_EQ(shown.exit_code, 0) << shown.standard_error;
  auto objects = json_output(wine_test::read_file(box / "merged.json"));
  ASSERT_EQ(objects.size(), 702u);
  EXPECT_EQ(objects[0]["message"], "whole");
  EXPECT_EQ(objects[1]["message"], "cut sh");
  EXPECT_EQ(objects[1]["cut"], "unterminated");
  EXPECT_EQ(objects[1]["program"], "crashed");

  std::map<std::string, std::vector<long>> numbers;
  std::string last_time;
  for (std::size_t i = 2; i < objects.size(); ++i) {
    auto& object = objects[i];
    long n = line_number(object["message"]);
    ASSERT_GT(n, 0) << "message " << i << ": " << object["message"];
    EXPECT_EQ(object["logger"], "files");
    EXPECT_EQ(object.count("cut"), 0u) << i;
    EXPECT_LE(last_time, object["time"]) << "out of time order at " << i;
    last_time = object["time"];
    numbers[object["program"]].push_back(n);
  }
  std::vector<long> alpha(400), beta_numbers(300);
  for (long i = 0; i < 400; ++i) alpha[static_cast<std::size_t>(i)] = i + 1;
  for (long i = 0; i < 300; ++i) beta_numbers[static_cast<std::size_t>(i)] = i + 1;
  if (built.size() > 1) {
    EXPECT_EQ(numbers["alpha"], alpha);
    EXPECT_EQ(numbers[beta_program], beta_numbers);
  } else {
    EXPECT_EQ(numbers["alpha"], alpha);
    EXPECT_EQ(numbers["files_host"], beta_numbers);
  }

  // Text: one program's lines would carry no mark; several do.
  program_result text = wine_test::run_wine(box, "quorrel-view.exe", {"--file", windows_path(logs)});
  EXPECT_NE(text.standard_output.find("[alpha] "), std::string::npos);
  EXPECT_NE(text.standard_output.find("| second part\r\n"), std::string::npos);
  EXPECT_NE(text.standard_output.find("cut sh [cut: unterminated]\r\n"), std::string::npos);
}

// One file shown as text: most strings are written from the bytes read, a
// run at a time, the others rendered between them; runs longer than a block
// of output and reads in the middle of runs, all in the file's order.
TEST(files, one_file_as_text_every_string_as_the_renderer_shows_it) {
  sandbox box;
  box.install({"quorrel-view.exe"});
  fs::create_directories(box / "logs");
  std::string bytes, expected;
  for (int i = 0; i < 60000; ++i) {
    std::string stamp = "20240105 13:07:09 ";
    if (i < 20000 && i % 997 == 0) {
      bytes += stamp + "WARN [a] -- two\r\nlines " + std::to_string(i) + "\r\n";
      expected += stamp + "WARN [a] -- two\r\n| lines " + std::to_string(i) + "\r\n";
    } else if (i % 15013 == 0) {
      bytes += stamp + "INFO [a] -- bell\x07 " + std::to_string(i) + "\r\n";
      expected += stamp + "INFO [a] -- bell\\x07 " + std::to_string(i) + "\r\n";
    } else {
      std::string line = stamp + "INFO [a.b] -- line " + std::to_string(i) + "\r\n";
      bytes += line;
      expected += line;
    }
  }
  bytes += "20240105 13:07:10 INFO [a] -- cut sh";
  expected += "20240105 13:07:10 INFO [a] -- cut sh [cut: unterminated]\r\n";
  {
    std::ofstream file(box / "logs" / "one_20240105_130709.log", std::ios::binary);
    file << bytes;
  }
  program_result shown = wine_test::run_wine(
      box, "quorrel-view.exe",
      {"--file", windows_path(box / "logs"), "--output", "shown.txt"});
  ASSERT_EQ(shown.exit_code, 0) << shown.standard_error;
  std::string text = wine_test::read_file(box / "shown.txt");
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);
}

TEST(files, follow_a_hundred_thousand_lines_through_a_restart_of_the_writer) {
  constexpr long first_run = 80000, second_run = 20000, all = first_run + second_run;
  for (const tree& built : trees()) {
    SCOPED_TRACE(built.name);
    sandbox box(built.bin);
    box.install({"quorrel-view.exe", "files_host.exe"});
    fs::path logs = box / "logs";
    fs::create_directories(logs);
    wine_process viewer(box, "viewer", "quorrel-view.exe",
                        {"--follow", windows_path(logs), "--json", "--output", "follow.json",
                         "--count", std::to_string(all), "--for", "150"},
                        /*timeout_seconds=*/200);
    // Bursts of 2,000 lines, 20 ms apart; then the program starts again.
    write_lines(box, "files_host.exe", logs, first_run, 2000, 20);
    next_second();
    write_lines(box, "files_host.exe", logs, second_run, 2000, 20, first_run + 1);
    program_result ended = viewer.wait();
    ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
    // The writer was never refused: both of its files hold every line.
    std::size_t in_files = 0;
    for (const fs::path& file : wine_test::files_in(logs)) {
      std::string bytes = wine_test::read_file(file);
      for (std::size_t at = bytes.find("] -- line "); at != std::string::npos;
           at = bytes.find("] -- line ", at + 1))
        ++in_files;
    }
    EXPECT_EQ(wine_test::files_in(logs).size(), 2u);
    EXPECT_EQ(in_files, static_cast<std::size_t>(all));
    auto objects = json_output(wine_test::read_file(box / "follow.json"));
    ASSERT_EQ(objects.size(), static_cast<std::size_t>(all));
    for (long i = 0; i < all; ++i)
      ASSERT_EQ(line_number(objects[static_cast<std::size_t>(i)]["message"]), i + 1)
          << "lost, twice or out of order at " << i;
  }
}

// The numbers of the lines that a collector received, and the counts of
// the drop notices among them.
struct delivery {
  std::map<long, int> times_received;
  std::uint64_t dropped = 0, unconfirmed = 0;
  std::set<std::string> apps, procids;
};

delivery delivered(const std::vector<received>& messages) {
  delivery d;
  for (const received& m : messages) {
    if (m.count("msgid") && m.at("msgid") == "dropped") {
      d.dropped += std::stoull(m.at("dropped"));
      d.unconfirmed += std::stoull(m.at("unconfirmed"));
      continue;
    }
    long n = line_number(m.count("message") ? m.at("message") : "");
    if (n > 0) {
      ++d.times_received[n];
      d.apps.insert(m.at("app"));
      d.procids.insert(m.at("procid"));
    }
  }
  return d;
}

std::uint64_t number_before(const std::string& text, const std::string& words) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex("([0-9]+) " + words))) return 0;
  return std::stoull(match[1]);
}

TEST(files, forwarding_with_state_through_viewer_kills_and_collector_restarts) {
  if (!forward_test::rsyslog_installed() || !forward_test::imrelp_installed())
    GTEST_SKIP() << "rsyslogd with imrelp is not installed (tools/setup.sh installs them)";
  constexpr long lines = 20000;
  sandbox box;
  box.install({"quorrel-view.exe", "files_host.exe"});
  fs::path logs = box / "logs";
  fs::create_directories(logs);
  int port = forward_test::free_port(), relp_port = forward_test::free_port();
  rsyslog_server rsyslog(box.dir(), forward_test::relp_config(box.dir(), port, relp_port),
                         box / "forwarded.json");
  ASSERT_TRUE(rsyslog.start(relp_port)) << rsyslog.log();
  std::vector<std::string> follow = {"--follow", windows_path(logs), "--state", "state.txt",
                                     "--only-quorrel", "--forward",
                                     "relp://127.0.0.1:" + std::to_string(relp_port), "--stats",
                                     "--output", "NUL",
                                     // Held back while the collector is down, not dropped.
                                     "--queue", "2000"};
  // The writer: 500 lines every 100 ms, about 4 s in all.
  wine_process writer(box, "writer", "files_host.exe",
                      {windows_path(logs), std::to_string(lines), "500", "100"}, 120);
  auto first = std::make_unique<wine_process>(box, "first", "quorrel-view.exe", follow, 120);
  ASSERT_TRUE(rsyslog.wait_for(3000, 60));
  first.reset();  // killed, no chance to write its state at the end
  std::vector<std::string> again = follow;
  // Long enough for the writer to end even on a loaded machine (it needs about
  // 4 s): a viewer that ends first leaves the last lines unread, not lost.
  again.insert(again.end(), {"--for", "40"});
  wine_process second(box, "second", "quorrel-view.exe", again, 120);
  ASSERT_TRUE(rsyslog.wait_for(8000, 60));
  // Stopped, not SIGKILLed: a killed rsyslog can lose a message that it had
  // answered but not yet written (seen once in nine runs), which no sender
  // can know of. The viewer itself is killed above.
  rsyslog.stop();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(rsyslog.start(relp_port)) << rsyslog.log();
  EXPECT_EQ(writer.wait().exit_code, 0);
  program_result ended = second.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  rsyslog.wait_for(lines + 1, 5);
  rsyslog.stop();

  delivery d = delivered(rsyslog.messages());
  std::uint64_t resent = number_before(ended.standard_error, "strings sent again");
  std::uint64_t relp_resent = 0;
  std::smatch again_over_relp;
  if (std::regex_search(ended.standard_error, again_over_relp,
                        std::regex("reconnections, ([0-9]+) sent again")))
    relp_resent = std::stoull(again_over_relp[1]);
  std::uint64_t missing = 0, twice = 0;
  long first_missing = 0;
  for (long n = 1; n <= lines; ++n) {
    int times = d.times_received.count(n) ? d.times_received[n] : 0;
    if (times == 0 && missing++ == 0) first_missing = n;
    if (times > 1) twice += static_cast<std::uint64_t>(times - 1);
  }
  std::printf("[ figures  ] %ld lines: %llu missing, %llu twice; %llu sent again after the kill, "
              "%llu sent again over RELP, %llu dropped, %llu unconfirmed\n",
              lines, (unsigned long long)missing, (unsigned long long)twice,
              (unsigned long long)resent, (unsigned long long)relp_resent,
              (unsigned long long)d.dropped, (unsigned long long)d.unconfirmed);
  // Every line arrives; only those counted as sent again may arrive twice.
  EXPECT_EQ(missing, 0u) << "line " << first_missing << " first; " << ended.standard_error;
  EXPECT_LE(twice, resent + relp_resent) << ended.standard_error;
  // The program's name from the file's, and no process id.
  EXPECT_EQ(d.apps, std::set<std::string>{"files_host"});
  EXPECT_EQ(d.procids, std::set<std::string>{"-"});
}

}  // namespace
