// The shipped collector configurations for quorrel's log files: rsyslog's
// (imfile) end to end against files that the real DLL writes under Wine, in
// both architectures, one still being written while rsyslog restarts; and the
// regular expression for agents that take a parser pattern.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host_cases.h"
#include "rsyslog_server.h"
#include "viewer_run.h"
#include "wine_run.h"

namespace {

using namespace forward_test;
using wine_test::program_result;
using wine_test::sandbox;
using wine_test::wine_process;

// One case serves both ways: the test encodes it for forward_host and later compares the fields
// that rsyslog parsed with the same values.
struct file_case {
  int level;
  std::string name, message;
};

const std::vector<file_case> file_cases = {
    {1, "net.http", "fatal"},
    {2, "net.http", "error"},
    {3, "net.http", "warn"},
    {4, "net.http", "info"},
    {5, "net.http", "debug"},
    {7, "net.http", "unknown"},
    {4, "a[b]c", "brackets in the name"},
    {4, "x]", "a name that ends in a bracket"},
    {4, "n", "the separator ] -- inside the message"},
    {4, "n", "high \xe9\xff\x80 bytes \xc3\xa9"},
    {4, "", std::string(9000, 'z')},  // the root logger; cut to 8191 bytes
    {4, "n", "two\nlines"},
    {4, "n", "a tab\tand blanks at the end  "},
};

TEST(collect, rsyslog_reads_log_files_of_both_architectures_into_fields) {
  if (!rsyslog_installed())
    GTEST_SKIP() << "rsyslogd is not installed (tools/setup.sh installs it)";
  for (const char* bin : {QUORREL_WIN32_DIR "/bin", QUORREL_WIN64_DIR "/bin"}) {
    SCOPED_TRACE(bin);
    if (!wine_test::fs::exists(wine_test::fs::path(bin) / "forward_host.exe")) {
      ADD_FAILURE() << "no build of forward_host.exe in " << bin;
      continue;
    }
    sandbox box{wine_test::fs::path(bin)};
    box.install({"forward_host.exe"});
    std::string cases;
    for (const file_case& c : file_cases)
      cases += "q " + std::to_string(c.level) + " " + hex(c.name) + " " + hex(c.message) + "\n";
    std::ofstream(box / "cases.txt", std::ios::binary) << cases;

    rsyslog_server rsyslog(box.dir(), shipped_config("rsyslog-files.conf", box.dir(), 0),
                           box / "files.json");
    ASSERT_TRUE(rsyslog.start()) << rsyslog.log();
    wine_process host(box, "host", "forward_host.exe", {"file", ".", "cases.txt", "go"});
    // The file is still open: every line but the last arrives as it is
    // written, the last once imfile's read timeout has passed.
    ASSERT_TRUE(rsyslog.wait_for(file_cases.size(), 30)) << rsyslog.log();
    // A restart in the middle: rsyslog goes on from the position it kept, so
    // that no line arrives twice (counted below) and the later one arrives.
    rsyslog.stop();
    ASSERT_TRUE(rsyslog.start()) << rsyslog.log();
    std::ofstream(box / "go") << "go";
    program_result ended = host.wait();
    EXPECT_EQ(ended.exit_code, 0);
    ASSERT_TRUE(rsyslog.wait_for(file_cases.size() + 1, 30)) << rsyslog.log();
    rsyslog.stop();

    // The positions went to the configuration's work directory (here the
    // box); without one, rsyslog puts them in "/", which an unprivileged
    // rsyslog cannot write, and after a restart sends every line again.
    std::vector<wine_test::fs::path> logs, positions;
    for (const auto& file : wine_test::files_in(box.dir())) {
      if (file.extension() == ".log") logs.push_back(file);
      if (file.filename().string().rfind("imfile-state:", 0) == 0) positions.push_back(file);
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(positions.size(), 1u);
    std::vector<received> got = rsyslog.messages();
    ASSERT_EQ(got.size(), file_cases.size() + 1);
    std::vector<file_case> expected = file_cases;
    expected.push_back({3, "late", "after GO"});
    const std::regex stamp("[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].name + ": " + expected[i].message.substr(0, 40));
      EXPECT_EQ(got[i]["file"], logs[0].string());
      EXPECT_TRUE(std::regex_match(got[i]["time"], stamp)) << got[i]["time"];
      EXPECT_EQ(got[i]["level"], level_name(expected[i].level));
      EXPECT_EQ(got[i]["logger"], expected[i].name.empty() ? "*" : expected[i].name);
      EXPECT_EQ(got[i]["message"], expected[i].message.substr(0, 8191));
    }
  }
}

// quorrel-line.regex as ECMAScript: names dropped, '.' across line feeds.
std::regex shipped_pattern() {
  std::string pattern = wine_test::read_file(wine_test::fs::path(QUORREL_SOURCE_DIR) /
                                             "packaging/collect/quorrel-line.regex");
  while (!pattern.empty() && (pattern.back() == '\n' || pattern.back() == '\r')) pattern.pop_back();
  // The next statement cuts four characters off blindly, so the pattern has to begin with exactly
  // this flag. rfind from position 0 looks at the start alone.
  EXPECT_EQ(pattern.rfind("(?s)", 0), 0u);
  // std::regex knows neither inline flags nor named groups. Turning each "(?P<name>" into "("
  // keeps the groups capturing and in order, so they can be read by number.
  pattern = std::regex_replace(pattern.substr(4), std::regex("\\(\\?P<[a-z]+>"), "(");
  // In ECMAScript '.' stops at a line end, so the lazy ".*?" becomes "[\s\S]*?" to let a message
  // span lines. A dot written in another form would stay as it is.
  pattern = std::regex_replace(pattern, std::regex("\\.\\*\\?"), "[\\s\\S]*?");
  return std::regex(pattern);
}

TEST(collect, the_regular_expression_reads_every_field) {
  const std::regex line = shipped_pattern();
  // The name ends at the first "] -- ": "[x]] -- m" gives "x]", while "[n] -- a ] -- b" gives "n"
  // and leaves the second separator in the message. A final CR belongs to no field.
  const struct {
    std::string text;
    std::vector<std::string> fields;  // time, level, logger, message; none: no match
  } cases[] = {
      {"20240105 13:07:09 INFO [net.http] -- hello\r",
       {"20240105 13:07:09", "INFO", "net.http", "hello"}},
      {"20240105 13:07:09 WARN [*] -- no CR", {"20240105 13:07:09", "WARN", "*", "no CR"}},
      {"100000105 13:07:09 DEBUG [n] -- a five-digit year",
       {"100000105 13:07:09", "DEBUG", "n", "a five-digit year"}},
      {"20240105 100:07:09 ERROR [n] -- a wide hour",
       {"20240105 100:07:09", "ERROR", "n", "a wide hour"}},
      {"20240105 13:07:09 FATAL [a[b]c] -- x", {"20240105 13:07:09", "FATAL", "a[b]c", "x"}},
      {"20240105 13:07:09 INFO [x]] -- m", {"20240105 13:07:09", "INFO", "x]", "m"}},
      {"20240105 13:07:09 INFO [n] -- a ] -- b\r", {"20240105 13:07:09", "INFO", "n", "a ] -- b"}},
      {"20240105 13:07:09 UNKNOWN [] -- \r", {"20240105 13:07:09", "UNKNOWN", "", ""}},
      {"20240105 13:07:09 INFO [n] -- two\nlines\r",
       {"20240105 13:07:09", "INFO", "n", "two\nlines"}},
      {"20240105 13:07:09 INFO [n] -- caf\xe9\r", {"20240105 13:07:09", "INFO", "n", "caf\xe9"}},
      {"2024015 13:07:09 INFO [n] -- short date", {}},
      {"20240105 13:07:09 NOTICE [n] -- no such level", {}},
      {"20240105 13:07:09 INFO n -- no brackets", {}},
      {"continued line", {}},
  };
  for (const auto& c : cases) {
    std::smatch match;
    bool matched = std::regex_match(c.text, match, line);
    EXPECT_EQ(matched, !c.fields.empty()) << c.text;
    // A wrong outcome is already reported above; going on would read groups that were not matched
    // or index an empty list of fields.
    if (!matched || c.fields.empty()) continue;
    // match[0] is the whole line, so field i is group i + 1.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(match[i + 1], c.fields[i]) << c.text;
  }
}

}  // namespace
