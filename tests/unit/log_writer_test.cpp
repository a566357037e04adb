// Composing a line and dispatching it: outputs, clipping, odd bytes, late threshold changes.
#include <gtest/gtest.h>

#include <string>

#include "loaded_library.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

// Standard output is a console here, so each line reaches it at once.
class log_writer_test : public loaded_library {
 protected:
  // This runs in every load, those made by reload included, so a test need not set the console
  // again after reloading.
  void prepare_platform(tp::state_t& s) override { s.standard_output_interactive = true; }
};

const std::string root_info = "20240305 07:08:09 INFO [*] -- ";
// Level 0 passes every threshold, the root's console threshold included. Tests that compare all
// three outputs use it to avoid setting thresholds first.
const std::string root_unknown = "20240305 07:08:09 UNKNOWN [*] -- ";

logger* logger_with_all(const char* name, int threshold) {
  logger* target = zov_get_logger(name);
  set_all_thresholds(target, threshold);
  return target;
}

// Bytes that show where a cut was made.
std::string patterned(std::size_t length) {
  std::string text(length, ' ');
  // The letters repeat every 26 bytes, so a cut misplaced by a few bytes ends on a different
  // letter. After 8191 bytes the last index is 8190, which is 26 times 315, and the text ends in
  // 'a'.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// An output takes a line whose level is not above its threshold. The cases place the root's
// debugger threshold at 5 and its file threshold at 4. The console refuses 4 but takes 0 and -1.
// Level 6 is above all three, so the call returns 0.
TEST_F(log_writer_test, the_root_logger_sends_each_level_where_its_thresholds_admit_it) {
  const struct {
    int level;
    int result;
    bool debugger, console, file;
    const char* line;
  } cases[] = {
      {ZOV_INFO, 1, true, false, true, "20240305 07:08:09 INFO [*] -- m\r\n"},
      {ZOV_DEBUG, 1, true, false, false, "20240305 07:08:09 DEBUG [*] -- m\r\n"},
      {6, 0, false, false, false, ""},
      {0, 1, true, true, true, "20240305 07:08:09 UNKNOWN [*] -- m\r\n"},
      {-1, 1, true, true, true, "20240305 07:08:09 UNKNOWN [*] -- m\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    reload();
    auto& s = tp::state();
    EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), c.level, "m"), c.result);
    EXPECT_EQ(s.debugger_lines, c.debugger ? std::vector<std::string>{c.line}
                                           : std::vector<std::string>{});
    std::string on_stdout = c.line;
    // Standard output turns each line feed into CR LF, so the line's own CR LF arrives as CR CR
    // LF. The empty case is skipped because size() - 1 would wrap around and insert would throw.
    if (!on_stdout.empty()) on_stdout.insert(on_stdout.size() - 1, "\r");
    EXPECT_EQ(s.standard_output, c.console ? on_stdout : "");
    EXPECT_EQ(tp::only_file_contents(), c.file ? c.line : "");
  }
}

TEST_F(log_writer_test, each_output_follows_its_own_threshold) {
  logger* target = zov_get_logger("a");
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 1);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 3);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, 5);
  // Level n writes the digit n, so each output shows which levels it took.
  for (int level = 1; level <= 5; ++level)
    EXPECT_EQ(zov_write_log(target, level, "%d", level), 1);
  auto& s = tp::state();
  ASSERT_EQ(s.debugger_lines.size(), 1u);
  EXPECT_EQ(s.debugger_lines[0], "20240305 07:08:09 FATAL [a] -- 1\r\n");
  EXPECT_EQ(s.standard_output,
            "20240305 07:08:09 FATAL [a] -- 1\r\r\n"
            "20240305 07:08:09 ERROR [a] -- 2\r\r\n"
            "20240305 07:08:09 WARN [a] -- 3\r\r\n");
  EXPECT_EQ(tp::only_file_contents(),
            "20240305 07:08:09 FATAL [a] -- 1\r\n"
            "20240305 07:08:09 ERROR [a] -- 2\r\n"
            "20240305 07:08:09 WARN [a] -- 3\r\n"
            "20240305 07:08:09 INFO [a] -- 4\r\n"
            "20240305 07:08:09 DEBUG [a] -- 5\r\n");
}

TEST_F(log_writer_test, levels_outside_one_to_five_print_unknown) {
  // Threshold 6 lies above the named levels and is what lets level 6 through; at 5 that call would
  // return 0, as the root's does.
  logger* target = logger_with_all("a", 6);
  for (int level : {0, -1, 6}) EXPECT_EQ(zov_write_log(target, level, "m"), 1);
  EXPECT_EQ(tp::state().debugger_lines,
            std::vector<std::string>(3, "20240305 07:08:09 UNKNOWN [a] -- m\r\n"));
}

TEST_F(log_writer_test, the_line_is_stamped_with_the_local_time_of_the_sending) {
  // Set after the load, so a time remembered from the attach would show up as a wrong stamp.
  tp::state().clock = {1999, 12, 31, 23, 59, 58};
  EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "hello %d %.2f", 42, 3.5), 1);
  ASSERT_EQ(tp::state().debugger_lines.size(), 1u);
  EXPECT_EQ(tp::state().debugger_lines[0], "19991231 23:59:58 INFO [*] -- hello 42 3.50\r\n");
}

// Two limits apply: a message keeps at most 8191 bytes, and header plus message at most 8389,
// before CR LF. The root's 30-byte header leaves the first limit in force: 30 + 8191 + 2 = 8223. A
// 170-byte name makes a header of 199 bytes, so 8389 - 199 = 8190 remain. A header of 8388 bytes
// leaves room for one.
TEST_F(log_writer_test, long_messages_are_cut_to_the_room_the_header_leaves) {
  const struct {
    const char* label;
    std::size_t name_length;  // 0: the root logger
    std::size_t message_length;
    std::size_t kept;
    std::size_t line_length;  // CR LF included
  } cases[] = {
      {"8191 bytes through the root", 0, 8191, 8191, 8223},
      {"10000 bytes through the root", 0, 10000, 8191, 8223},
      {"a 170-byte name", 170, 8191, 8190, 8391},
      {"a header of 8388 bytes", 8388 - 29, 3, 1, 8391},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    reload();
    std::string name(c.name_length, 'n');
    logger* target = c.name_length == 0 ? zov_get_logger(nullptr) : logger_with_all(name.c_str(), 5);
    std::string message = patterned(c.message_length);
    EXPECT_EQ(zov_write_log(target, ZOV_INFO, "%s", message.c_str()), 1);

    std::string header = "20240305 07:08:09 INFO [" + (c.name_length ? name : "*") + "] -- ";
    std::string line = header + message.substr(0, c.kept) + "\r\n";
    // Checks the table's own arithmetic before the library's output is looked at: a wrong number
    // in a case stops here.
    ASSERT_EQ(line.size(), c.line_length);
    auto& s = tp::state();
    ASSERT_EQ(s.debugger_lines.size(), 1u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two lines of more than 8000
    // bytes.
    EXPECT_TRUE(s.debugger_lines[0] == line);
    EXPECT_TRUE(tp::only_file_contents() == line);
  }
}

// At INFO the header is 29 bytes plus the name, so 8360 bytes of name give 8389, one too many. The
// line is dropped whole rather than sent with a shortened name.
TEST_F(log_writer_test, a_header_longer_than_8388_bytes_sends_nothing) {
  // The shortest such name, and one of 1 MiB that no buffer of the line holds.
  for (std::size_t length : {std::size_t{8389 - 29}, std::size_t{1} << 20}) {
    SCOPED_TRACE(length);
    reload();
    std::string name(length, 'n');
    logger* target = logger_with_all(name.c_str(), 5);
    // The thresholds admit the line, so the 0 comes from the header's length alone. The checks
    // below show that the refusal comes before any output is touched, the opening of the file
    // included.
    EXPECT_EQ(zov_write_log(target, ZOV_INFO, "m"), 0);
    auto& s = tp::state();
    EXPECT_TRUE(s.debugger_lines.empty());
    EXPECT_TRUE(s.standard_output.empty());
    EXPECT_TRUE(s.directory_requests.empty());
    EXPECT_TRUE(s.files.empty());
    EXPECT_EQ(tp::lock_entries_held(), 0);
    // The lock was left: another line goes through.
    EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "m"), 1);
  }
}

TEST_F(log_writer_test, an_empty_message_writes_nothing_and_makes_no_log_writer) {
  logger* root = zov_get_logger(nullptr);
  const char* empty_format = "";
  EXPECT_EQ(zov_write_log(root, ZOV_FATAL, "%s", ""), 0);
  EXPECT_EQ(zov_write_log(root, ZOV_FATAL, empty_format), 0);
  // "%.1f" is not a plain format, so it goes to the platform formatter. Its failure ends the call
  // just as an empty message does, with 0 and no output.
  tp::fail_call(tp::service::format_message, 1);
  EXPECT_EQ(zov_write_log(root, ZOV_FATAL, "%.1f", 3.5), 0);
  auto& s = tp::state();
  EXPECT_TRUE(s.debugger_lines.empty());
  EXPECT_TRUE(s.standard_output.empty());
  EXPECT_TRUE(s.files.empty());
  // The message is formatted before the clock is read, so a call with nothing to write costs no
  // stamp.
  EXPECT_EQ(s.clock_reads, 0);
  // Three entries are on the list without a log writer, and making one appends another. The count
  // therefore shows that none of the three calls got that far.
  EXPECT_EQ(s.exit_list.size(), 3u) << "destroy_log_writer was appended";
}

// Plain formats are composed by the core: a platform formatter that fails
// does not touch them, and only the first other format meets the failure.
TEST_F(log_writer_test, plain_formats_never_reach_the_platform_formatter) {
  logger* root = zov_get_logger(nullptr);
  tp::fail_call(tp::service::format_message, 1);
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "%d|%i|%u|%s|%c|%%", -7, 8, 9u, "s", 'c'), 1);
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "no conversion"), 1);
  EXPECT_FALSE(tp::call_failure_fired(tp::service::format_message));
  // The flag alone makes this format not plain, although it changes nothing without a width. This
  // is the first call to reach the armed failure, which is used up here, so the same format
  // succeeds on the next call.
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "%-d", 1), 0);
  EXPECT_TRUE(tp::call_failure_fired(tp::service::format_message));
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "%-d", 2), 1);
  EXPECT_EQ(tp::only_file_contents(),
            root_info + "-7|8|9|s|c|%\r\n" + root_info + "no conversion\r\n" + root_info + "2\r\n");
}

TEST_F(log_writer_test, a_nul_in_the_message_ends_the_text_outputs_but_not_the_file) {
  EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), 0, "a%cb", 0), 1);
  auto& s = tp::state();
  ASSERT_EQ(s.debugger_lines.size(), 1u);
  // The debugger and standard output take the line as text ending at the NUL, so they lose the "b"
  // and the CR LF as well. The file is written by length and gets every byte.
  EXPECT_EQ(s.debugger_lines[0], root_unknown + "a");
  EXPECT_EQ(s.standard_output, root_unknown + "a");
  // The length is given because a string built from the literal alone would stop at the NUL and
  // hide the very bytes under test.
  EXPECT_EQ(tp::only_file_contents(), root_unknown + std::string("a\0b\r\n", 5));
}

TEST_F(log_writer_test, line_feeds_in_the_message_reach_standard_output_as_cr_lf) {
  EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), 0, "x\ny\n"), 1);
  auto& s = tp::state();
  ASSERT_EQ(s.debugger_lines.size(), 1u);
  EXPECT_EQ(s.debugger_lines[0], root_unknown + "x\ny\n\r\n");
  EXPECT_EQ(tp::only_file_contents(), root_unknown + "x\ny\n\r\n");
  // Each of the three line feeds gains a CR on standard output, also the one of the closing CR LF.
  // The debugger and the file keep the message's line feeds as they are, and a message that
  // already ends in one still gets its CR LF.
  EXPECT_EQ(s.standard_output, root_unknown + "x\r\ny\r\n\r\r\n");
}

TEST_F(log_writer_test, percent_signs_reach_standard_output_as_plain_text) {
  logger* root = zov_get_logger(nullptr);
  EXPECT_EQ(zov_write_log(root, 0, "100%% done"), 1);
  // The conversions arrive as an argument and have to stay text. If the finished line were used as
  // a format once more, "%%" would shrink to one sign and "%n" would write through an argument
  // that nobody passed.
  EXPECT_EQ(zov_write_log(root, 0, "%s", "%s %n %d %%"), 1);
  auto& s = tp::state();
  ASSERT_EQ(s.debugger_lines.size(), 2u);
  EXPECT_EQ(s.debugger_lines[0], root_unknown + "100% done\r\n");
  EXPECT_EQ(s.debugger_lines[1], root_unknown + "%s %n %d %%\r\n");
  EXPECT_EQ(s.standard_output,
            root_unknown + "100% done\r\r\n" + root_unknown + "%s %n %d %%\r\r\n");
}

// Thresholds are tested twice: once to decide whether to compose the line at all, and again for
// each output when it is sent. Lowering one in between must stop that output without disturbing
// the others.
TEST_F(log_writer_test, the_sending_follows_thresholds_lowered_after_the_first_test) {
  const struct {
    const char* label;
    std::vector<int> lowered;
    bool debugger, console, file;
  } cases[] = {
      {"none", {}, true, true, true},
      {"debugger", {ZOV_OUTPUT_DEBUGGER}, false, true, true},
      {"console", {ZOV_OUTPUT_CONSOLE}, true, false, true},
      {"file", {ZOV_OUTPUT_FILE}, true, true, false},
      {"all", {ZOV_OUTPUT_DEBUGGER, ZOV_OUTPUT_CONSOLE, ZOV_OUTPUT_FILE}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("lowered: ") + c.label);
    reload();
    logger* target = logger_with_all("a", 5);
    // The clock is read while write_message holds its lock, after the first test.
    tp::state().on_clock_read = [&] {
      for (int output : c.lowered) zov_set_logger_level(target, output, 0);
    };
    // The result stays 1 even when all three outputs were shut off meanwhile: it was settled by
    // the first test, not by what was sent.
    EXPECT_EQ(zov_write_log(target, ZOV_INFO, "m"), 1);
    // The callback refers to locals of this loop pass, so it is removed before they go out of
    // scope.
    tp::state().on_clock_read = nullptr;
    auto& s = tp::state();
    EXPECT_EQ(s.debugger_lines.size(), c.debugger ? 1u : 0u);
    EXPECT_EQ(s.standard_output.empty(), !c.console);
    EXPECT_EQ(s.files.size(), c.file ? 1u : 0u);
    // A file threshold lowered in time prevents the open itself, not just the write, so not even
    // the directory is requested.
    EXPECT_EQ(s.directory_requests.size(), c.file ? 1u : 0u);
  }
}

TEST_F(log_writer_test, writing_lines_allocates_nothing_once_the_file_is_open) {
  logger* root = zov_get_logger(nullptr);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, 5);
  ASSERT_EQ(zov_write_log(root, ZOV_INFO, "first"), 1);
  ASSERT_EQ(tp::state().files.size(), 1u);

  // Counting starts after the first line because opening the file allocates. The "%.3f" below is
  // not a plain format, so the loop covers the platform formatter as well as the writing.
  long before = tp::allocation_count();
  for (int i = 0; i < 1000; ++i) zov_write_log(root, ZOV_INFO, "line %d of %s: %.3f", i, "many", i / 7.0);
  long allocated = tp::allocation_count() - before;
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(tp::state().debugger_lines.size(), 1001u);
}

// A host's exception handler runs inside the debugger output and logs: its
// line is sent whole before the line in progress, which stays whole; a call
// nested deeper still is refused, so the recursion ends. The handler's line
// carries the stamp of the line in progress, also when the clock moved on
// meanwhile, so stamps keep the order of sending.
TEST_F(log_writer_test, a_line_from_inside_the_debugger_output_leaves_the_outer_line_whole) {
  logger* target = logger_with_all("app", ZOV_DEBUG);
  std::vector<int> nested_results;
  int depth = 0;
  // The nested line has a debugger output of its own, which runs this callback again at depth 2.
  // That inner call is the one refused, and it ends the recursion.
  tp::state().on_debugger_output = [&] {
    tp::state().clock.second = 10;
    ++depth;
    // The result is stored only when the nested call returns. The refused call at depth 2
    // therefore puts its 0 in the list before the 1 of the call at depth 1.
    nested_results.push_back(zov_write_log(target, ZOV_ERROR, "nested %d", depth));
    --depth;
  };
  EXPECT_EQ(zov_write_log(target, ZOV_INFO, "outer"), 1);
  tp::state().on_debugger_output = nullptr;

  EXPECT_EQ(nested_results, (std::vector<int>{0, 1})) << "the deepest returns first";
  // Both expected lines say second 09 although the callback moves the clock to 10, so a second
  // clock read for the nested line would fail the comparison.
  const std::string nested = "20240305 07:08:09 ERROR [app] -- nested 1\r\n";
  const std::string outer = "20240305 07:08:09 INFO [app] -- outer\r\n";
  auto& s = tp::state();
  EXPECT_EQ(s.debugger_lines, (std::vector<std::string>{nested, outer}));
  auto on_stdout = [](std::string line) { return line.insert(line.size() - 1, "\r"); };
  EXPECT_EQ(s.standard_output, on_stdout(nested) + on_stdout(outer));
  // The file and standard output must show the same order as the debugger: the outer line reaches
  // them only after the nested one has gone to all three.
  EXPECT_EQ(tp::only_file_contents(), nested + outer);
}

// The diagnostic of a failed open goes out once, also when the host logs from
// inside it: file output is already given up by then.
TEST_F(log_writer_test, a_line_from_inside_the_diagnostic_finds_the_file_given_up) {
  tp::fail_call(tp::service::create_log_file, 1);
  logger* root = zov_get_logger(nullptr);
  tp::state().on_debugger_output = [&] { zov_write_log(root, ZOV_ERROR, "from the handler"); };
  // With this threshold at 0 neither line goes to the debugger itself. The callback can then run
  // only from the diagnostic of the failed open, which is the moment under test.
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, 0);
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "first file line"), 1);
  tp::state().on_debugger_output = nullptr;

  auto& s = tp::state();
  EXPECT_EQ(s.debugger_wide_lines.size(), 1u);
  EXPECT_EQ(s.files.size(), 0u);
  // The handler's ERROR line passes the file threshold too, so an open not yet marked as tried
  // would be attempted again from inside and counted as a second request.
  EXPECT_EQ(s.directory_requests.size(), 1u) << "one open attempt";
}

// Without the classic locale, no message is formatted in the host's locale:
// every one fails, and nothing is written.
class log_writer_without_locale : public loaded_library {
 protected:
  // Armed before the attach, so the failure also meets a preparation that is done at load, which
  // the body of the test would be too late to affect.
  void prepare_platform(tp::state_t&) override { tp::fail_call(tp::service::prepare_formatting, 1); }
};

TEST_F(log_writer_without_locale, formats_no_message) {
  logger* root = zov_get_logger(nullptr);
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "%.1f", 3.5), 0);
  // Plain formats too, though they need no locale: every message fails alike.
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "%d %s", 1, "plain"), 0);
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "no conversion"), 0);
  // The root admits INFO to the debugger and the file, so both staying empty shows that the calls
  // ended at formatting and not at a threshold.
  EXPECT_TRUE(tp::state().debugger_lines.empty());
  EXPECT_TRUE(tp::state().files.empty());
}

}  // namespace
}  // namespace quorrel::unit
