// Merging log files by the lines' stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_files.h"
#include "sources/files/log_merge.h"

namespace quorrel_view {
namespace {

// The date is fixed, so the time alone decides the order of these lines.
std::string line(const char* time, const char* message) {
  return std::string("20240105 ") + time + " INFO [a] -- " + message + "\r\n";
}

// The next string, reading whenever the merge must; false at the end.
bool next_string(log_merge& merge, merged_string& string) {
  // A step that answers reading has handed out no string, so it is repeated until a string or the
  // end comes.
  merge_step done;
  while ((done = merge.step(string)) == merge_step::reading) {
  }
  return done == merge_step::string;
}

TEST(log_merge, merges_by_stamp_and_keeps_continuations_and_ties_in_place) {
  testing::memory_files files;
  // The line "continued" has no stamp of its own and must stay part of the string that a2 begins.
  files.write("a", line("13:00:01", "a1") + line("13:00:03", "a2\r\ncontinued") +
                       line("13:00:03", "a3"));
  files.write("b", line("13:00:02", "b1") + line("13:00:03", "b2") + "20240105 13:00:0");
  // An empty file adds no string and must not hold up the others.
  files.write("c", "");
  log_merge merge;
  // The order of adding gives each file its number in the results and settles ties: a2 and a3 come
  // out before b2, though all three carry 13:00:03.
  merge.add(files.open("a"), {2024, 1, 5, 13, 0, 0});
  merge.add(files.open("b"), {2024, 1, 5, 13, 0, 1});
  merge.add(files.open("c"), {2024, 1, 5, 13, 0, 2});
  std::vector<std::string> out;
  merged_string string;
  while (next_string(merge, string)) out.push_back(std::string(string.text) + "@" + std::to_string(string.file));
  std::vector<std::string> expected = {
      line("13:00:01", "a1") + "@0", line("13:00:02", "b1") + "@1",
      line("13:00:03", "a2\r\ncontinued") + "@0", line("13:00:03", "a3") + "@0",
      line("13:00:03", "b2") + "@1",
      // Cut by a crash: no stamp of its own, it keeps its file's last time.
      "20240105 13:00:0@1"};
  EXPECT_EQ(out, expected);
}

TEST(log_merge, strings_handed_out_stay_in_place_until_a_read_is_announced) {
  testing::memory_files files;
  std::vector<std::string> lines;
  std::string bytes;
  // Three megabytes are meant to be more than the merge reads at once, so that it must read again
  // while strings are held.
  for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i) {
    lines.push_back(line("13:00:01", std::to_string(i).c_str()));
    bytes += lines.back();
  }
  files.write("a", bytes);
  log_merge merge;
  merge.add(files.open("a"), {2024, 1, 5, 13, 0, 0});
  std::vector<std::string_view> held;  // handed out since the last read
  std::size_t count = 0, reads = 0;
  merged_string string;
  for (merge_step step; (step = merge.step(string)) != merge_step::end;) {
    if (step == merge_step::reading) {
      for (std::size_t i = 0; i < held.size(); ++i)
        ASSERT_EQ(held[i], lines[count - held.size() + i]);
      // From here on the merge may reuse the memory behind these views, so they must not be looked
      // at again.
      held.clear();
      ++reads;
      continue;
    }
    ASSERT_LT(count, lines.size());
    EXPECT_EQ(string.text, lines[count]);
    held.push_back(string.text);
    ++count;
  }
  EXPECT_EQ(count, lines.size());
  // At the first read nothing is held yet, so only a second one puts the check above to work.
  EXPECT_GE(reads, 2u);
}

TEST(log_merge, stamps_outside_the_usual_widths_compare_as_numbers) {
  stamp_time early, late;
  // As text, "9999" sorts after "10000"; as numbers, the year 9999 comes first.
  ASSERT_TRUE(stamp_time_of("99991231 23:59:59 INFO [a] -- x\r\n", early));
  ASSERT_TRUE(stamp_time_of("100000101 00:00:00 INFO [a] -- x\r\n", late));
  EXPECT_LT(early, late);
  EXPECT_FALSE(stamp_time_of("continued\r\n", early));
}

}  // namespace
}  // namespace quorrel_view
