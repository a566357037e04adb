// The viewer's filters: level, logger prefix, text and quorrel lines only.
#include <gtest/gtest.h>

#include <string>

#include "view/string_filter.h"

namespace quorrel_view {
namespace {

// Turns a row's few settings into the options that admits() applies to the parse of that row's
// string. A max_level of 0 sets no level limit and an empty list restricts nothing, so a row can
// test one rule alone: filter(0, {"net"}) checks loggers only.
filter_options filter(int max_level, std::vector<std::string> loggers = {},
                      std::vector<std::string> grep = {}, bool only_quorrel = false) {
  filter_options made;
  made.max_level = max_level;
  made.logger_prefixes = std::move(loggers);
  made.grep = std::move(grep);
  made.only_quorrel = only_quorrel;
  return made;
}

// Levels count upwards as they get less severe, and a line passes when its number is at most
// max_level: WARN is 3, so it passes filter(3) and is dropped by filter(2). UNKNOWN has no place
// in that order and passes only at 5.
TEST(string_filter, admits_by_level_logger_text_and_kind) {
  // This logger is below "net" by a dot, while "network" in the next string merely begins with the
  // same letters. Prefix "net" must take the first and drop the second.
  const std::string warn_net_http = "20240105 13:07:09 WARN [net.http] -- slow GET\r\n";
  const std::string debug_network = "20240105 13:07:09 DEBUG [network] -- probe\r\n";
  const std::string unknown_net = "20240105 13:07:09 UNKNOWN [net] -- level 7\r\n";
  const std::string fatal_root = "20240105 13:07:09 FATAL [*] -- down\r\n";
  // Having no level or logger, this string passes both of those filters. Only only_quorrel or a
  // grep that finds nothing in it drops it.
  const std::string other = "some other program's string\n";
  const struct {
    const char* what;
    filter_options filter;
    // A reference, so the rows share the strings above instead of copying them.
    const std::string& text;
    bool shown;
  } cases[] = {
      {"no filter", {}, warn_net_http, true},
      {"no filter, other string", {}, other, true},
      {"level: as severe", filter(3), warn_net_http, true},
      {"level: more severe", filter(3), fatal_root, true},
      {"level: less severe", filter(2), warn_net_http, false},
      {"level: debug keeps debug", filter(5), debug_network, true},
      {"level: UNKNOWN passes only debug", filter(5), unknown_net, true},
      {"level: UNKNOWN dropped below debug", filter(4), unknown_net, false},
      {"level: UNKNOWN dropped at fatal", filter(1), unknown_net, false},
      {"level: other strings pass", filter(1), other, true},
      {"level: other strings dropped with only-quorrel", filter(1, {}, {}, true), other, false},
      {"only-quorrel keeps quorrel lines", filter(0, {}, {}, true), fatal_root, true},
      {"logger: descendant", filter(0, {"net"}), warn_net_http, true},
      {"logger: exact", filter(0, {"net"}), unknown_net, true},
      {"logger: not a dotted descendant", filter(0, {"net"}), debug_network, false},
      {"logger: longer prefix", filter(0, {"net.http"}), warn_net_http, true},
      {"logger: deeper prefix", filter(0, {"net.http.x"}), warn_net_http, false},
      {"logger: partial component", filter(0, {"net.ht"}), warn_net_http, false},
      {"logger: any of several", filter(0, {"db", "network"}), debug_network, true},
      {"logger: root by its name", filter(0, {"*"}), fatal_root, true},
      {"logger: other strings pass", filter(0, {"net"}), other, true},
      {"grep: in the message", filter(0, {}, {"slow"}), warn_net_http, true},
      {"grep: in the header", filter(0, {}, {"WARN [net"}), warn_net_http, true},
      {"grep: case matters", filter(0, {}, {"SLOW"}), warn_net_http, false},
      {"grep: all must match", filter(0, {}, {"slow", "POST"}), warn_net_http, false},
      {"grep: other strings too", filter(0, {}, {"other"}), other, true},
      {"grep: other strings dropped", filter(0, {}, {"nothing"}), other, false},
      {"grep: not the line ending", filter(0, {}, {"GET\r"}), warn_net_http, false},
  };
  for (const auto& c : cases) {
    // The row's name is printed on failure, as the texts repeat between rows.
    EXPECT_EQ(admits(c.filter, parse_debug_string(c.text)), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace quorrel_view
