// Finding a byte or a short text in a string, sixteen bytes at a time with
// SSE2 and eight at a time without. The viewer's hot paths scan every byte of
// a log file; the C run-time's memchr that std::string_view::find calls is,
// in the msvcrt that Wine provides, a loop over single bytes that took 40 %
// of --file's time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define QUORREL_VIEW_SSE2 1
#endif

namespace quorrel_view {

#ifdef QUORREL_VIEW_SSE2
namespace detail {

// Every x86-64 processor has SSE2; a 32-bit build runs on processors without
// it too (Windows before 8 does), so it asks the processor once.
inline bool processor_has_sse2() {
#ifdef __SSE2__
  return true;
#else
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) != 0 && (d & bit_SSE2) != 0;
#endif
}
// Not const: the tests switch it off to check the paths without SSE2 too.
inline bool has_sse2 = processor_has_sse2();

// The first of sixteen bytes at at whose bit is set in the mask of them, or
// 16; masks come from _mm_movemask_epi8.
inline std::size_t first_set(int mask) {
  return mask == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
}

// Both return the first match at or after at, or, when the bytes left are
// fewer than sixteen, where they start: the caller finishes byte by byte.
__attribute__((target("sse2"))) inline std::size_t sse2_skip_to_byte(const char* data,
                                                                      std::size_t size,
                                                                      std::size_t at, char c) {
  const __m128i pattern = _mm_set1_epi8(c);
  for (; at + 16 <= size; at += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern));
    if (mask != 0) return at + first_set(mask);
  }
  return at;
}

__attribute__((target("sse2"))) inline std::size_t sse2_skip_printable(const char* data,
                                                                        std::size_t size,
                                                                        std::size_t at) {
  // Signed bytes: 0x20 to 0x7E are those above 0x1F and below 0x7F.
  const __m128i below = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
  for (; at + 16 <= size; at += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(block, below), _mm_cmplt_epi8(block, del));
    int mask = _mm_movemask_epi8(plain) ^ 0xFFFF;
    if (mask != 0) return at + first_set(mask);
  }
  return at;
}

// The same as sse2_skip_printable, and in the same blocks the first ']' at
// or after bracket_from: npos when none lies before the run's end.
__attribute__((target("sse2"))) inline std::size_t sse2_skip_printable_to_bracket(
    const char* data, std::size_t size, std::size_t at, std::size_t bracket_from,
    std::size_t& bracket) {
  const __m128i below = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
  const __m128i close = _mm_set1_epi8(']');
  bracket = static_cast<std::size_t>(-1);
  // Up to the block of the first ']' at or after bracket_from, both looked for.
  for (; at + 16 <= size; at += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(block, below), _mm_cmplt_epi8(block, del));
    int stops = _mm_movemask_epi8(plain) ^ 0xFFFF;
    if (at + 16 > bracket_from) {
      int brackets = _mm_movemask_epi8(_mm_cmpeq_epi8(block, close));
      if (bracket_from > at) brackets &= -(1 << (bracket_from - at));
      // Only a ']' before the first stop lies in the run.
      if (stops != 0) brackets &= (stops & -stops) - 1;
      if (brackets != 0) {
        bracket = at + first_set(brackets);
        if (stops != 0) return at + first_set(stops);
        return sse2_skip_printable(data, size, at + 16);
      }
    }
    if (stops != 0) return at + first_set(stops);
  }
  return at;
}

}  // namespace detail
#endif

// The index of the first c at or after from, or npos.
inline std::size_t find_byte(std::string_view text, char c, std::size_t from = 0) {
  const char* data = text.data();
  std::size_t size = text.size();
  std::size_t at = from;
#ifdef QUORREL_VIEW_SSE2
  if (detail::has_sse2) {
    at = detail::sse2_skip_to_byte(data, size, at, c);
    if (at + 16 <= size) return at;
  }
#endif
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
#ifdef QUORREL_VIEW_SSE2
  if (detail::has_sse2) {
    at = detail::sse2_skip_printable(data, text.size(), at);
    if (at + 16 <= text.size()) return at - from;
  }
#endif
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

// printable_ascii_run from from, and the first ']' at or after bracket_from
// in that run (npos: none) found in the same scan: the end of a log file's
// line and the end of its logger name are looked for together.
inline std::size_t printable_ascii_run(std::string_view text, std::size_t from,
                                       std::size_t bracket_from, std::size_t& bracket) {
#ifdef QUORREL_VIEW_SSE2
  if (detail::has_sse2) {
    std::size_t at =
        detail::sse2_skip_printable_to_bracket(text.data(), text.size(), from, bracket_from, bracket);
    if (at + 16 <= text.size()) return at - from;
    // The last bytes, fewer than sixteen, are read one by one below.
    std::size_t run = at - from + printable_ascii_run(text, at);
    if (bracket == std::string_view::npos && from + run > bracket_from) {
      bracket = find_byte(text.substr(0, from + run), ']', bracket_from > at ? bracket_from : at);
    }
    return run;
  }
#endif
  std::size_t run = printable_ascii_run(text, from);
  bracket = from + run > bracket_from ? find_byte(text.substr(0, from + run), ']', bracket_from)
                                      : std::string_view::npos;
  return run;
}

}  // namespace quorrel_view
