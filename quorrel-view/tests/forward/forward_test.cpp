// quorrel-view --forward under Wine against a real rsyslog (the shipped
// rsyslog-forward.conf): every level's severity and every field of a table
// of hostile strings over TCP and UDP at once; 100,000 lines in debuggee and
// in listen mode, in order, none lost; the collector killed and restarted
// mid-stream, every line then delivered or counted as dropped, none twice.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "collector_fixture.h"
#include "host_cases.h"
#include "rsyslog_server.h"
#include "viewer_run.h"
#include "wine_run.h"

namespace {

using namespace forward_test;
using wine_test::program_result;
using wine_test::sandbox;
using wine_test::wine_process;
using wine_test::split_lines;

// Runs quorrel-view as a Wine process with a host program that emits known strings, then compares
// what the collector received, what the viewer printed and how it exited. The hostile strings
// travel to the host in a hex case file and are matched to the arrived messages by position, so
// their order matters from table to check. The flood tests instead send numbered lines, which
// line_numbers turns back into integers to show loss, repetition or reordering. Listen-mode tests
// must have a monitor from start_monitor listening before their host writes, and collector output
// is read only after the viewer has ended.
struct hostile_case {
  const char* what;
  bool quorrel;  // a line through zov_write_log; otherwise OutputDebugStringA
  int level;
  std::string name;  // quorrel lines: the logger
  std::string text;  // the message, or the whole string
  std::string logger_seen = "";  // when not the name: bytes not UTF-8 become U+FFFD
};

// Maps a level to its syslog severity: levels 1 to 5 give 2, 3, 4, 6 and 7, and any other level
// falls back to index 0, which is 5 (notice). So level 4 expects 6, while 0, 7 and -1 all expect
// 5.
int severity(int level) {
  static const int by_level[] = {5, 2, 3, 4, 6, 7};
  return by_level[level >= 1 && level <= 5 ? level : 0];
}

// Builds the table that is both written to the case file and used as the expectation. The i-th
// entry is compared with the i-th message of each transport, so new cases may go anywhere, but
// nothing may reorder the table in between.
std::vector<hostile_case> hostile_cases() {
  std::vector<hostile_case> cases;
  // The last three levels lie outside 1 to 5 and exercise the fallback in severity() and
  // level_name(), which report them as 5 and UNKNOWN.
  for (int level : {1, 2, 3, 4, 5, 0, 7, -1})
    cases.push_back({"each level", true, level, "net.http", "level " + std::to_string(level)});
  // Longer than the 8191 bytes the test keeps of a quorrel message, so the last 809 bytes must be
  // missing on arrival.
  const std::string long_message(9000, 'x');
  std::vector<hostile_case> more = {
      {"quotes, backslashes, brackets in the name", true, 4, "a\"b\\c]d[e", "name"},
      {"high bytes in the name", true, 4, "caf\xe9.\xc3\xa9t\xc3\xa9", "name",
       "caf\xef\xbf\xbd.\xc3\xa9t\xc3\xa9"},
      {"blanks and = in the name", true, 4, "sp ace=x y", "name"},
      {"the separator inside the message", true, 4, "n", "a ] -- b [c] -- d"},
      {"tabs and line feeds", true, 4, "n", "tab\there\nnewline\r\ncrlf"},
      {"control bytes", true, 3, "n", "\x01\x02\x1b[31m\x7f\x08\x0c end"},
      {"high bytes", true, 4, "n", "high \x80\x9f\xa0\xff \xc3\xa9 bytes"},
      {"a syslog header inside", true, 4, "n", "<13>1 2024-01-01T00:00:00Z h a p m - fake"},
      {"a cee cookie", true, 4, "n", "@cee: {\"level\":\"forged\"}"},
      {"a byte order mark first", true, 4, "n", std::string("\xef\xbb\xbf") + "bom"},
      {"blanks at both ends", true, 4, "n", "  blanks  "},
      {"a line feed at the end", true, 4, "n", "ends in LF\n"},
      {"format characters", true, 4, "n", "%d %s %% %n"},
      {"a message cut at 8191 bytes", true, 4, "*", long_message},
      {"the root logger", true, 2, "", "root"},
      {"a plain string", false, 0, "", "plain narrow"},
      {"a plain string with LF", false, 0, "", "plain LF\n"},
      {"a string in the line format but cut", false, 0, "",
       "20240105 13:07:09 INFO [looks] -- like a line, no CR LF"},
      {"high bytes in a plain string", false, 0, "", "\xe9\xff raw"},
      {"a long plain string", false, 0, "", std::string(40000, 'y')},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// Picks the process id out of the line the host prints about itself. The result is empty when
// there is no such line, which the first test asserts against before it compares any procid.
std::string host_pid(const std::string& output) {
  std::smatch match;
  std::regex pid("host pid ([0-9]+)");
  return std::regex_search(output, match, pid) ? std::string(match[1]) : "";
}

// Equal bytes; a difference told by its place, not by printing both whole.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  // Walks to the first differing byte. When one string is a prefix of the other, the walk stops at
  // the shorter length, where substr still works and yields an empty excerpt.
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << got.size() << " bytes, expected " << expected.size() << "; first difference at " << at
         << ": \"" << got.substr(at, 40) << "\" for \"" << expected.substr(at, 40) << "\"";
}

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 0x7f can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(forward, every_severity_and_field_of_hostile_strings_over_tcp_and_udp) {
  NEEDS_RSYSLOG();
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  collector rsyslog{box};
  ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();

  const std::vector<hostile_case> cases = hostile_cases();
  std::string file;
  // One line for each case: "q LEVEL NAME TEXT" for a quorrel line, "r TEXT" for a plain string.
  // Name and text are in hex, so blanks, line feeds and control bytes can't break the line format;
  // logger "n" at level 4 begins "q 4 6e ". The root logger's empty name leaves two blanks in a
  // row.
  for (const hostile_case& c : cases) {
    file += c.quorrel
                ? "q " + std::to_string(c.level) + " " + hex(c.name) + " " + hex(c.text) + "\n"
                : "r " + hex(c.text) + "\n";
  }
  write_box_file(box, "cases.txt", file);

  // Both destinations are served by one run, so each string has to reach the collector twice, once
  // by TCP and once by UDP.
  wine_process viewer(
      box, "viewer", "quorrel-view.exe",
      {"--output", "view.txt", "--stats", "--forward", rsyslog.tcp(), "--forward", rsyslog.udp(),
       "--facility", "local4", "--", "forward_host.exe", "cases", "cases.txt"});
  program_result ended = viewer.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  std::string pid = host_pid(ended.standard_output);
  ASSERT_NE(pid, "");
  // The total counts both transports: 28 cases make 56 messages. The wait comes before the stop
  // because the viewer may end while the collector still has messages to write out.
  ASSERT_TRUE(rsyslog.server.wait_for(2 * cases.size(), 30)) << ended.standard_error;
  rsyslog.server.stop();

  char hostname[256] = {};
  // Passing one byte less than the buffer keeps the last zero in place, so the name is terminated
  // even if it was cut.
  gethostname(hostname, sizeof hostname - 1);
  // Quorrel lines carry a time in whole seconds, while plain strings are stamped with
  // milliseconds. The two patterns therefore also tell which source the time was taken from.
  const std::regex stamped("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\+05:30");
  const std::regex arrived(
      "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\\+05:30");
  std::vector<received> messages = rsyslog.server.messages();
  // The two transports interleave in the output, so messages are first separated by input. Only
  // within one input does position i belong to case i.
  for (const char* input : {"imtcp", "imudp"}) {
    SCOPED_TRACE(input);
    std::vector<received> got;
    for (const received& m : messages)
      if (m.at("input") == input) got.push_back(m);
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const hostile_case& c = cases[i];
      received& m = got[i];
      SCOPED_TRACE(c.what);
      // local4, given on the command line, is facility number 20 in syslog.
      EXPECT_EQ(m["facility"], "20");
      EXPECT_EQ(lower(m["hostname"]), lower(hostname));
      EXPECT_EQ(m["app"], "forward_host.exe");
      EXPECT_EQ(m["procid"], pid);
      if (c.quorrel) {
        EXPECT_EQ(m["severity"], std::to_string(severity(c.level)));
        EXPECT_EQ(m["msgid"], "quorrel");
        EXPECT_EQ(m["level"], level_name(c.level));
        // An empty name is reported as "*". Otherwise logger_seen wins when it is set: the lone
        // byte e9 in "caf\xe9" must arrive as ef bf bd, the UTF-8 form of U+FFFD, while the valid
        // c3 a9 pairs stay as they are.
        EXPECT_EQ(m["logger"], c.name.empty() ? "*" : c.logger_seen.empty() ? c.name : c.logger_seen);
        // substr leaves shorter texts whole, so one comparison serves both the 9000-byte message
        // and all the others.
        EXPECT_TRUE(same_bytes(m["message"], c.text.substr(0, 8191)));
        EXPECT_TRUE(std::regex_match(m["time"], stamped)) << m["time"];
      } else if (c.text.rfind("20240105", 0) == 0) {
        // This string came through OutputDebugStringA but has the shape of a quorrel line, so it
        // must be taken apart like one: INFO gives severity 6, the brackets give the logger, and
        // 20240105 13:07:09 becomes the timestamp in place of the arrival time.
        EXPECT_EQ(m["severity"], "6");
        EXPECT_EQ(m["level"], "INFO");
        EXPECT_EQ(m["logger"], "looks");
        EXPECT_EQ(m["message"], "like a line, no CR LF");
        EXPECT_EQ(m["time"], "2024-01-05T13:07:09+05:30");
      } else {
        std::string text = c.text;
        // One line feed at the end is not part of the expected message. back() needs a non-empty
        // string, so a plain case must never have an empty text.
        if (text.back() == '\n') text.pop_back();
        EXPECT_EQ(m["severity"], "5");
        // A lone "-" is syslog's sign for a field without a value; plain strings have no level or
        // msgid of their own.
        EXPECT_EQ(m["msgid"], "-");
        EXPECT_EQ(m["level"], "");
        EXPECT_TRUE(same_bytes(m["message"], text));
        EXPECT_TRUE(std::regex_match(m["time"], arrived)) << m["time"];
      }
    }
  }
  // Each destination keeps its own counts, so both lines must show the full number of cases rather
  // than a shared total.
  const std::string sent = std::to_string(cases.size()) + " sent, 0 dropped";
  EXPECT_NE(ended.standard_error.find("forward " + rsyslog.tcp() + ": " + sent), std::string::npos)
      << ended.standard_error;
  EXPECT_NE(ended.standard_error.find("forward " + rsyslog.udp() + ": " + sent), std::string::npos)
      << ended.standard_error;
}

TEST(forward, a_collector_that_is_down_holds_nothing_up_and_every_string_is_counted) {
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  const std::string closed = "tcp://127.0.0.1:" + std::to_string(free_port());
  // The queue of 100 is far smaller than the 2000 strings, so the viewer can't simply hold
  // everything until the end. It has to drop strings while the host runs on.
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--output", "view.txt", "--stats", "--queue", "100", "--forward", closed,
                       "--forward", "udp://127.0.0.1:" + std::to_string(free_port()), "--",
                       "forward_host.exe", "lines", "2000"});
  program_result ended = viewer.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  // The output file must be complete although nothing could be forwarded: losing a collector must
  // not cost lines in view.txt.
  EXPECT_EQ(split_lines(wine_test::read_file(box / "view.txt"), "\r\n").size(), 2000u);
  EXPECT_NE(
      ended.standard_error.find("forward " + closed + ": 0 sent, 2000 dropped, 0 unconfirmed"),
      std::string::npos)
      << ended.standard_error;

  // Arguments that must be refused before anything starts. The messages are compared whole,
  // including the CR LF, so a changed wording in the viewer has to be changed here too.
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } bad[] = {
      {{"--forward", "tcp://127.0.0.1:99999", "--listen"},
       "quorrel-view: --forward: 'tcp://127.0.0.1:99999': the port is not 1 to 65535\r\n"},
      {{"--forward", "syslog.example.com", "--", "forward_host.exe", "lines", "1"},
       "quorrel-view: --forward: 'syslog.example.com' is not udp://host[:port], "
       "tcp://host[:port] or relp://host:port\r\n"},
  };
  for (const auto& c : bad) {
    wine_process refused(box, "refused", "quorrel-view.exe", c.arguments);
    program_result result = refused.wait();
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.standard_error, c.says);
    EXPECT_EQ(result.standard_output, "");  // the host did not run
  }
}

TEST(forward, children_each_with_their_own_process_id) {
  NEEDS_RSYSLOG();
  sandbox box;
  box.install({"quorrel-view.exe", "view_host.exe"});
  collector rsyslog{box};
  ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
  // view_host runs a copy of itself first; each sends 12 quorrel lines and 2 other strings.
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--children", "--output", "view.txt", "--forward", rsyslog.tcp(), "--",
                       "view_host.exe", "0", "1", "spawn"});
  program_result ended = viewer.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  // Two processes with 12 quorrel lines and 2 other strings each make 28 messages.
  ASSERT_TRUE(rsyslog.server.wait_for(28, 30));
  rsyslog.server.stop();
  std::vector<received> messages = rsyslog.server.messages();
  ASSERT_EQ(messages.size(), 28u);
  // The child's id isn't printed where the test can use it, so it is taken from the first message.
  // The check that it differs from the parent's keeps the loop below from passing when all
  // messages carry one id.
  std::string parent = host_pid(ended.standard_output), child = messages.front()["procid"];
  EXPECT_NE(child, parent);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i]["app"], "view_host.exe");
    EXPECT_EQ(messages[i]["procid"], i < 14 ? child : parent) << i;  // the child ends first
  }
}

TEST(forward, a_collector_that_takes_nothing_holds_nothing_up) {
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  // A collector that accepts connections and never reads: its buffers fill.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The test never calls accept. The system completes the connection from the backlog, so the
  // viewer sees a working collector whose receive buffer nobody empties.
  ASSERT_EQ(listen(listener, 4), 0);
  // The address was bound with port 0, which lets the system choose a free port; getsockname reads
  // back which one it was.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string stuck = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  constexpr int strings = 2000;  // 16 MB: more than the buffers of both ends hold
  std::string file;
  // 6e is the logger "n" in hex. The number in front makes each text different, and at 8004 bytes
  // at most the text stays below the 8191-byte cut.
  for (int i = 0; i < strings; ++i)
    file += "q 4 6e " + hex(std::to_string(i) + std::string(8000, 'x')) + "\n";
  write_box_file(box, "cases.txt", file);
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--output", "view.txt", "--stats", "--queue", "100", "--forward", stuck,
                       "--", "forward_host.exe", "cases", "cases.txt"});
  program_result ended = viewer.wait();
  // Closed only after the viewer has ended. Closing it earlier would break the waiting connection
  // and test a collector that is gone instead of one that is stuck.
  close(listener);
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  EXPECT_EQ(split_lines(wine_test::read_file(box / "view.txt"), "\r\n").size(),
            static_cast<std::size_t>(strings));
  std::smatch counted;
  ASSERT_TRUE(std::regex_search(ended.standard_error, counted,
                                std::regex("([0-9]+) sent, ([0-9]+) dropped")))
      << ended.standard_error;
  // Whatever the split, each string must be in exactly one of the two counts. The check after it,
  // for more than zero dropped, proves that the buffers did fill and the stall was real.
  EXPECT_EQ(std::stoull(counted[1]) + std::stoull(counted[2]),
            static_cast<unsigned long long>(strings));
  EXPECT_GT(std::stoull(counted[2]), 0u) << ended.standard_error;
}

// The numbers N of the messages "line N" that arrived, in arrival order.
std::vector<int> line_numbers(const std::vector<received>& messages) {
  std::vector<int> numbers;
  for (const received& m : messages) {
    auto found = m.find("message");
    if (found != m.end() && found->second.rfind("line ", 0) == 0)
      numbers.push_back(std::stoi(found->second.substr(5)));
  }
  return numbers;
}

void expect_all_in_order(const std::vector<int>& numbers, int count) {
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (numbers[i] != i + 1) {
      ADD_FAILURE() << "message " << i << " is line " << numbers[i];
      return;
    }
  }
}

constexpr int many = 100000;

// Starts a listen-mode viewer; while another test's monitor owns the
// channel, tries again (for two minutes at most).
std::unique_ptr<wine_process> start_monitor(const sandbox& box,
                                            const std::vector<std::string>& arguments) {
  // Up to 61 attempts with two seconds between them make the two minutes. On failure the result is
  // null with the failure already recorded, so callers must check it before use.
  for (int attempt = 0;; ++attempt) {
    auto monitor =
        std::make_unique<wine_process>(box, "monitor", "quorrel-view.exe", arguments, 400);
    // Returns only once the monitor has said it is listening; a host started before that could
    // write strings nobody picks up.
    if (wine_test::wait_for_error_text(*monitor, "listening")) return monitor;
    // Only a channel owned by another monitor is worth a retry. Any other error ends the attempts
    // at once.
    if (monitor->standard_error().find("another monitor") == std::string::npos || attempt == 60) {
      ADD_FAILURE() << monitor->standard_error();
      return nullptr;
    }
    // The refused monitor must have ended before the next one is made under the same name in the
    // same sandbox.
    monitor->wait();
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
}

TEST(forward, a_hundred_thousand_debuggee_lines_arrive_in_order) {
  NEEDS_RSYSLOG();
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  collector rsyslog{box};
  ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
  wine_process viewer(box, "viewer", "quorrel-view.exe",
                      {"--output", "view.txt", "--forward", rsyslog.tcp(), "--", "forward_host.exe",
                       "lines", std::to_string(many)},
                      /*timeout_seconds=*/400);
  program_result ended = viewer.wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  // The viewer's end doesn't mean that the collector has written everything, so the full number is
  // awaited before the server is stopped.
  ASSERT_TRUE(rsyslog.server.wait_for(many, 60));
  rsyslog.server.stop();
  expect_all_in_order(line_numbers(rsyslog.server.messages()), many);
}

TEST(forward_listen, a_hundred_thousand_lines_arrive_in_order) {
  NEEDS_RSYSLOG();
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  collector rsyslog{box};
  ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
  // With --count the monitor ends by itself after that many strings; the test never stops it and
  // just waits.
  auto monitor = start_monitor(
      box, {"--listen", "--logger", "flood", "--only-quorrel", "--count", std::to_string(many),
            "--output", "listen.txt", "--forward", rsyslog.tcp()});
  ASSERT_TRUE(monitor);
  wine_process host(box, "host", "forward_host.exe", {"lines", std::to_string(many)}, 400);
  program_result wrote = host.wait();
  EXPECT_EQ(wrote.exit_code, 0);
  program_result ended = monitor->wait();
  ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
  ASSERT_TRUE(rsyslog.server.wait_for(many, 60));
  rsyslog.server.stop();
  std::vector<received> messages = rsyslog.server.messages();
  expect_all_in_order(line_numbers(messages), many);
  // The sender is named by the monitor, which only has its process id.
  ASSERT_FALSE(messages.empty());
  // The first and the last message are both checked, so the name must hold through the whole
  // stream.
  EXPECT_EQ(messages.front()["app"], "forward_host.exe");
  EXPECT_EQ(messages.front()["procid"], host_pid(wrote.standard_output));
  EXPECT_EQ(messages.back()["app"], "forward_host.exe");
}

// The sum of one count in the drop notices that arrived.
std::uint64_t notified(const std::vector<received>& messages, const char* count) {
  std::uint64_t sum = 0;
  // count is the name of the field to add up, "dropped" or "unconfirmed". The msgid is looked up
  // with count first because at throws when the field is absent.
  for (const received& m : messages)
    if (m.count("msgid") && m.at("msgid") == "dropped") sum += std::stoull(m.at(count));
  return sum;
}

// Waits until the output stops growing for a second (at most 60 s).
void wait_until_quiet(const rsyslog_server& server) {
  // Used where losses or repeats make the final number of messages unknown, so wait_for has no
  // target. Two equal readings one second apart end the wait.
  std::size_t seen = server.messages().size();
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::size_t now = server.messages().size();
    if (now == seen) return;
    seen = now;
  }
}

TEST(forward_listen, a_collector_killed_and_restarted_mid_stream) {
  NEEDS_RSYSLOG();
  constexpr int lines = 30000;
  const struct {
    const char* what;
    bool hard;  // SIGKILL; otherwise SIGTERM
    bool tcp;
  } runs[] = {{"TCP, SIGKILL", true, true}, {"TCP, SIGTERM", false, true}, {"UDP, SIGKILL", true, false}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    sandbox box;
    box.install({"quorrel-view.exe", "forward_host.exe"});
    collector rsyslog{box};
    ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
    auto monitor = start_monitor(
        box, {"--listen", "--logger", "flood", "--only-quorrel", "--count", std::to_string(lines),
              "--queue", "1000", "--stats", "--output", "listen.txt", "--forward",
              run.tcp ? rsyslog.tcp() : rsyslog.udp()});
    ASSERT_TRUE(monitor);
    wine_process host(box, "host", "forward_host.exe", {"lines", std::to_string(lines)}, 300);
    // The collector is stopped once a tenth, 3000 lines, has arrived, so that the break falls
    // inside the stream and not before or after it.
    ASSERT_TRUE(rsyslog.server.wait_for(lines / 10, 60));
    rsyslog.server.stop(run.hard);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The same port is used again, because the monitor keeps the address it was started with and
    // has to find the collector there.
    ASSERT_TRUE(rsyslog.server.start(rsyslog.port)) << rsyslog.server.log();
    EXPECT_EQ(host.wait().exit_code, 0);
    program_result ended = monitor->wait();
    wait_until_quiet(rsyslog.server);
    rsyslog.server.stop();

    std::vector<received> messages = rsyslog.server.messages();
    std::vector<int> numbers = line_numbers(messages);
    // Strictly rising numbers rule out repeats and reordering but allow gaps: 5, 6, 9 passes,
    // while 5, 6, 6 and 5, 7, 6 fail.
    for (std::size_t i = 1; i < numbers.size(); ++i)
      ASSERT_LT(numbers[i - 1], numbers[i]) << "twice or out of order at message " << i;
    std::smatch counted;
    ASSERT_TRUE(
        std::regex_search(ended.standard_error, counted,
                          std::regex("([0-9]+) sent, ([0-9]+) dropped, ([0-9]+) unconfirmed, "
                                     "([0-9]+) reconnections")))
        << ended.standard_error;
    std::uint64_t sent = std::stoull(counted[1]), dropped = std::stoull(counted[2]);
    std::uint64_t unconfirmed = std::stoull(counted[3]);
    std::uint64_t lost = lines - numbers.size();
    std::printf(
        "[ figures  ] %s: %d lines, %zu delivered, %llu lost; %llu sent, %llu dropped, "
        "%llu unconfirmed, %s reconnections\n",
        run.what, lines, numbers.size(), (unsigned long long)lost,
        (unsigned long long)sent, (unsigned long long)dropped, (unsigned long long)unconfirmed,
        std::string(counted[4]).c_str());
    EXPECT_EQ(sent + dropped, static_cast<std::uint64_t>(lines));
    // A dropped line can't have arrived, so at least that many are missing; lines already sent may
    // be missing too. With 400 dropped and 50 unconfirmed, a TCP run must lose between 400 and 450
    // lines and exit with 3.
    EXPECT_GE(lost, dropped);
    // A monitor that lost strings, or could not confirm them, says so in its exit code.
    EXPECT_EQ(ended.exit_code, dropped + unconfirmed != 0 ? 3 : 0) << ended.standard_error;
    // UDP has no connection to watch: what a collector that is gone does not
    // take is lost without a sign, as docs/collecting.md says.
    if (!run.tcp) continue;
    // The notices that reached the collector must add up to the totals on standard error, so that
    // a reader of the collected log alone learns of the whole loss.
    EXPECT_EQ(notified(messages, "dropped"), dropped);
    EXPECT_EQ(notified(messages, "unconfirmed"), unconfirmed);
    // Every line arrived or is counted: dropped, or sent just before the break.
    EXPECT_LE(lost, dropped + unconfirmed);
  }
}

TEST(forward_listen, a_monitor_that_lost_strings_exits_with_3) {
  sandbox box;
  box.install({"quorrel-view.exe", "forward_host.exe"});
  const std::string closed = "tcp://127.0.0.1:" + std::to_string(free_port());
  auto monitor = start_monitor(box, {"--listen", "--logger", "flood", "--only-quorrel", "--count",
                                     "20", "--output", "listen.txt", "--forward", closed});
  ASSERT_TRUE(monitor);
  wine_process host(box, "host", "forward_host.exe", {"lines", "20"});
  EXPECT_EQ(host.wait().exit_code, 0);
  program_result ended = monitor->wait();
  // In listen mode there is no debuggee whose exit code could be passed on, so the losses decide
  // it. The debuggee-mode test with a closed port ends with 0 despite its drops.
  EXPECT_EQ(ended.exit_code, 3);
  EXPECT_NE(ended.standard_error.find("forward " + closed + ": 20 of the strings dropped"),
            std::string::npos)
      << ended.standard_error;
}

TEST(forward, relp_delivers_every_line_through_collector_kills_of_both_bitnesses) {
  NEEDS_RSYSLOG();
  if (!imrelp_installed())
    GTEST_SKIP() << "imrelp is not installed (tools/setup.sh installs rsyslog-relp)";
  for (const char* bin : {QUORREL_WIN32_DIR "/bin", QUORREL_WIN64_DIR "/bin"}) {
    SCOPED_TRACE(bin);
    sandbox box{wine_test::fs::path(bin)};
    box.install({"quorrel-view.exe", "forward_host.exe"});
    int port = free_port(), relp_port = free_port();
    rsyslog_server rsyslog(box.dir(), relp_config(box.dir(), port, relp_port), box / "forwarded.json");
    ASSERT_TRUE(rsyslog.start(relp_port)) << rsyslog.log();
    const std::string url = "relp://127.0.0.1:" + std::to_string(relp_port);
    // The queue has room for all 100,000 lines, so nothing has to be dropped while the collector
    // is down, and any missing line is a failure of delivery.
    wine_process viewer(box, "viewer", "quorrel-view.exe",
                        {"--output", "view.txt", "--stats", "--queue", std::to_string(many),
                         "--forward", url, "--", "forward_host.exe", "lines", std::to_string(many)},
                        /*timeout_seconds=*/400);
    // Killed three times in the middle, restarted at once.
    for (int part : {1, 2, 3}) {
      // The kills come after 25,000, 50,000 and 75,000 messages. If one of these is not reached in
      // time, the loop ends and the checks below still run and show how far it got.
      if (!rsyslog.wait_for(static_cast<std::size_t>(many / 4 * part), 120)) break;
      rsyslog.stop(/*kill=*/true);
      ASSERT_TRUE(rsyslog.start(relp_port)) << rsyslog.log();
    }
    program_result ended = viewer.wait();
    ASSERT_EQ(ended.exit_code, 0) << ended.standard_error;
    wait_until_quiet(rsyslog);
    rsyslog.stop();

    std::vector<int> numbers = line_numbers(rsyslog.messages());
    // One slot more than there are lines, so that a line number is its own index; slot 0 stays
    // unused. The range check in the loop must come before the increment, which would otherwise
    // write outside the vector.
    std::vector<int> times(many + 1, 0);
    for (int n : numbers) {
      ASSERT_TRUE(n >= 1 && n <= many) << n;
      ++times[n];
    }
    std::size_t missing = 0, duplicates = 0;
    for (int n = 1; n <= many; ++n) {
      missing += times[n] == 0;
      // Counts the extra copies, not the lines concerned: a line that arrived three times adds 2.
      duplicates += times[n] > 1 ? times[n] - 1 : 0;
    }
    std::smatch counted;
    ASSERT_TRUE(std::regex_search(ended.standard_error, counted,
                                  std::regex("([0-9]+) sent, ([0-9]+) dropped, ([0-9]+) "
                                             "unconfirmed, ([0-9]+) reconnections, ([0-9]+) sent again")))
        << ended.standard_error;
    std::printf("[ figures  ] %s: %d lines, %zu missing, %zu twice; %s reconnections, %s sent again\n",
                bin, many, missing, duplicates, std::string(counted[4]).c_str(),
                std::string(counted[5]).c_str());
    // RELP has the collector acknowledge each message, so a kill may cause repeats but no loss:
    // none missing, all counted as sent, and at least one reconnection for each of the three
    // kills.
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(std::stoull(counted[1]), static_cast<unsigned long long>(many));
    EXPECT_EQ(std::stoull(counted[2]), 0u);
    EXPECT_GE(std::stoull(counted[4]), 3u);
    // Only what was sent again, unanswered, can have come twice.
    EXPECT_LE(duplicates, std::stoull(counted[5]));
  }
}

}  // namespace
