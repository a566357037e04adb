// The lines that a host's run left in each output, without their line ends:
// the log file (CR LF), standard output (CR CR LF) and the debugger channel (one
// string per line, ending in CR LF).
#pragma once

#include <string>
#include <vector>

#include "wine_run.h"

namespace wine_test {

inline std::vector<std::string> file_lines(const fs::path& path) {
  return split_lines(read_file(path), "\r\n");
}

inline std::vector<std::string> standard_output_lines(const std::string& text) {
  return split_lines(text, "\r\r\n");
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

}  // namespace wine_test
