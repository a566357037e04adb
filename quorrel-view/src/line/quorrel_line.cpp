// Parsing quorrel's line (output/line_shape.h) out of a debugger-channel string.
#include "line/quorrel_line.h"

#include "line/byte_search.h"
#include "output/line_shape.h"

namespace quorrel_view {
namespace {

namespace shape = quorrel::line_shape;

// Drops one line ending; reports whether there was one.
bool strip_line_ending(std::string_view& text) {
  if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') {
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
  // The first byte tells the names apart; the rest is compared byte by byte
  // (every line's level is read, and memcmp is a call into the C run-time).
  int level = -1;
  switch (name.empty() ? '\0' : name[0]) {
    case 'U': level = unknown_level; break;
    case 'F': level = fatal_level; break;
    case 'E': level = 2; break;
    case 'W': level = 3; break;
    case 'I': level = 4; break;
    case 'D': level = debug_level; break;
    default: return -1;
  }
  std::string_view expected = shape::level_names[level];
  if (name.size() != expected.size()) return -1;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] != expected[i]) return -1;
  return level;
}

parsed_string parse_debug_string(std::string_view text) {
  parsed_string parsed;
  parsed.cut = !strip_line_ending(text);
  parsed.text = text;
  std::size_t stamp = shape::stamp_length(text);
  static_assert(shape::after_stamp.size() == 1);
  if (stamp == 0 || stamp >= text.size() || text[stamp] != shape::after_stamp[0]) return parsed;

  std::string_view rest = text.substr(stamp + shape::after_stamp.size());
  std::size_t level_end = find_text(rest, shape::name_opening);
  if (level_end == std::string_view::npos) return parsed;
  int level = level_from_name(rest.substr(0, level_end));
  if (level < 0) return parsed;
  std::string_view after_level = rest.substr(level_end + shape::name_opening.size());
  std::size_t separator = find_text(after_level, shape::name_end);
  if (separator == std::string_view::npos) return parsed;

  parsed.is_quorrel = true;
  parsed.stamp = text.substr(0, stamp);
  parsed.level = level;
  parsed.level_name = rest.substr(0, level_end);
  parsed.logger = after_level.substr(0, separator);
  parsed.message = after_level.substr(separator + shape::name_end.size());
  return parsed;
}

header_offsets offsets_of(const parsed_string& quorrel_line) {
  const char* start = quorrel_line.text.data();
  header_offsets header;
  header.level = quorrel_line.level;
  header.stamp_end = quorrel_line.stamp.size();
  header.level_name_end = static_cast<std::size_t>(quorrel_line.level_name.data() - start) +
                          quorrel_line.level_name.size();
  header.logger_start = static_cast<std::size_t>(quorrel_line.logger.data() - start);
  header.logger_end = header.logger_start + quorrel_line.logger.size();
  header.message_start = static_cast<std::size_t>(quorrel_line.message.data() - start);
  return header;
}

parsed_string parse_with_header(std::string_view text, const header_offsets& header) {
  parsed_string parsed;
  parsed.cut = !strip_line_ending(text);
  parsed.text = text;
  parsed.is_quorrel = true;
  parsed.stamp = text.substr(0, header.stamp_end);
  std::size_t level_start = header.stamp_end + shape::after_stamp.size();
  parsed.level = header.level;
  parsed.level_name = text.substr(level_start, header.level_name_end - level_start);
  parsed.logger = text.substr(header.logger_start, header.logger_end - header.logger_start);
  parsed.message = text.substr(header.message_start);
  return parsed;
}

}  // namespace quorrel_view
