// Parsing quorrel's line (output/line_shape.h) out of a debugger-channel string.
#include "line/quorrel_line.h"

#include <cstdint>
#include <cstring>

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

// The level whose name starts with c, or -1: the first byte tells the names apart.
int level_by_first_byte(char c) {
  switch (c) {
    case 'U': return unknown_level;
    case 'F': return fatal_level;
    case 'E': return 2;
    case 'W': return 3;
    case 'I': return 4;
    case 'D': return debug_level;
    default: return -1;
  }
}

}  // namespace

int level_from_name(std::string_view name) {
  // The first byte tells the names apart; the rest is compared byte by byte
  // (every line's level is read, and memcmp is a call into the C run-time).
  int level = level_by_first_byte(name.empty() ? '\0' : name[0]);
  if (level < 0) return -1;
  std::string_view expected = shape::level_names[level];
  if (name.size() != expected.size()) return -1;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] != expected[i]) return -1;
  return level;
}

namespace {

// True when the eight bytes are ASCII digits: each has the high half 3, and
// adding 6 does not carry it into 4.
bool eight_digits(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  const std::uint64_t highs = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
  return (word & highs) == threes && ((word + 0x0606060606060606ull) & highs) == threes;
}

// The header as the library writes it nearly always: a stamp of 17 bytes and
// a level name. Returns true only when read_any_header would read the same;
// false leaves the reading to it.
bool read_usual_header(std::string_view text, header_offsets& header) {
  constexpr std::size_t stamp = shape::shortest_stamp;
  // "YYYYMMDD hh:mm:ss", its blank and the level name's first byte.
  if (text.size() < stamp + 2) return false;
  const char* t = text.data();
  // The clock's digits with the colons read as digits: "hh:mm:ss" from the
  // second hour digit on, colons swapped for '0'.
  char clock[8] = {t[10], '0', t[12], t[13], '0', t[15], t[16], t[9]};
  if (!eight_digits(t) || !eight_digits(clock) || t[8] != ' ' || t[11] != ':' || t[14] != ':' ||
      t[stamp] != shape::after_stamp[0])
    return false;
  int level = level_by_first_byte(t[stamp + 1]);
  if (level < 0) return false;
  std::string_view name = shape::level_names[level];
  std::size_t name_end = stamp + 1 + name.size();
  if (text.size() < name_end + shape::name_opening.size()) return false;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (t[stamp + 1 + i] != name[i]) return false;
  // The name holds no blank, so this is the first " [" after the stamp.
  if (t[name_end] != ' ' || t[name_end + 1] != '[') return false;
  std::size_t logger = name_end + shape::name_opening.size();
  // Logger names are short: byte by byte to the first "] -- ".
  static_assert(shape::name_end.size() == 5);
  for (std::size_t at = logger; at + 5 <= text.size(); ++at) {
    if (t[at] != ']' || t[at + 1] != ' ' || t[at + 2] != '-' || t[at + 3] != '-' ||
        t[at + 4] != ' ')
      continue;
    header = {level, stamp, name_end, logger, at, at + 5};
    return true;
  }
  return false;
}

}  // namespace

bool read_any_header(std::string_view text, header_offsets& header) {
  std::size_t stamp = shape::stamp_length(text);
  static_assert(shape::after_stamp.size() == 1);
  if (stamp == 0 || stamp >= text.size() || text[stamp] != shape::after_stamp[0]) return false;
  std::size_t level_start = stamp + shape::after_stamp.size();
  std::size_t level_end = find_text(text, shape::name_opening, level_start);
  if (level_end == std::string_view::npos) return false;
  int level = level_from_name(text.substr(level_start, level_end - level_start));
  if (level < 0) return false;
  std::size_t logger = level_end + shape::name_opening.size();
  std::size_t separator = find_text(text, shape::name_end, logger);
  if (separator == std::string_view::npos) return false;
  header = {level, stamp, level_end, logger, separator, separator + shape::name_end.size()};
  return true;
}

bool read_header(std::string_view text, header_offsets& header) {
  return read_usual_header(text, header) || read_any_header(text, header);
}

parsed_string parse_debug_string(std::string_view text) {
  bool cut = !strip_line_ending(text);
  header_offsets header;
  if (read_header(text, header)) return parsed_with_header(text, cut, header);
  parsed_string parsed;
  parsed.cut = cut;
  parsed.text = text;
  return parsed;
}

parsed_string parsed_with_header(std::string_view text, bool cut, const header_offsets& header) {
  parsed_string parsed;
  parsed.cut = cut;
  parsed.text = text;
  parsed.is_quorrel = true;
  const char* t = text.data();
  parsed.stamp = std::string_view(t, header.stamp_end);
  std::size_t level_start = header.stamp_end + shape::after_stamp.size();
  parsed.level = header.level;
  parsed.level_name = std::string_view(t + level_start, header.level_name_end - level_start);
  parsed.logger = std::string_view(t + header.logger_start, header.logger_end - header.logger_start);
  parsed.message = std::string_view(t + header.message_start, text.size() - header.message_start);
  return parsed;
}

parsed_string parse_with_header(std::string_view text, const header_offsets& header) {
  bool cut = !strip_line_ending(text);
  return parsed_with_header(text, cut, header);
}

}  // namespace quorrel_view
