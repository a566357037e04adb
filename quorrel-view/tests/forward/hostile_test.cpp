// quorrel-view --forward under Wine against collectors that misbehave: one
// that talks back, ones that end each connection at once, a slow one that
// dies, a name whose first address nobody listens on, a queue of ten; and
// losses said on standard error without --stats.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "collector_fixture.h"
#include "host_cases.h"
#include "hostile_collector.h"
#include "rsyslog_server.h"
#include "viewer_run.h"
#include "wine_run.h"

namespace {

using namespace forward_test;
using wine_test::program_result;
using wine_test::sandbox;
using wine_test::wine_process;

struct forward_counts {
  std::uint64_t sent = 0, dropped = 0, unconfirmed = 0;
};

// The counts of --stats for url; ADD_FAILURE when they are not there.
forward_counts counts_of(const std::string& standard_error, const std::string& url) {
  std::smatch found;
  std::regex line("forward " + std::regex_replace(url, std::regex("[.\\[\\]]"), "\\$&") +
                  ": ([0-9]+) sent, ([0-9]+) dropped, ([0-9]+) unconfirmed");
  if (!std::regex_search(standard_error, found, line)) {
    ADD_FAILURE() << "no counts for " << url << " in: " << standard_error;
    return {};
  }
  return {std::stoull(found[1]), std::stoull(found[2]), std::stoull(found[3])};
}

TEST(forward_hostile, a_collector_that_talks_back_holds_up_neither_forwarding_nor_the_end) {
  NEEDS_RSYSLOG();
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  collector rsyslog{box};
  ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
  hostile_collector talker(misbehaviour::talks_back);
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--output", "view.txt", "--stats", "--forward", talker.tcp_url(),
                       "--forward", rsyslog.tcp(), "--", "forward_host.exe", "lines", "1000"});
  program_result ended = viewer.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  EXPECT_EQ(counts_of(ended.standard_error, talker.tcp_url()).sent, 1000u);
  // What the system took may still be on its way to the talker.
  for (int waited = 0; talker.messages() < 1000 && waited < 300; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(talker.messages(), 1000u);
  EXPECT_TRUE(rsyslog.server.wait_for(1000, 30));
}

TEST(forward_hostile, collectors_that_end_each_connection_at_once_are_tried_ever_more_rarely) {
  for (misbehaviour what : {misbehaviour::resets_at_once, misbehaviour::closes_at_once}) {
    for (const char* scheme : {"tcp", "relp"}) {
      hostile_collector failing(what);
      std::string url = std::regex_replace(failing.tcp_url(), std::regex("^tcp"), scheme);
      SCOPED_TRACE(url + (what == misbehaviour::resets_at_once ? " resets" : " closes"));
      sandbox box;
      box.install({"quorrel-view.exe", "forward_host.exe"});
      // Two seconds of strings, one every 50 ms.
      wine_process viewer(box, "viewer", "quorrel-view.exe",
                          {"--output", "view.txt", "--forward", url, "--", "forward_host.exe",
                           "lines", "40", "50"});
      program_result ended = viewer.wait();
      EXPECT_EQ(ended.exit_code, 0) << ended.standard_error;
      std::vector<std::chrono::steady_clock::time_point> at = failing.connections();
      ASSERT_GE(at.size(), 2u);
      // 100 ms after the first failure, doubling; never a loop.
      EXPECT_LE(at.size(), 30u);
      for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], std::chrono::milliseconds(90)) << "connection " << i;
      // Over RELP nothing was answered: every string is lost, and said to be.
      if (std::string(scheme) == "relp")
        EXPECT_NE(ended.standard_error.find(url + ": 40 of the strings dropped, 0 not confirmed"),
                  std::string::npos)
            << ended.standard_error;
    }
  }
}

TEST(forward_hostile, a_slow_collector_that_dies_loses_nothing_uncounted) {
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  hostile_collector slow(misbehaviour::reads_slowly);
  constexpr int strings = 4000;  // 8 MB, at 4 KB a second
  std::string file;
  for (int i = 0; i < strings; ++i)
    file += "q 4 6e " + hex(std::to_string(i) + std::string(2000, 'x')) + "\n";
  write_box_file(box, "cases.txt", file);
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--output", "view.txt", "--stats", "--forward", slow.tcp_url(), "--",
                       "forward_host.exe", "cases", "cases.txt"});
  for (int waited = 0; slow.messages() < 8 && waited < 600; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  slow.die();
  program_result ended = viewer.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  forward_counts counts = counts_of(ended.standard_error, slow.tcp_url());
  std::uint64_t lost = strings - slow.messages();
  EXPECT_EQ(counts.sent + counts.dropped, static_cast<std::uint64_t>(strings));
  EXPECT_LE(lost, counts.dropped + counts.unconfirmed) << ended.standard_error;
}

// Runs the viewer with /etc/hosts replaced, in a mount namespace of its own;
// exit code 125 when the namespace cannot be made.
program_result run_with_hosts(const sandbox& box, const std::string& hosts,
                              const std::vector<std::string>& arguments) {
  std::string hosts_file = (box / "hosts").string();
  FILE* out = fopen(hosts_file.c_str(), "wb");
  fwrite(hosts.data(), 1, hosts.size(), out);
  fclose(out);
  std::string viewer = "exec timeout -k 5 120 wine quorrel-view.exe";
  for (const std::string& argument : arguments) viewer += " " + wine_test::shell_quote(argument);
  std::string inner = "mount --bind " + wine_test::shell_quote(hosts_file) + " /etc/hosts || exit 125; " + viewer;
  std::string command = "export WINEPREFIX=" + wine_test::shell_quote(QUORREL_WINEPREFIX) +
                        " && source " + wine_test::shell_quote(QUORREL_SOURCE_DIR "/tools/wine-env.sh") +
                        " && cd " + wine_test::shell_quote(box.dir().string()) +
                        " && { unshare -m sh -c " + wine_test::shell_quote(inner) +
                        " || exit $?; } < /dev/null > viewer-out.txt 2> viewer-err.txt";
  program_result result;
  int status = std::system(("bash -c " + wine_test::shell_quote(command)).c_str());
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standard_error = wine_test::read_file(box / "viewer-err.txt");
  return result;
}

TEST(forward_hostile, udp_to_a_name_whose_first_address_nobody_listens_on) {
  NEEDS_RSYSLOG();
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  collector rsyslog{box};  // on 127.0.0.1 only
  ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
  // Debian's own order: ::1 first.
  program_result ended = run_with_hosts(
      box, "::1 localhost\n127.0.0.1 localhost\n",
      {"--output", "view.txt", "--stats", "--forward", "udp://localhost:" + std::to_string(rsyslog.port),
       "--", "forward_host.exe", "lines", "50"});
  if (ended.exit_code == 125) GTEST_SKIP() << "no mount namespace here: " << ended.standard_error;
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  EXPECT_TRUE(rsyslog.server.wait_for(50, 30)) << ended.standard_error;
}

TEST(forward_hostile, a_queue_of_ten_is_not_outrun_while_the_collector_keeps_up) {
  NEEDS_RSYSLOG();
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  collector rsyslog{box};
  ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--output", "view.txt", "--stats", "--queue", "10", "--forward",
                       rsyslog.tcp(), "--", "forward_host.exe", "lines", "3000"});
  program_result ended = viewer.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  forward_counts counts = counts_of(ended.standard_error, rsyslog.tcp());
  // A sender that lingered over a full queue dropped two thirds and more;
  // one woken in time drops only what comes while a busy machine keeps it
  // from running (none on a quiet one, up to a tenth while the whole suite
  // runs beside it).
  EXPECT_EQ(counts.sent + counts.dropped, 3000u);
  EXPECT_LT(counts.dropped, 1000u);
  EXPECT_TRUE(rsyslog.server.wait_for(counts.sent, 30));
}

TEST(forward_hostile, losses_are_said_without_stats) {
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  const std::string nowhere = "tcp://nowhere.invalid:514";
  const std::string closed = "relp://127.0.0.1:" + std::to_string(free_port());
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--output", "view.txt", "--forward", nowhere, "--forward", closed, "--",
                       "forward_host.exe", "lines", "10"});
  program_result ended = viewer.wait();
  EXPECT_EQ(ended.exit_code, 0);  // the program's own
  EXPECT_EQ(ended.standard_error,
            "quorrel-view: forward " + nowhere + ": 10 of the strings dropped, 0 not confirmed\r\n"
            "quorrel-view: forward " + closed + ": 10 of the strings dropped, 0 not confirmed\r\n");
}

}  // namespace
