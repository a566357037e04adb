// Which debugger-channel strings the viewer shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "line/quorrel_line.h"

namespace quorrel_view {

struct filter_options {
  // Quorrel lines at this level or more severe (1 FATAL .. 5 DEBUG); 0: no
  // level filter. An UNKNOWN line passes only at 5: the levels that print as
  // UNKNOWN are in practice a host's own levels beyond DEBUG (6, 7, ...), so
  // only the filter that keeps every named level keeps them too.
  int max_level = 0;
  // Quorrel lines whose logger is one of these or below one of them ("net"
  // keeps "net" and "net.http", not "network"); empty: every logger.
  std::vector<std::string> logger_prefixes;
  // Strings that contain every one of these, byte for byte (quorrel lines and
  // others alike, searched in the whole string without its line ending).
  std::vector<std::string> grep;
  // Drop the strings that are not quorrel lines; without it they pass the
  // level and logger filters (which only quorrel lines can be judged by).
  bool only_quorrel = false;
};

// True when the viewer shows this string.
bool admits(const filter_options& filter, const parsed_string& parsed);

// False when filter admits every string.
bool filters_any(const filter_options& filter);

// True when logger is prefix or a dotted descendant of it.
bool logger_under(std::string_view logger, std::string_view prefix);

}  // namespace quorrel_view
