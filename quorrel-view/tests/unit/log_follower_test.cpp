// Following a folder: new lines, programs that start again, files that are
// truncated, replaced or deleted, a listing that lags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_files.h"
#include "sources/files/log_follower.h"

namespace quorrel_view {
namespace {

// One whole line, ending included: 30 bytes of header, the message, then two bytes of line ending.
// The stamp is the same for every line, so these tests tell lines apart by message and file alone.
std::string line(const char* message) {
  return std::string("20240105 13:07:09 INFO [a] -- ") + message + "\r\n";
}

// Keeps what the follower reports, in the order of the calls. Strings and events are separate
// lists, so a test can't see from them how the two interleave.
struct recorder final : followed_string_sink {
  std::vector<std::string> strings;
  std::vector<std::string> events;
  void take(const followed_string& s) override {
    // The text is copied, so the record doesn't depend on how long the follower keeps the bytes
    // behind it.
    strings.push_back(*s.file + ":" + std::string(s.text));
  }
  void started(const std::string& file, std::uint64_t offset) override {
    events.push_back("start " + file + " " + std::to_string(offset));
  }
  void forgotten(const std::string& file) override { events.push_back("gone " + file); }
  // Hands over the strings and leaves the list empty, so each comparison sees only what came since
  // the last one. Events are not cleared and keep their indexes for the whole test.
  std::vector<std::string> take_all() {
    std::vector<std::string> out;
    out.swap(strings);
    return out;
  }
};

// The first two names share the program app and differ in opening time, which makes second the
// later run of the same program. The third belongs to another program, tool.
const std::string first = "app_20240105_130700.log";
const std::string second = "app_20240105_140000.log";
const std::string other = "tool_20240105_130000.log";

TEST(log_follower, shows_what_is_there_then_what_is_written_and_moves_to_new_files) {
  testing::memory_files files;
  files.write(first, line("old"));
  files.write("notes.txt", "not a log\r\n");
  // The settings are the folder, the one file to follow (empty for the whole folder), and whether
  // files already there start at their end.
  log_follower follower(files, {"logs", "", false});
  recorder sink;
  // Rounds that must notice new, replaced or removed files pass true; rounds that only read on in
  // known files may pass false. The last argument limits how much one round reads, here far more
  // than the files hold.
  follower.poll(true, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(), (std::vector<std::string>{first + ":" + line("old")}));

  files.write(first, line("new") + "20240105 13:0");  // the last line still being written
  follower.poll(false, sink, 1 << 20);
  // The unfinished "20240105 13:0" is held back, since more of that line may still come.
  EXPECT_EQ(sink.take_all(), (std::vector<std::string>{first + ":" + line("new")}));

  // The program crashed and started again: the cut line shows, then the new file.
  files.write(second, line("restarted"));
  files.write(other, line("other program"));
  follower.poll(true, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(),
            (std::vector<std::string>{first + ":20240105 13:0", second + ":" + line("restarted"),
                                      other + ":" + line("other program")}));
  // These are app and tool: two files of app count once, and notes.txt is no log name.
  EXPECT_EQ(follower.programs_seen(), 2u);
}

TEST(log_follower, new_starts_at_the_end_and_resume_where_the_state_says) {
  testing::memory_files files;
  files.write(first, line("seen") + line("not seen"));
  files.write(second, line("old"));
  log_follower follower(files, {"logs", "", true});
  // The offset is the length of the first line, so reading begins exactly at "not seen". A
  // position given this way wins over starting at the end, which still holds for the second file.
  follower.resume_at(first, line("seen").size());
  recorder sink;
  follower.poll(true, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(), (std::vector<std::string>{first + ":" + line("not seen")}));
  files.write(second, line("fresh"));
  follower.poll(false, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(), (std::vector<std::string>{second + ":" + line("fresh")}));
}

TEST(log_follower, truncated_replaced_and_deleted_files) {
  testing::memory_files files;
  files.write(first, line("one"));
  log_follower follower(files, {"logs", "", false});
  recorder sink;
  follower.poll(true, sink, 1 << 20);
  sink.take_all();

  files.truncate(first);
  // The follower has read 35 bytes of the old content and now finds a file of 33, so it must begin
  // again at 0.
  files.write(first, line("2"));  // shorter than before: truncated
  follower.poll(false, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(), (std::vector<std::string>{first + ":" + line("2")}));

  // This line goes into the old content just before the name gets a new one. It can then be
  // reached only through the file the follower still has open, which must be read to its end
  // before the new file is taken up.
  files.write(first, line("last of the old file"));
  // The new content has 77 bytes against the 33 read so far, so by size alone it would pass for
  // growth. What tells is that the name no longer leads to the open file.
  files.replace(first, line("replacement, longer than the file it replaced"));
  follower.poll(true, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(),
            (std::vector<std::string>{first + ":" + line("last of the old file"),
                                      first + ":" + line("replacement, longer than the file it replaced")}));

  files.remove(first);
  follower.poll(true, sink, 1 << 20);
  EXPECT_TRUE(follower.files().empty());
  EXPECT_EQ(sink.events.back(), "gone " + first);
  // Index 1 is the second event of the whole test, reading begun again at 0.
  EXPECT_EQ(sink.events[1], "start " + first + " 0");
}

TEST(log_follower, an_older_file_that_grows_is_read_though_the_listing_lags) {
  testing::memory_files files;
  files.write(first, line("a"));
  files.write(second, line("b"));
  log_follower follower(files, {"logs", "", false});
  recorder sink;
  follower.poll(true, sink, 1 << 20);
  follower.poll(true, sink, 1 << 20);
  sink.take_all();
  // A second instance still writes the older file; the listing shows it late.
  files.freeze_listed_sizes(true);
  files.write(first, line("late"));
  follower.poll(true, sink, 1 << 20);
  // The listing still gives 33 bytes for the older file though it now holds 69. The growth is only
  // put off: the next true listing brings the line out.
  EXPECT_TRUE(sink.take_all().empty());
  files.freeze_listed_sizes(false);
  follower.poll(true, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(), (std::vector<std::string>{first + ":" + line("late")}));
}

TEST(log_follower, one_file_and_its_programs_later_files_only) {
  testing::memory_files files;
  files.write(first, line("a"));
  files.write(other, line("not followed"));
  // With a file named here, later files of the same program are still taken up, while those of
  // other programs stay out.
  log_follower follower(files, {"logs", first, false});
  recorder sink;
  follower.poll(true, sink, 1 << 20);
  files.write(second, line("b"));
  follower.poll(true, sink, 1 << 20);
  EXPECT_EQ(sink.take_all(), (std::vector<std::string>{first + ":" + line("a"),
                                                       second + ":" + line("b")}));
}

TEST(log_follower, a_budget_spreads_a_large_file_over_rounds) {
  testing::memory_files files;
  std::string bytes;
  // The thousand lines make 34890 bytes, over eight times the 4096 allowed per round below.
  for (int i = 0; i < 1000; ++i) bytes += line(std::to_string(i).c_str());
  files.write(first, bytes);
  log_follower follower(files, {"logs", "", false});
  recorder sink;
  int rounds = 0;
  while (follower.poll(rounds == 0, sink, 4096)) ++rounds;
  // A loose bound: the limit must really split the reading, but the exact number of rounds is left
  // open.
  EXPECT_GT(rounds, 5);
  // The count must hold before index 999 is used. It also shows that no line was lost, doubled or
  // split where a round ended.
  ASSERT_EQ(sink.strings.size(), 1000u);
  EXPECT_EQ(sink.strings[999], first + ":" + line("999"));
}

}  // namespace
}  // namespace quorrel_view
