// Finding a byte or a short text in a string, eight bytes at a time. The
// viewer's hot paths scan every byte of a log file several times; the C
// run-time's memchr that std::string_view::find calls is, in the msvcrt that
// Wine provides, a loop over single bytes that took 40 % of --file's time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorrel_view {

// The index of the first c at or after from, or npos.
inline std::size_t find_byte(std::string_view text, char c, std::size_t from = 0) {
  const char* data = text.data();
  std::size_t size = text.size();
  std::size_t at = from;
  const std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + at, 8);
    std::uint64_t x = word ^ pattern;  // a zero byte where c is
    if (((x - ones) & ~x & highs) != 0) break;
  }
  for (; at < size; ++at)
    if (data[at] == c) return at;
  return std::string_view::npos;
}

// The index of the first needle (not empty) at or after from, or npos.
inline std::size_t find_text(std::string_view text, std::string_view needle,
                             std::size_t from = 0) {
  for (std::size_t at = find_byte(text, needle[0], from); at != std::string_view::npos;
       at = find_byte(text, needle[0], at + 1)) {
    if (text.size() - at < needle.size()) return std::string_view::npos;
    // Byte by byte: the needles are a few bytes, and a call of the C
    // run-time's memcmp costs more than comparing them.
    std::size_t same = 1;
    while (same < needle.size() && text[at + same] == needle[same]) ++same;
    if (same == needle.size()) return at;
  }
  return std::string_view::npos;
}

// The length of the run of printable ASCII (0x20 to 0x7E) at from, eight
// bytes at a time; bytes outside it end the run.
inline std::size_t printable_ascii_run(std::string_view text, std::size_t from) {
  const char* data = text.data();
  std::size_t at = from;
  const std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + at, 8);
    std::uint64_t below_blank = (word - ones * 0x20) & ~word & highs;
    std::uint64_t del = word ^ (ones * 0x7F);
    std::uint64_t is_del = (del - ones) & ~del & highs;
    if (((word & highs) | below_blank | is_del) != 0) break;
  }
  while (at < text.size() && data[at] >= 0x20 && data[at] < 0x7F) ++at;
  return at - from;
}

}  // namespace quorrel_view
