// Parsing quorrel's line format out of a debugger-channel string.
#include "quorrel_line.h"

namespace quorrel_view {
namespace {

constexpr std::string_view level_names[] = {"UNKNOWN", "FATAL", "ERROR", "WARN", "INFO", "DEBUG"};
constexpr std::string_view name_end = "] -- ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "YYYYMMDD hh:mm:ss": digits where digits belong; the values are not judged,
// the library prints whatever the clock says.
bool is_stamp(std::string_view text) {
  constexpr std::string_view shape = "dddddddd dd:dd:dd";
  if (text.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !is_digit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

// Drops one line ending; reports whether there was one.
bool strip_line_ending(std::string_view& text) {
  // CR LF is tried first so that it goes as one ending; tested singly, the LF would go and leave
  // the CR behind. Only one ending is dropped: "a\n\n" keeps "a\n".
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
    text.remove_suffix(2);
    return true;
  }
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
    return true;
  }
  return false;
}

}  // namespace

int level_from_name(std::string_view name) {
  for (int level = 0; level <= debug_level; ++level) {
    if (name == level_names[level]) return level;
  }
  return -1;
}

parsed_string parse_debug_string(std::string_view text) {
  parsed_string parsed;
  parsed.cut = !strip_line_ending(text);
  parsed.text = text;
  if (!is_stamp(text) || text.size() < 18 || text[17] != ' ') return parsed;

  std::string_view rest = text.substr(18);
  std::size_t level_end = rest.find(' ');
  if (level_end == std::string_view::npos) return parsed;
  int level = level_from_name(rest.substr(0, level_end));
  if (level < 0) return parsed;
  std::string_view after_level = rest.substr(level_end + 1);
  if (after_level.empty() || after_level.front() != '[') return parsed;
  std::size_t separator = after_level.find(name_end, 1);
  if (separator == std::string_view::npos) return parsed;

  parsed.is_quorrel = true;
  parsed.stamp = text.substr(0, 17);
  parsed.level = level;
  parsed.level_name = rest.substr(0, level_end);
  parsed.logger = after_level.substr(1, separator - 1);
  parsed.message = after_level.substr(separator + name_end.size());
  return parsed;
}

}  // namespace quorrel_view
