// quorrel-view.exe under Wine: a debuggee's strings shown whole, in order and
// filtered, its exit code and standard output passed through, its children
// followed on request; hostile strings shown escaped, their later lines
// marked; the system-wide monitor with process ids, --for and --count, each
// string once, and a second monitor refused.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "viewer_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;
using arguments = std::vector<std::string>;

// One string that view_host sends, as its header comment describes them.
struct host_string {
  // False for the two strings that the host sends past its loggers. These carry an empty logger
  // and level 0, so a filter must look at this flag before it compares either.
  bool quorrel;
  std::string logger;  // quorrel lines only
  int level;
  int round;
  std::string text;    // the message, or the whole plain string
};

// Repeats view_host's loops in the order they send, so the two must change together. A round gives
// 14 strings: 0 to 5 are net.http at levels 1, 2, 3, 4, 5 and 7, 6 to 11 the same for network, 12
// the narrow and 13 the wide plain string. Tests below rely on these positions.
std::vector<host_string> host_strings(int rounds) {
  std::vector<host_string> strings;
  for (int round = 1; round <= rounds; ++round) {
    for (const char* logger : {"net.http", "network"}) {
      for (int level : {1, 2, 3, 4, 5, 7}) {
        strings.push_back({true, logger, level, round,
                           "round " + std::to_string(round) + " level " + std::to_string(level)});
      }
    }
    // Held without the line feed that the host sends, since it is compared with lines already
    // split apart.
    strings.push_back({false, "", 0, round, "plain narrow " + std::to_string(round)});
    strings.push_back({false, "", 0, round, "plain wide " + std::to_string(round)});
  }
  return strings;
}

std::string level_name(int level) {
  static const char* const names[] = {"UNKNOWN", "FATAL", "ERROR", "WARN", "INFO", "DEBUG"};
  // A level outside 1 to 5 falls back to entry 0: level 3 gives WARN, level 7 gives UNKNOWN.
  return names[level >= 1 && level <= 5 ? level : 0];
}

// True when a shown text line is the host's string.
bool shows(const std::string& line, const host_string& sent) {
  // A plain string must be the whole line, so a prefix or leftover colour code makes it differ.
  return sent.quorrel ? is_line(line, level_name(sent.level), sent.logger, sent.text)
                      : line == sent.text;
}

// Checks shown lines against the strings expected, in order.
void expect_lines(const std::vector<std::string>& lines, const std::vector<host_string>& expected) {
  // The loop indexes both vectors by the same i, so a difference in length has to stop here.
  // ASSERT leaves only this function: the calling test goes on.
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(shows(lines[i], expected[i])) << "line " << i << ": " << lines[i];
}

// Takes the number from the host's first line, whose \r\n comes from Windows text-mode output.
// Without a match it gives 0, and the callers' comparisons built on that number then fail.
unsigned long host_pid(const std::string& standard_output) {
  std::smatch match;
  std::regex pid("^host pid ([0-9]+)\r\n");
  return std::regex_search(standard_output, match, pid) ? std::stoul(match[1]) : 0;
}

// Each case pairs viewer options with a predicate that says which of the host's strings should
// survive them. The expected lines are host_strings(2) passed through that predicate, 28 strings
// before filtering. With "--level warn", a round keeps three levels from each of two loggers and
// both plain strings, so 16 lines are expected over the two rounds.
TEST(view_debuggee, every_string_in_order_filtered_with_the_exit_code_and_output_untouched) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_host.exe"});
  using keep = std::function<bool(const host_string&)>;
  // The predicates spell out the filter rules. Level and logger filters let plain strings through
  // unless --only-quorrel is given; level 5 still admits the host's level 7; "net" covers net.http
  // but not network. A grep for "round 2" finds only quorrel lines, as the plain text reads "plain
  // narrow 2".
  const struct {
    arguments options;
    keep kept;
  } cases[] = {
      {{}, [](const host_string&) { return true; }},
      {{"--level", "warn"}, [](const host_string& s) { return !s.quorrel || s.level <= 3; }},
      {{"--level", "5"}, [](const host_string&) { return true; }},
      {{"--level", "Info", "--only-quorrel"}, [](const host_string& s) { return s.quorrel && s.level <= 4; }},
      {{"--logger", "net"}, [](const host_string& s) { return !s.quorrel || s.logger == "net.http"; }},
      {{"--logger", "network", "--only-quorrel"},
       [](const host_string& s) { return s.quorrel && s.logger == "network"; }},
      {{"--grep", "round 2"}, [](const host_string& s) { return s.quorrel && s.round == 2; }},
      {{"--grep", "wide"}, [](const host_string& s) { return s.text.rfind("plain wide", 0) == 0; }},
      {{"--level", "1", "--logger", "net.http", "--color=always"},
       [](const host_string& s) { return !s.quorrel || (s.level == 1 && s.logger == "net.http"); }},
  };
  // Raised before each use, so the nine cases ask for 11 to 19. A viewer that returned a fixed
  // code of its own could not pass them all.
  int exit_code = 10;
  for (const auto& c : cases) {
    std::string named;
    // Serves as the trace text and is also searched below to learn whether this case asked for
    // colour.
    for (const auto& o : c.options) named += o + " ";
    SCOPED_TRACE(named);
    // The viewer's options must come before "--". After it come the program and its own arguments:
    // the exit code and two rounds.
    arguments all = c.options;
    for (const char* a : {"--output", "view.txt", "--", "view_host.exe"}) all.push_back(a);
    all.push_back(std::to_string(++exit_code));
    all.push_back("2");
    program_result result = run_wine(box, "quorrel-view.exe", all);

    EXPECT_EQ(result.exit_code, exit_code);
    unsigned long pid = host_pid(result.standard_output);
    // The whole output is compared, not searched: with --output naming a file, no viewer line may
    // turn up among the host's.
    EXPECT_EQ(result.standard_output,
              "host pid " + std::to_string(pid) + "\r\nhost output 1\r\nhost output 2\r\n");
    std::vector<host_string> expected;
    for (const host_string& s : host_strings(2))
      if (c.kept(s)) expected.push_back(s);
    std::string shown = read_file(box / "view.txt");
    // A coloured line is wrapped in its level's escape sequence.
    if (named.find("--color=always") != std::string::npos)
      shown = std::regex_replace(shown, std::regex("\x1b\\[[0-9;]*m"), "");
    expect_lines(split_lines(shown, "\r\n"), expected);
  }
}

TEST(view_debuggee, lines_share_standard_output_with_the_program_by_default) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_host.exe"});
  program_result result = run_wine(box, "quorrel-view.exe", {"--", "view_host.exe", "0", "1"});
  EXPECT_EQ(result.exit_code, 0);
  // The host writes its first line at once and the rest at its end.
  std::vector<std::string> lines = split_lines(result.standard_output, "\r\n");
  std::vector<host_string> sent = host_strings(1);
  // The two extra lines are the host's own, its process id and "host output 1", which makes 16 for
  // one round.
  ASSERT_EQ(lines.size(), sent.size() + 2);
  EXPECT_EQ(lines[0], "host pid " + std::to_string(host_pid(result.standard_output)));
  EXPECT_EQ(lines.back(), "host output 1");
  // Drops the host's first and last line, leaving the 14 strings that the viewer wrote between
  // them.
  expect_lines(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), sent);
}

TEST(view_debuggee, json_objects_with_the_process_id) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_host.exe"});
  program_result result = run_wine(box, "quorrel-view.exe",
                                  {"--json", "--level", "fatal", "--logger", "network", "--output",
                                   "view.json", "--", "view_host.exe", "0", "1"});
  EXPECT_EQ(result.exit_code, 0);
  std::string pid = std::to_string(host_pid(result.standard_output));
  std::vector<std::string> lines = split_lines(read_file(box / "view.json"), "\n");
  // One of the twelve quorrel lines passes both filters, network at level 1; the two plain strings
  // pass as well.
  ASSERT_EQ(lines.size(), 3u);
  // A quorrel line has a time in whole seconds, a plain string one with milliseconds. Each pattern
  // includes the closing quote, so neither matches the other form, and a time of the wrong kind
  // stays in place and fails the comparison.
  const std::regex stamp("\"time\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\"");
  const std::regex arrival(
      "\"time\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\"");
  // The time cannot be known beforehand, so it is cut down to T. Everything else is compared
  // exactly, including the order of the keys.
  EXPECT_EQ(std::regex_replace(lines[0], stamp, "T"),
            "{T,\"level\":1,\"level_name\":\"FATAL\",\"logger\":\"network\",\"message\":\"round 1 "
            "level 1\",\"pid\":" + pid + "}");
  EXPECT_EQ(std::regex_replace(lines[1], arrival, "T"),
            "{T,\"pid\":" + pid + ",\"raw\":\"plain narrow 1\"}");
  EXPECT_EQ(std::regex_replace(lines[2], arrival, "T"),
            "{T,\"pid\":" + pid + ",\"raw\":\"plain wide 1\"}");
}

TEST(view_debuggee, children_followed_only_when_asked) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_host.exe"});
  const std::regex prefixed("^\\[([0-9]+)\\] (.*)$");
  for (bool children : {false, true}) {
    SCOPED_TRACE(children ? "--children" : "this process only");
    // The host is to end with 5 while the copy it spawns ends with 0, so the exit code shows whose
    // result was passed on.
    arguments all = {"--output", "view.txt", "--", "view_host.exe", "5", "1", "spawn"};
    // Goes in front because anything after "--" belongs to the program.
    if (children) all.insert(all.begin(), "--children");
    program_result result = run_wine(box, "quorrel-view.exe", all);
    EXPECT_EQ(result.exit_code, 5);  // the program's, not its child's
    std::vector<std::string> lines = split_lines(read_file(box / "view.txt"), "\r\n");
    std::vector<host_string> sent = host_strings(1);
    if (!children) {
      // Without --children the lines carry no "[pid] " prefix and the child's strings are absent.
      expect_lines(lines, sent);
      continue;
    }
    // The child ends before its parent writes: its lines come first.
    std::string parent = std::to_string(host_pid(result.standard_output));
    // Parent and child each run one round and send the same 14 strings, so 28 lines are expected,
    // and i % 14 finds the string for either half.
    ASSERT_EQ(lines.size(), 2 * sent.size());
    std::string child;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(lines[i], match, prefixed)) << lines[i];
      // The child's process id is learned from the first line, and the rest of the first half must
      // repeat it. The parent's is known from its standard output, where it is flushed before the
      // child starts.
      if (i == 0) child = match[1];
      EXPECT_EQ(match[1], i < sent.size() ? child : parent) << lines[i];
      EXPECT_TRUE(shows(match[2], sent[i % sent.size()])) << lines[i];
    }
    // Without this check, lines that all bore the parent's process id would pass the loop.
    EXPECT_NE(child, parent);
  }
}

TEST(view_debuggee, errors_have_their_own_exit_codes) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_host.exe"});
  // A program that cannot be started gives 127; a bad option or an output file that cannot be
  // created gives 2. No case gets as far as running the host.
  const struct {
    arguments all;
    int exit_code;
    const char* says;
  } cases[] = {
      {{"--", "missing.exe"}, 127, "quorrel-view: cannot start missing.exe"},
      {{"--level", "9", "--", "view_host.exe"}, 2, "quorrel-view: --level: '9' is not"},
      {{"--output", "no/such/dir/view.txt", "--", "view_host.exe"}, 2, "quorrel-view: cannot create"},
      {{"view_host.exe"}, 2, "quorrel-view: 'view_host.exe' is not an option: put -- before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    program_result result = run_wine(box, "quorrel-view.exe", c.all);
    EXPECT_EQ(result.exit_code, c.exit_code);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording after the prefix is left open.
    EXPECT_EQ(result.standard_error.rfind(c.says, 0), 0u) << result.standard_error;
    EXPECT_EQ(split_lines(result.standard_error, "\r\n").size(), 1u) << result.standard_error;
    EXPECT_EQ(result.standard_output, "");  // the host did not run
  }
}

// view_probe's hostile strings as the viewer shows them, and as JSON values.
const std::vector<std::string> hostile_shown = {
    "csi \\u009b31m osc \\u009d0;title\\x07 st \\u009c end",
    "raw \\x9b31m csi",
    "bidi \\u202edesrever\\u202c \\u2066isolated\\u2069 zero\\u200bwidth",
    "real line",
    "| [4] 20240105 13:07:09 FATAL [net] -- forged",
    "\\x7c not a continuation",
};
const std::vector<std::string> hostile_json = {
    R"("csi \u009b31m osc \u009d0;title\u0007 st \u009c end")",
    R"("raw \u203a31m csi")",
    R"("bidi \u202edesrever\u202c \u2066isolated\u2069 zero\u200bwidth")",
    R"("real line\n[4] 20240105 13:07:09 FATAL [net] -- forged")",
    R"("| not a continuation")",
};

// Bytes that a terminal would obey: ESC, C1 controls raw or in UTF-8, the
// bidirectional controls in UTF-8. Empty when there are none.
std::string steering_bytes(const std::string& shown) {
  static const std::regex steering("\x1b|\xc2[\x80-\x9f]|\xe2\x80[\xaa-\xae]|\xe2\x81[\xa6-\xa9]");
  std::smatch found;
  // Returning the matched bytes, not a flag, lets a failed comparison with the empty string print
  // what was found.
  return std::regex_search(shown, found, steering) ? found.str() : std::string();
}

TEST(view_debuggee, no_string_steers_the_terminal_or_passes_for_another_line) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_probe.exe"});
  for (const char* colour : {"--color=never", "--color=always"}) {
    for (bool children : {false, true}) {
      SCOPED_TRACE(std::string(colour) + (children ? " --children" : ""));
      arguments all = {colour, "--output", "view.txt", "--", "view_probe.exe", "strings"};
      if (children) all.insert(all.begin(), "--children");
      program_result result = run_wine(box, "quorrel-view.exe", all);
      EXPECT_EQ(result.exit_code, 0);
      // No quorrel line among them: nothing is coloured.
      std::string shown = read_file(box / "view.txt");
      EXPECT_EQ(steering_bytes(shown), "");
      std::vector<std::string> lines = split_lines(shown, "\r\n");
      // Five strings make six lines: the one with a line feed inside is split, and its second part
      // is marked with "| ".
      ASSERT_EQ(lines.size(), hostile_shown.size());
      std::string pid;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (children) {
          std::smatch prefix;
          ASSERT_TRUE(std::regex_search(line, prefix, std::regex("^\\[[0-9]+\\] "))) << line;
          // Holds the brackets and the blank too, so the check below compares the whole prefix.
          if (i == 0) pid = prefix.str();
          EXPECT_EQ(prefix.str(), pid) << "every line under the sender's own pid";
          // The match refers to characters inside line, so prefix must not be read again once line
          // has been overwritten.
          line = prefix.suffix();
        }
        EXPECT_EQ(line, hostile_shown[i]);
      }
    }
  }
  program_result json = run_wine(box, "quorrel-view.exe",
                                {"--json", "--output", "view.json", "--", "view_probe.exe", "strings"});
  EXPECT_EQ(json.exit_code, 0);
  std::vector<std::string> objects = split_lines(read_file(box / "view.json"), "\n");
  ASSERT_EQ(objects.size(), hostile_json.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    std::size_t raw = objects[i].find(",\"raw\":");
    ASSERT_NE(raw, std::string::npos) << objects[i];
    // The key with its comma and colon is 7 characters long, so the rest is the value and the
    // closing brace. The time and process id before it vary from run to run and are passed over.
    EXPECT_EQ(objects[i].substr(raw + 7), hostile_json[i] + "}");
  }
}

// The lines of one process in a monitor's output, without their "[pid] ".
std::vector<std::string> lines_of(const std::string& shown, const std::string& pid) {
  std::vector<std::string> lines;
  // The bracket on either side keeps process id 12 from matching a line of 123. The cut is the
  // id's length plus 3, for the two brackets and the blank.
  for (const std::string& line : split_lines(shown, "\r\n"))
    if (line.rfind("[" + pid + "] ", 0) == 0) lines.push_back(line.substr(pid.size() + 3));
  return lines;
}

TEST(view_listen, strings_of_programs_without_a_debugger_with_their_process_id) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_host.exe"});
  {
    wine_process monitor(box, "monitor", "quorrel-view.exe",
                         {"--listen", "--for", "6", "--output", "listen.txt"});
    // The host may start only once the monitor listens, or its strings could be sent before there
    // is anyone to receive them.
    ASSERT_TRUE(wait_for_error_text(monitor, "listening")) << monitor.standard_error();

    // Runs while the first monitor still holds the channel. Its exit code is 1, apart from the 2
    // that a wrong option gives.
    program_result second = run_wine(box, "quorrel-view.exe", {"--listen", "--for", "1"});
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_NE(second.standard_error.find("another monitor"), std::string::npos)
        << second.standard_error;
    EXPECT_EQ(split_lines(second.standard_error, "\r\n").size(), 1u) << second.standard_error;

    program_result host = run_wine(box, "view_host.exe", {"0", "1"});
    EXPECT_EQ(host.exit_code, 0);
    program_result ended = monitor.wait();  // by --for, well before the run's time limit
    EXPECT_EQ(ended.exit_code, 0) << ended.standard_error;
    // Only lines under the host's own process id are compared, as the channel is system-wide and
    // other programs may write to it.
    expect_lines(lines_of(read_file(box / "listen.txt"), std::to_string(host_pid(host.standard_output))),
                 host_strings(1));
  }
  {
    // The channel is free again; --count ends the monitor.
    wine_process monitor(box, "counted", "quorrel-view.exe",
                         {"--listen", "--count", "3", "--level", "error", "--only-quorrel",
                          "--output", "counted.txt"});
    ASSERT_TRUE(wait_for_error_text(monitor, "listening")) << monitor.standard_error();
    program_result host = run_wine(box, "view_host.exe", {"0", "1"});
    program_result ended = monitor.wait();
    EXPECT_EQ(ended.exit_code, 0) << ended.standard_error;
    std::vector<host_string> sent = host_strings(1);
    // Level error with --only-quorrel admits levels 1 and 2: net.http 1, net.http 2, then network
    // 1, which stands at index 6. The count of 3 ends the monitor there, before network 2, so it
    // counts strings that pass the filters, not strings received.
    expect_lines(lines_of(read_file(box / "counted.txt"), std::to_string(host_pid(host.standard_output))),
                 {sent[0], sent[1], sent[6]});
  }
}

// "none" can be no process id, so lines_of finds nothing for it and the comparison fails.
std::string probe_pid(const std::string& standard_output) {
  std::smatch match;
  return std::regex_search(standard_output, match, std::regex("probe pid ([0-9]+)")) ? match[1].str()
                                                                                     : "none";
}

TEST(view_listen, each_string_once_under_its_own_pid_and_marked_when_it_has_lines) {
  sandbox box;
  box.install({"quorrel-view.exe", "view_probe.exe"});
  // The 8 seconds must cover both probe runs, which come one after the other while this monitor
  // listens.
  wine_process monitor(box, "monitor", "quorrel-view.exe",
                       {"--listen", "--for", "8", "--color=never", "--output", "listen.txt"});
  ASSERT_TRUE(wait_for_error_text(monitor, "listening")) << monitor.standard_error();
  // A writer that signals data ready without writing must not bring back the
  // string before it, under that string's pid.
  program_result poke = run_wine(box, "view_probe.exe", {"poke"});
  // The probe ends with 94 or 95 if it cannot open the channel's events or the buffer does not
  // become free. Its empty signal was then never sent, and the lines below would prove nothing.
  EXPECT_EQ(poke.exit_code, 0);
  program_result strings = run_wine(box, "view_probe.exe", {"strings"});
  EXPECT_EQ(strings.exit_code, 0);
  program_result ended = monitor.wait();
  EXPECT_EQ(ended.exit_code, 0) << ended.standard_error;

  // Other programs of the test run may write to the channel meanwhile.
  std::string shown = read_file(box / "listen.txt");
  // Exactly two lines: had the empty signal made the monitor read the buffer again, "before poke"
  // would stand here twice.
  EXPECT_EQ(lines_of(shown, probe_pid(poke.standard_output)),
            (std::vector<std::string>{"before poke", "after poke"}));
  EXPECT_EQ(lines_of(shown, probe_pid(strings.standard_output)), hostile_shown);
  // Looks through the whole file, not only the lines of the two probes.
  EXPECT_EQ(steering_bytes(shown), "");  // whoever else wrote
}

}  // namespace
