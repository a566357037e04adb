// The lines that a host's run left in each output, without their line ends:
// the log file (CR LF), standard output (CR CR LF, or a terminal's lines) and
// the debugger channel (one string per line, ending in CR LF).
#pragma once

#include <algorithm>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "output/line_shape.h"
#include "wine_run.h"

namespace wine_test {

// The name that a line carries for a level.
inline std::string level_name(int level) {
  return std::string(quorrel::line_shape::level_name(level));
}

inline std::vector<std::string> file_lines(const fs::path& path) {
  return split_lines(read_file(path), "\r\n");
}

inline std::vector<std::string> standard_output_lines(const std::string& text) {
  return split_lines(text, "\r\r\n");
}

// The lines that reached a terminal, less Wine's console escape sequences
// ("ESC [ ... letter") and every CR; script's own first and last lines stay.
inline std::vector<std::string> terminal_lines(const std::string& typescript) {
  static const std::regex escape("\x1b\\[[0-9;?]*[A-Za-z]");
  std::string text = std::regex_replace(typescript, escape, "");
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return split_lines(text, "\n");
}

// Strings that do not end in CR LF are kept whole, so that a comparison shows them.
inline std::vector<std::string> debugger_lines(const std::vector<std::string>& strings) {
  std::vector<std::string> lines;
  for (const auto& text : strings) {
    bool ends = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    lines.push_back(ends ? text.substr(0, text.size() - 2) : text);
  }
  return lines;
}

// The one regular file in dir, or an empty path when there is not exactly one.
inline fs::path only_file(const fs::path& dir) {
  std::vector<fs::path> files = files_in(dir);
  return files.size() == 1 ? files.front() : fs::path();
}

// The local time that text gives when it matches pattern, whose six groups
// are the year, month, day, hour, minute and second; -1 when text does not
// match or a field is out of its range.
inline std::time_t local_time_in(const std::string& text, const std::regex& pattern) {
  std::smatch parts;
  if (!std::regex_match(text, parts, pattern)) return -1;
  std::tm local = {};
  local.tm_year = std::stoi(parts[1]) - 1900;
  local.tm_mon = std::stoi(parts[2]) - 1;
  local.tm_mday = std::stoi(parts[3]);
  local.tm_hour = std::stoi(parts[4]);
  local.tm_min = std::stoi(parts[5]);
  local.tm_sec = std::stoi(parts[6]);
  local.tm_isdst = -1;
  std::tm given = local;
  std::time_t time = std::mktime(&local);
  bool normal = local.tm_mon == given.tm_mon && local.tm_mday == given.tm_mday &&
                local.tm_hour == given.tm_hour && local.tm_min == given.tm_min &&
                local.tm_sec == given.tm_sec;
  return normal ? time : -1;
}

}  // namespace wine_test
