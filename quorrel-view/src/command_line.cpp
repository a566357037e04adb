// Quoting arguments for CreateProcess.
#include "command_line.h"

namespace quorrel_view {
namespace {

void append_quoted(std::string& line, const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows: the trailing backslashes must not escape it.
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

std::string join_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    append_quoted(line, argument);
  }
  return line;
}

}  // namespace quorrel_view
