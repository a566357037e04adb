// Splitting a log file's bytes into strings: continuation lines, cut lines,
// bytes that arrive in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line/byte_search.h"
#include "sources/files/record_splitter.h"

namespace quorrel_view {
namespace {

const std::string a = "20240105 13:07:09 INFO [a] -- one\r\n";
const std::string multi = "20240105 13:07:09 WARN [b] -- two\r\nlines\r\n";
const std::string b = "20240105 13:07:10 INFO [a] -- three\r\n";

// The parse that the splitter hands with a string is the string's own, and
// a string it calls printable is.
void expect_own_parse(const file_record& record) {
  parsed_string own = parse_debug_string(record.text);
  const parsed_string& handed = record.parsed;
  EXPECT_TRUE(handed.is_quorrel == own.is_quorrel && handed.cut == own.cut &&
              handed.level == own.level && handed.text == own.text &&
              handed.stamp == own.stamp && handed.level_name == own.level_name &&
              handed.logger == own.logger && handed.message == own.message)
      << record.text;
  if (handed.printable) {
    EXPECT_EQ(printable_ascii_run(handed.text, 0), handed.text.size()) << record.text;
  }
}

// Every string, the bytes appended in pieces of step, the last piece at_end.
std::vector<std::string> split(const std::string& bytes, std::size_t step, bool take_rest) {
  record_splitter splitter;
  std::vector<std::string> out;
  file_record record;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    splitter.append(bytes.substr(at, step));
    bool at_end = at + step >= bytes.size();
    while (splitter.next(record, at_end)) {
      expect_own_parse(record);
      out.emplace_back(record.text);
    }
  }
  if (take_rest && splitter.take_rest(record)) {
    expect_own_parse(record);
    out.emplace_back(record.text);
  }
  return out;
}

TEST(record_splitter, strings_with_continuations_in_any_pieces) {
  const struct {
    std::string bytes;
    std::vector<std::string> strings;
  } cases[] = {
      {a + multi + b, {a, multi, b}},
      {b + multi + "20240105 13:07:11 DEBUG [c] -- " + multi,
       {b, multi, "20240105 13:07:11 DEBUG [c] -- " + multi}},
      {multi, {multi}},
      // A lone LF inside a message is no line end.
      {"20240105 13:07:09 INFO [a] -- x\n20240105 13:07:09 INFO [a] -- y\r\n" + a,
       {"20240105 13:07:09 INFO [a] -- x\n20240105 13:07:09 INFO [a] -- y\r\n", a}},
      // No CR LF at the end: cut by a crash, taken as it is.
      {a + "20240105 13:07:1", {a, "20240105 13:07:1"}},
      // A file of other text: each CR LF line on its own only at the start.
      {"plain\r\n" + a, {"plain\r\n", a}},
  };
  for (const auto& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, c.bytes.size()}) {
      EXPECT_EQ(split(c.bytes, step, true), c.strings) << c.bytes << " step " << step;
    }
  }
}

TEST(record_splitter, keeps_the_line_end_open_until_the_next_line_shows) {
  record_splitter splitter;
  file_record record;
  splitter.append(a + "20240105 13:0");
  // More may follow: the next line could still be this string's continuation.
  EXPECT_FALSE(splitter.next(record, false));
  // At the file's end for now: the string is whole, the part held back.
  ASSERT_TRUE(splitter.next(record, true));
  EXPECT_EQ(record.text, a);
  EXPECT_EQ(record.end, a.size());
  EXPECT_FALSE(splitter.next(record, true));
  splitter.append("7:09 INFO [a] -- more\r\n");
  ASSERT_TRUE(splitter.next(record, true));
  EXPECT_EQ(record.end, a.size() + 36);
  EXPECT_FALSE(splitter.holds_bytes());
}

TEST(record_splitter, cuts_text_without_line_ends_into_bounded_pieces) {
  std::string long_text(record_splitter::longest_record * 2 + 5, 'x');
  std::vector<std::string> strings = split(long_text, 1000, true);
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0].size(), record_splitter::longest_record);
  EXPECT_EQ(strings[0] + strings[1] + strings[2], long_text);
}

}  // namespace
}  // namespace quorrel_view
