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

// Eight bytes as one little-endian word (every Windows processor is one).
std::uint64_t word_at(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// True when the eight bytes are ASCII digits: each has the high half 3, and
// adding 6 does not carry it into 4.
bool eight_digits(std::uint64_t word) {
  const std::uint64_t highs = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
  return (word & highs) == threes && ((word + 0x0606060606060606ull) & highs) == threes;
}

// A level's name and the " [" after it as the bytes of one word, for as many
// of them as a word holds.
struct name_word {
  std::uint64_t bytes = 0, mask = 0;
};
constexpr name_word name_word_of(std::string_view name) {
  name_word word;
  for (std::size_t i = 0; i < 8 && i < name.size() + 2; ++i) {
    char c = i < name.size() ? name[i] : shape::name_opening[i - name.size()];
    word.bytes |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * i);
    word.mask |= std::uint64_t{0xFF} << (8 * i);
  }
  return word;
}
constexpr name_word name_words[] = {
    name_word_of(shape::level_names[0]), name_word_of(shape::level_names[1]),
    name_word_of(shape::level_names[2]), name_word_of(shape::level_names[3]),
    name_word_of(shape::level_names[4]), name_word_of(shape::level_names[5])};

// True when the 18 bytes at t are "YYYYMMDD hh:mm:ss ", eight at a time.
bool usual_stamp(const char* t) {
  // "hh:mm:ss" from its first hour digit: the colons are its bytes 2 and 5.
  const std::uint64_t colons = 0xFF0000FF0000ull;
  std::uint64_t clock = word_at(t + 9);
  return eight_digits(word_at(t)) && t[8] == ' ' && (clock & colons) == 0x3A00003A0000ull &&
         eight_digits((clock & ~colons) | 0x300000300000ull) && t[17] == ' ';
}

#ifdef QUORREL_VIEW_SSE2
// The same, sixteen bytes at once.
__attribute__((target("sse2"))) bool sse2_usual_stamp(const char* t) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i separators =
      _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, ' ', 0, 0, ':', 0, 0, ':', 0);
  constexpr int digits_at = 0xB6FF;      // bytes 0-7, 9, 10, 12, 13 and 15
  constexpr int separators_at = 0x4900;  // bytes 8, 11 and 14
  return (_mm_movemask_epi8(is_digit) & digits_at) == digits_at &&
         (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separators)) & separators_at) == separators_at &&
         t[16] >= '0' && t[16] <= '9' && t[17] == ' ';
}
#endif

// The header as the library writes it nearly always: a stamp of 17 bytes and
// a level name. Returns true only when read_any_header would read the same;
// false leaves the reading to it.
bool read_usual_header(std::string_view text, header_offsets& header, std::size_t first_bracket) {
  constexpr std::size_t stamp = shape::shortest_stamp;
  // "YYYYMMDD hh:mm:ss", a blank, eight bytes of the name and " [" after it.
  if (text.size() < stamp + 1 + 8) return false;
  const char* t = text.data();
#ifdef QUORREL_VIEW_SSE2
  bool stamp_read = detail::has_sse2 ? sse2_usual_stamp(t) : usual_stamp(t);
#else
  bool stamp_read = usual_stamp(t);
#endif
  if (!stamp_read) return false;
  int level = level_by_first_byte(t[stamp + 1]);
  if (level < 0) return false;
  const char* name = t + stamp + 1;
  if ((word_at(name) & name_words[level].mask) != name_words[level].bytes) return false;
  std::string_view expected = shape::level_names[level];
  // A name of more than six bytes leaves some of " [" outside the word.
  std::size_t name_end = stamp + 1 + expected.size();
  std::size_t logger = name_end + shape::name_opening.size();
  if (logger > text.size()) return false;
  for (std::size_t i = 8; i < expected.size() + 2; ++i)
    if (name[i] != (i < expected.size() ? expected[i] : shape::name_opening[i - expected.size()]))
      return false;
  // The name holds no blank, so this " [" is the first after the stamp; the
  // first "] -- " is nearly always at the first ']'.
  static_assert(shape::name_end.size() == 5);
  // The bytes from usual_logger_start to the logger are the name and " [".
  static_assert(usual_logger_start == shape::shortest_stamp + 1 + 4 + shape::name_opening.size());
  if (first_bracket == std::string_view::npos || first_bracket < logger)
    first_bracket = find_byte(text, ']', logger);
  for (std::size_t at = first_bracket; at != std::string_view::npos;
       at = find_byte(text, ']', at + 1)) {
    if (text.size() - at < 5) return false;
    if (t[at + 1] != ' ' || t[at + 2] != '-' || t[at + 3] != '-' || t[at + 4] != ' ') continue;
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

bool read_header(std::string_view text, header_offsets& header, std::size_t first_bracket) {
  return read_usual_header(text, header, first_bracket) || read_any_header(text, header);
}

parsed_string parse_debug_string(std::string_view text) {
  parsed_string parsed;
  parsed.cut = !strip_line_ending(text);
  parsed.text = text;
  header_offsets header;
  if (read_header(text, header)) fill_fields(parsed, header);
  return parsed;
}

header_offsets offsets_of(const parsed_string& quorrel_line) {
  const char* start = quorrel_line.text.data();
  auto at = [start](std::string_view field) { return static_cast<std::size_t>(field.data() - start); };
  return {quorrel_line.level,
          quorrel_line.stamp.size(),
          at(quorrel_line.level_name) + quorrel_line.level_name.size(),
          at(quorrel_line.logger),
          at(quorrel_line.logger) + quorrel_line.logger.size(),
          at(quorrel_line.message)};
}

void fill_fields(parsed_string& parsed, const header_offsets& header) {
  parsed.is_quorrel = true;
  const char* t = parsed.text.data();
  parsed.stamp = std::string_view(t, header.stamp_end);
  std::size_t level_start = header.stamp_end + shape::after_stamp.size();
  parsed.level = header.level;
  parsed.level_name = std::string_view(t + level_start, header.level_name_end - level_start);
  parsed.logger = std::string_view(t + header.logger_start, header.logger_end - header.logger_start);
  parsed.message =
      std::string_view(t + header.message_start, parsed.text.size() - header.message_start);
}

void parse_with_header(std::string_view text, const header_offsets& header, parsed_string& parsed) {
  parsed.cut = !strip_line_ending(text);
  parsed.text = text;
  parsed.printable = false;
  fill_fields(parsed, header);
}

}  // namespace quorrel_view
