// The viewer's arguments: what each option sets, and one-line errors for bad ones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "options/view_options.h"

namespace quorrel_view {
namespace {

using arguments = std::vector<std::string>;

// Goes through the spellings of an option: value as the next argument, value after "=", repeated
// options, and the "--" that ends the viewer's own.
TEST(view_options, good_arguments) {
  parse_result r = parse_arguments({"--level", "Warn", "--logger", "net", "--logger", "db",
                                    "--grep", "GET", "--only-quorrel", "--json", "--color=never",
                                    "--children", "--output", "out.txt", "--stats", "--", "host.exe",
                                    "--level", "x"});
  ASSERT_EQ(r.error, "");
  // Refers into r, which is assigned again below; from then on o shows the later result, so the
  // checks of this first case have to come before that.
  const view_options& o = r.options;
  EXPECT_EQ(o.mode, view_mode::debuggee);
  // After "--" nothing is read as an option: this --level belongs to the program and leaves the
  // filter at Warn.
  EXPECT_EQ(o.debuggee.program, (arguments{"host.exe", "--level", "x"}));
  EXPECT_EQ(o.debuggee.program_at, 16u);  // where the wide arguments of the program start
  EXPECT_EQ(o.filter.max_level, 3);
  EXPECT_EQ(o.filter.logger_prefixes, (arguments{"net", "db"}));
  EXPECT_EQ(o.filter.grep, arguments{"GET"});
  EXPECT_TRUE(o.filter.only_quorrel && o.json && o.debuggee.children && o.stats);
  EXPECT_EQ(o.colour, colour_choice::never);
  EXPECT_EQ(o.output_file, "out.txt");

  r = parse_arguments({"--listen", "--for", "30", "--count", "5", "--color", "always"});
  // A bare --color takes no value from the next argument, so "always" is left over and taken for a
  // program without its "--".
  ASSERT_EQ(r.error, "'always' is not an option: put -- before the program (see --help)");
  r = parse_arguments({"--listen", "--for", "30", "--count", "5", "--colour=always"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.mode, view_mode::listen);
  EXPECT_EQ(r.options.listen.for_seconds, 30u);
  EXPECT_EQ(r.options.listen.count, 5u);
  EXPECT_EQ(r.options.colour, colour_choice::always);
  // With no --level given the limit stays 0, which the filter takes as none.
  EXPECT_EQ(r.options.filter.max_level, 0);

  r = parse_arguments({"--level=error", "--logger=a=b", "--output=x", "--color", "--listen"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.filter.max_level, 2);
  // Only the first "=" separates name and value; the second belongs to the logger's name.
  EXPECT_EQ(r.options.filter.logger_prefixes, arguments{"a=b"});
  EXPECT_EQ(r.options.output_file, "x");
  EXPECT_EQ(r.options.colour, colour_choice::always);

  EXPECT_TRUE(parse_arguments({"--help"}).options.help);
  // The unknown argument comes first and is reported, although --help follows.
  EXPECT_EQ(parse_arguments({"--bogus", "--help"}).error, "unknown argument '--bogus' (see --help)");
}

TEST(view_options, files_follow_and_service) {
  parse_result r = parse_arguments({"--file", "a.log", "logs", "--json", "--file=b.log"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.mode, view_mode::files);
  // One --file takes the paths up to the next option, and a second --file adds to the list in the
  // order given.
  EXPECT_EQ(r.options.files.paths, (arguments{"a.log", "logs", "b.log"}));
  EXPECT_TRUE(r.options.json);

  r = parse_arguments({"--service", "install", "--service-name", "ship", "--follow", "C:\\logs",
                       "--new", "--state", "s.txt", "--forward", "tcp://host"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.mode, view_mode::follow);
  EXPECT_EQ(r.options.service, service_action::install);
  EXPECT_EQ(r.options.service_name, "ship");
  // Position of the first argument after "--service install", here --service-name.
  EXPECT_EQ(r.options.service_arguments_at, 2u);
  EXPECT_EQ(r.options.files.follow, "C:\\logs");
  EXPECT_TRUE(r.options.files.from_end);
  EXPECT_EQ(r.options.files.state, "s.txt");
  // Removing a service needs nothing else.
  r = parse_arguments({"--service", "uninstall"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.service, service_action::uninstall);
}

// Numbers from 1 to 5 or names in either case; -1 refuses the rest. 0 is refused although it is
// the value of an unset limit, and so is "unknown", although lines can carry that level.
TEST(view_options, levels_by_number_or_name) {
  const struct {
    const char* text;
    int level;
  } cases[] = {{"1", 1}, {"5", 5}, {"fatal", 1}, {"ERROR", 2}, {"Warn", 3}, {"info", 4},
               {"debug", 5}, {"0", -1}, {"6", -1}, {"-1", -1}, {"15", -1}, {"unknown", -1},
               {"warning", -1}, {"", -1}, {" 3", -1}};
  for (const auto& c : cases) EXPECT_EQ(parse_level(c.text), c.level) << c.text;
}

TEST(view_options, bad_arguments_give_one_line) {
  // Besides missing, empty and malformed values, the rows hold options that are good alone but not
  // together: --for or --count belong to --listen, --children to a program, --new and --state to
  // --follow, and a service can be installed only for --follow.
  const arguments cases[] = {
      {},
      {"--level"},
      {"--level", "7", "--listen"},
      {"--logger", "", "--listen"},
      {"--grep"},
      {"--listen", "--for", "0"},
      {"--listen", "--for", "1.5"},
      {"--listen", "--for", "-3"},
      {"--listen", "--for", "99999999999999999999"},
      {"--listen", "--count", "x"},
      {"--listen", "--output"},
      {"--listen", "--color=sometimes"},
      {"--listen", "--children"},
      {"--listen", "--", "host.exe"},
      {"--for", "3", "--", "host.exe"},
      {"--"},
      {"host.exe"},
      {"-x", "--listen"},
      {"--listen", "--json=yes"},
      {"--listen", "--level="},
      {"--listen", "--output="},
      {"--=x", "host.exe"},
      {"--file"},
      {"--file", "--json"},
      {"--file", "a.log", "--listen"},
      {"--follow", "logs", "--follow", "more"},
      {"--follow"},
      {"--file", "a.log", "--new"},
      {"--listen", "--state", "s.txt"},
      {"--service", "start", "--follow", "logs"},
      {"--service", "install", "--file", "a.log"},
      {"--service", "install", "--service-name", "a\\b", "--follow", "logs"},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the quoted arguments identify a failing one; the quotes make an
    // empty argument visible.
    std::ostringstream named;
    for (const auto& a : c) named << "'" << a << "' ";
    parse_result r = parse_arguments(c);
    EXPECT_NE(r.error, "") << named.str();
    // The whole error must fit on one line, even where it quotes the bad argument.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << named.str();
  }
}

TEST(view_options, help_fits_one_screen) {
  std::istringstream help(help_text());
  int lines = 0;
  // Width is checked as the lines are counted, and a last line without a line feed counts too. The
  // bounds are those of a terminal of 80 by 24, with the last column left free.
  for (std::string line; std::getline(help, line); ++lines) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_LE(lines, 24);
}

}  // namespace
}  // namespace quorrel_view
