// The viewer's filters: level, logger prefix, text and quorrel lines only.
#include <gtest/gtest.h>

#include <string>

#include "string_filter.h"

namespace quorrel_view {
namespace {

filter_options with_level(int level) {
  filter_options filter;
  filter.max_level = level;
  return filter;
}

filter_options with_loggers(std::vector<std::string> prefixes) {
  filter_options filter;
  filter.logger_prefixes = std::move(prefixes);
  return filter;
}

filter_options with_grep(std::vector<std::string> texts) {
  filter_options filter;
  filter.grep = std::move(texts);
  return filter;
}

filter_options only_quorrel(filter_options filter) {
  filter.only_quorrel = true;
  return filter;
}

TEST(string_filter, admits_by_level_logger_text_and_kind) {
  const std::string warn_net_http = "20240105 13:07:09 WARN [net.http] -- slow GET\r\n";
  const std::string debug_network = "20240105 13:07:09 DEBUG [network] -- probe\r\n";
  const std::string unknown_net = "20240105 13:07:09 UNKNOWN [net] -- level 7\r\n";
  const std::string fatal_root = "20240105 13:07:09 FATAL [*] -- down\r\n";
  const std::string other = "some other program's string\n";
  const struct {
    const char* what;
    filter_options filter;
    const std::string& text;
    bool shown;
  } cases[] = {
      {"no filter", {}, warn_net_http, true},
      {"no filter, other string", {}, other, true},
      {"level: as severe", with_level(3), warn_net_http, true},
      {"level: more severe", with_level(3), fatal_root, true},
      {"level: less severe", with_level(2), warn_net_http, false},
      {"level: debug keeps debug", with_level(5), debug_network, true},
      {"level: UNKNOWN passes only debug", with_level(5), unknown_net, true},
      {"level: UNKNOWN dropped below debug", with_level(4), unknown_net, false},
      {"level: UNKNOWN dropped at fatal", with_level(1), unknown_net, false},
      {"level: other strings pass", with_level(1), other, true},
      {"level: other strings dropped with only-quorrel", only_quorrel(with_level(1)), other, false},
      {"only-quorrel keeps quorrel lines", only_quorrel({}), fatal_root, true},
      {"logger: descendant", with_loggers({"net"}), warn_net_http, true},
      {"logger: exact", with_loggers({"net"}), unknown_net, true},
      {"logger: not a dotted descendant", with_loggers({"net"}), debug_network, false},
      {"logger: longer prefix", with_loggers({"net.http"}), warn_net_http, true},
      {"logger: deeper prefix", with_loggers({"net.http.x"}), warn_net_http, false},
      {"logger: partial component", with_loggers({"net.ht"}), warn_net_http, false},
      {"logger: any of several", with_loggers({"db", "network"}), debug_network, true},
      {"logger: root by its name", with_loggers({"*"}), fatal_root, true},
      {"logger: other strings pass", with_loggers({"net"}), other, true},
      {"grep: in the message", with_grep({"slow"}), warn_net_http, true},
      {"grep: in the header", with_grep({"WARN [net"}), warn_net_http, true},
      {"grep: case matters", with_grep({"SLOW"}), warn_net_http, false},
      {"grep: all must match", with_grep({"slow", "POST"}), warn_net_http, false},
      {"grep: other strings too", with_grep({"other"}), other, true},
      {"grep: other strings dropped", with_grep({"nothing"}), other, false},
      {"grep: not the line ending", with_grep({"GET\r"}), warn_net_http, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(admits(c.filter, parse_debug_string(c.text)), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace quorrel_view
