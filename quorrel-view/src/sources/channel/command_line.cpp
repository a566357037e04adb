// Quoting arguments for CreateProcess.
#include "sources/channel/command_line.h"

namespace quorrel_view {
namespace {

template <class Char>
bool needs_quotes(const std::basic_string<Char>& argument) {
  if (argument.empty()) return true;
  for (Char c : argument) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"') return true;
  }
  return false;
}

template <class Char>
void append_quoted(std::basic_string<Char>& line, const std::basic_string<Char>& argument) {
  if (!needs_quotes(argument)) {
    line += argument;
    return;
  }
  line += Char('"');
  std::size_t backslashes = 0;
  for (Char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, Char('\\'));
    backslashes = 0;
    line += c;
  }
  // The closing quote follows: the trailing backslashes must not escape it.
  line.append(backslashes * 2, Char('\\'));
  line += Char('"');
}

}  // namespace

template <class Char>
std::basic_string<Char> join_command_line(const std::vector<std::basic_string<Char>>& arguments) {
  std::basic_string<Char> line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line += Char(' ');
    append_quoted(line, argument);
  }
  return line;
}

template std::string join_command_line(const std::vector<std::string>&);
template std::wstring join_command_line(const std::vector<std::wstring>&);
template std::u16string join_command_line(const std::vector<std::u16string>&);

}  // namespace quorrel_view
