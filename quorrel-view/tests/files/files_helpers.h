// What the file source's Wine tests share: the two trees, Windows paths of
// the sandbox, and reading the viewer's JSON lines back.
#pragma once

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "wine_run.h"

namespace files_test {

namespace fs = std::filesystem;

struct tree {
  const char* name;
  fs::path bin;
};

// The win32 tree, and the win64 tree when it is built.
inline std::vector<tree> trees() {
  std::vector<tree> found = {{"win32", fs::path(QUORREL_WIN32_DIR) / "bin"}};
  fs::path win64 = fs::path(QUORREL_WIN64_DIR) / "bin";
  if (!std::string(QUORREL_WIN64_DIR).empty() && fs::exists(win64 / "quorrel-view.exe"))
    found.push_back({"win64", win64});
  return found;
}

// The Windows name of a path in the sandbox (Wine's Z: drive is /).
inline std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text) if (c == '/') c = '\\';
  return text;
}

// One JSON object of the viewer's output: its string values, unescaped.
inline std::map<std::string, std::string> json_fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  static const std::regex field("\"([a-z_]+)\":\"((?:[^\"\\\\]|\\\\.)*)\"");
  for (std::sregex_iterator at(line.begin(), line.end(), field), end; at != end; ++at) {
    std::string value, raw = (*at)[2];
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        value += raw[i];
        continue;
      }
      char c = raw[++i];
      value += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    fields[(*at)[1]] = value;
  }
  return fields;
}

// The lines of the viewer's JSON output, parsed.
inline std::vector<std::map<std::string, std::string>> json_output(const std::string& text) {
  std::vector<std::map<std::string, std::string>> objects;
  for (const std::string& line : wine_test::split_lines(text, "\n"))
    if (!line.empty()) objects.push_back(json_fields(line));
  return objects;
}

// The number of files_host.exe's "line N" (and "line N\r\nsecond part"); -1
// for any other message.
inline long line_number(const std::string& message) {
  static const std::regex line("line ([0-9]+)(\r\nsecond part)?");
  std::smatch match;
  if (!std::regex_match(message, match, line)) return -1;
  long n = std::stol(match[1]);
  bool multi = match[2].matched;
  return multi == (n % 7 == 0) ? n : -1;
}

}  // namespace files_test
