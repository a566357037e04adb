// Finding bytes and short texts eight at a time, across word boundaries.
#include <gtest/gtest.h>

#include <string>

#include "line/byte_search.h"
#include "sse2_paths.h"

namespace quorrel_view {
namespace {

TEST(byte_search, agrees_with_string_view_find_everywhere) {
  testing::with_and_without_sse2([] {
    std::string text;
    for (int i = 0; i < 40; ++i) text += static_cast<char>(i % 3 == 0 ? '\r' : 'a' + i % 26);
    text += "\x80\xff\r\n] -- \r\n";
    for (char c : {'\r', '\n', 'a', 'z', '\x80', '\xff', '\0'})
      for (std::size_t from = 0; from <= text.size() + 1; ++from)
        EXPECT_EQ(find_byte(text, c, from), std::string_view(text).find(c, from))
            << int(c) << " from " << from;
    for (std::string_view needle : {"\r\n", "] -- ", "\xff\r", "nothing"})
      for (std::size_t from = 0; from <= text.size(); ++from)
        EXPECT_EQ(find_text(text, needle, from), std::string_view(text).find(needle, from))
            << needle << " from " << from;
  });
}

TEST(byte_search, printable_ascii_runs_end_at_the_first_other_byte) {
  testing::with_and_without_sse2([] {
    const std::string plain = "20240105 13:07:09 INFO [a] -- abc~ xyz";
    for (char stop : {'\x1f', '\x7f', '\x80', '\xff', '\t', '\0'})
      for (std::size_t at = 0; at <= plain.size(); ++at) {
        std::string text = plain;
        text.insert(at, 1, stop);
        for (std::size_t from = 0; from <= at; ++from)
          EXPECT_EQ(printable_ascii_run(text, from), at - from) << int(stop) << " at " << at;
      }
  });
}

TEST(byte_search, one_scan_finds_the_run_and_the_first_bracket_in_it) {
  testing::with_and_without_sse2([] {
    // Brackets before, inside and after sixteen-byte blocks, and after the stop.
    std::string text = "20240105 13:07:09 INFO [a.b]] -- x]yz 0123456789]abcdefghijklmnop]q";
    for (std::size_t stop_at : {std::size_t{3}, std::size_t{27}, std::size_t{40}, std::size_t{60},
                                text.size()}) {
      std::string stopped = text;
      if (stop_at < stopped.size()) stopped[stop_at] = '\r';
      std::string_view view = stopped;
      for (std::size_t from = 0; from <= 30; ++from)
        for (std::size_t bracket_from = from; bracket_from <= view.size() + 1; ++bracket_from) {
          std::size_t run = printable_ascii_run(view, from);
          std::size_t expected = view.substr(0, from + run).find(']', bracket_from);
          std::size_t bracket = 0;
          EXPECT_EQ(printable_ascii_run(view, from, bracket_from, bracket), run);
          EXPECT_EQ(bracket, expected) << "stop " << stop_at << " from " << from << " bracket_from "
                                       << bracket_from;
        }
    }
  });
}

}  // namespace
}  // namespace quorrel_view
