// The log file: its name and place, zov_set_log_dir, the one opening and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loaded_library.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using log_file = loaded_library;

// Compared whole, line feed included, so a change in the wording of the library's diagnostic fails
// each test of a failed open.
const std::u16string cannot_create = u"quorrel : Can't create new file!\n";
// What write_info puts in the file while the line is stamped 07:08:09: a 30-byte header, the
// one-byte message and CR LF, 33 bytes in all.
const std::string info_line = "20240305 07:08:09 INFO [*] -- m\r\n";

// Each 16-bit unit is cut down to one char, which keeps the text only if it is ASCII. The paths in
// these tests are, so traces and comparisons lose nothing.
std::string narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// The root's thresholds admit INFO to the debugger and the file but not to the console. The first
// such line after a load is therefore also the one that opens the file.
int write_info() { return zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "m"); }

// The open failed: no file, and the diagnostic went out once.
void expect_failed_open() {
  auto& s = tp::state();
  EXPECT_TRUE(s.files.empty());
  // The list gathers diagnostics since the last load. A second call of this helper after more
  // lines therefore also proves that none of them sent the diagnostic again.
  EXPECT_EQ(s.debugger_wide_lines, std::vector<std::u16string>{cannot_create});
}

// The base name runs from the last backslash to the last dot after it: "my.tool.exe" gives
// "my.tool", and ".exe" gives an empty name, so the file name starts with the underscore. A dot in
// a directory, as in "v1.2", cuts nothing. The default directory is "log" beside the executable.
TEST_F(log_file, is_named_after_the_executable_and_the_time_of_the_open) {
  const struct {
    std::u16string executable;
    std::u16string directory;
    std::u16string file;
  } cases[] = {
      {u"D:\\Tools\\app.exe", u"D:\\Tools\\log", u"D:\\Tools\\log\\app_20240305_070809.log"},
      {u"D:\\Tools\\my.tool.exe", u"D:\\Tools\\log", u"D:\\Tools\\log\\my.tool_20240305_070809.log"},
      {u"D:\\Tools\\tool", u"D:\\Tools\\log", u"D:\\Tools\\log\\tool_20240305_070809.log"},
      {u"D:\\Tools\\.exe", u"D:\\Tools\\log", u"D:\\Tools\\log\\_20240305_070809.log"},
      {u"D:\\v1.2\\tool", u"D:\\v1.2\\log", u"D:\\v1.2\\log\\tool_20240305_070809.log"},
      {u"C:\\app.exe", u"C:\\log", u"C:\\log\\app_20240305_070809.log"},
      // 259 units: the longest path that fits the buffer with its NUL.
      {u"C:\\" + std::u16string(252, u'p') + u".exe", u"C:\\log",
       u"C:\\log\\" + std::u16string(252, u'p') + u"_20240305_070809.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.executable));
    // reload resets the platform, so the path has to be set in the callback, which runs after the
    // reset and before the attach.
    reload([&](tp::state_t& s) { s.executable_path = c.executable; });
    EXPECT_EQ(write_info(), 1);
    auto& s = tp::state();
    EXPECT_EQ(s.directory_requests, std::vector<std::u16string>{c.directory});
    // An ASSERT, because the next check dereferences begin(), which is undefined when no file was
    // made.
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(narrow(s.files.begin()->second.path), narrow(c.file));
    EXPECT_EQ(tp::only_file_contents(), info_line);
    EXPECT_TRUE(s.debugger_wide_lines.empty());
  }
}

// The boundary follows from the lengths: 3 + 253 + 4 is 260 units, which leaves no room for the
// NUL, while the 259-unit path of the test above still fits.
TEST_F(log_file, an_executable_path_without_a_file_name_fails_the_open) {
  const struct {
    const char* label;
    std::u16string executable;
    bool read_fails;
  } cases[] = {
      {"no backslash", u"app.exe", false},
      {"ends in a backslash", u"D:\\Tools\\", false},
      {"fills the 260-unit buffer", u"C:\\" + std::u16string(253, u'p') + u".exe", false},
      {"longer than the buffer", u"C:\\" + std::u16string(400, u'p') + u".exe", false},
      {"cannot be read", u"D:\\Tools\\app.exe", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    reload([&](tp::state_t& s) {
      s.executable_path = c.executable;
      // Armed before the attach, so the first read of the path fails whether it comes at load or
      // at the open.
      if (c.read_fails) tp::fail_call(tp::service::read_executable_path, 1);
    });
    // A directory of its own does not help: the base name is still missing.
    EXPECT_EQ(zov_set_log_dir(u"E:\\logs"), 1);
    write_info();
    expect_failed_open();
    // Neither a request nor a created directory is allowed here: the base name must be settled
    // before the open touches the disk, or a failure would leave an empty directory behind.
    EXPECT_TRUE(tp::state().directory_requests.empty());
    EXPECT_TRUE(tp::state().directories_created.empty());
    // Losing the file does not lose the line; the debugger still gets it complete.
    EXPECT_EQ(tp::state().debugger_lines, std::vector<std::string>{info_line});
  }
}

TEST_F(log_file, the_time_in_the_name_is_read_at_the_open) {
  // Each clock read is a second later than the one before.
  tp::state().on_clock_read = [] { ++tp::state().clock.second; };
  write_info();
  tp::state().on_clock_read = nullptr;
  ASSERT_EQ(tp::state().files.size(), 1u);
  // The line takes the first clock read, second 09, and the open makes a read of its own, second
  // 10. The file name is thus one second ahead of the line inside it.
  EXPECT_EQ(narrow(tp::state().files.begin()->second.path), "D:\\Tools\\log\\app_20240305_070810.log");
  EXPECT_EQ(tp::only_file_contents(), info_line);
}

// With every field at 65535 both halves grow to 15 digits, so the part after the base name takes
// 32 units instead of the usual 16. Room planned for ordinary dates would be too small.
TEST_F(log_file, clock_fields_out_of_their_range_take_all_their_digits) {
  tp::state().clock = {65535, 65535, 65535, 65535, 65535, 65535};
  write_info();
  ASSERT_EQ(tp::state().files.size(), 1u);
  EXPECT_EQ(narrow(tp::state().files.begin()->second.path),
            "D:\\Tools\\log\\app_655356553565535_655356553565535.log");
}

// Exactly one trailing backslash is dropped, and a forward slash is kept. Null, an empty string
// and a lone backslash, which would leave nothing, return 0 and keep the directory chosen before.
// Among accepted calls the last one wins.
TEST_F(log_file, set_log_dir_chooses_the_directory_until_the_open) {
  const char16_t* const no_directory = nullptr;
  // 32,767 units, the longest path Windows has: taken whole, nothing cut.
  const std::u16string longest = u"E:\\" + std::u16string(32767 - 3, u'd');
  // 32,766 units and a backslash, again 32,767 in all, so 32,766 remain once the backslash is
  // dropped. Both strings must outlive the table below, which holds only their c_str pointers.
  const std::u16string longest_with_backslash = longest.substr(0, 32766) + u"\\";
  const struct {
    std::vector<const char16_t*> calls;
    std::vector<int> results;
    std::u16string directory;
    std::u16string file;
  } cases[] = {
      {{u"E:\\logs\\"}, {1}, u"E:\\logs", u"E:\\logs\\app_20240305_070809.log"},
      {{u"E:\\logs"}, {1}, u"E:\\logs", u"E:\\logs\\app_20240305_070809.log"},
      {{u"E:\\logs\\\\"}, {1}, u"E:\\logs\\", u"E:\\logs\\\\app_20240305_070809.log"},
      {{u"E:/logs/"}, {1}, u"E:/logs/", u"E:/logs/\\app_20240305_070809.log"},
      {{u"logs"}, {1}, u"logs", u"logs\\app_20240305_070809.log"},
      {{u"\\\\"}, {1}, u"\\", u"\\\\app_20240305_070809.log"},
      {{no_directory, u"", u"\\"}, {0, 0, 0}, u"D:\\Tools\\log",
       u"D:\\Tools\\log\\app_20240305_070809.log"},
      {{u"E:\\first", no_directory, u"", u"\\"}, {1, 0, 0, 0}, u"E:\\first",
       u"E:\\first\\app_20240305_070809.log"},
      {{u"E:\\first", u"E:\\second\\"}, {1, 1}, u"E:\\second",
       u"E:\\second\\app_20240305_070809.log"},
      {{longest.c_str()}, {1}, longest, longest + u"\\app_20240305_070809.log"},
      {{longest_with_backslash.c_str()}, {1}, longest.substr(0, 32766),
       longest.substr(0, 32766) + u"\\app_20240305_070809.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.file));
    reload();
    std::vector<int> results;
    for (const char16_t* directory : c.calls) results.push_back(zov_set_log_dir(directory));
    EXPECT_EQ(results, c.results);
    write_info();
    auto& s = tp::state();
    EXPECT_EQ(s.directory_requests, std::vector<std::u16string>{c.directory});
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(narrow(s.files.begin()->second.path), narrow(c.file));
  }
}

// The attempt closes the choice of directory, not its success. Only the first create_directory
// call is made to fail, so a retry on the second line would succeed and show up as a second
// request.
TEST_F(log_file, set_log_dir_is_refused_once_the_open_was_tried) {
  for (bool open_fails : {false, true}) {
    SCOPED_TRACE(open_fails ? "failed open" : "successful open");
    reload([&](tp::state_t&) {
      if (open_fails) tp::fail_call(tp::service::create_directory, 1);
    });
    write_info();
    EXPECT_EQ(zov_set_log_dir(u"E:\\late"), 0);
    write_info();
    auto& s = tp::state();
    EXPECT_EQ(s.directory_requests, std::vector<std::u16string>{u"D:\\Tools\\log"});
    EXPECT_EQ(s.files.size(), open_fails ? 0u : 1u);
    EXPECT_EQ(tp::only_file_contents(), open_fails ? "" : info_line + info_line);
  }
}

TEST_F(log_file, an_existing_directory_is_used_as_it_is) {
  reload([](tp::state_t& s) { s.existing_entries.insert(u"D:\\Tools\\log"); });
  write_info();
  auto& s = tp::state();
  // The request is still made, but finding the directory already there must count as success, not
  // as a failed open.
  EXPECT_TRUE(s.directories_created.empty());
  EXPECT_EQ(s.directory_requests.size(), 1u);
  EXPECT_EQ(tp::only_file_contents(), info_line);
}

TEST_F(log_file, a_failed_open_is_reported_once_and_never_retried) {
  const struct {
    const char* label;
    tp::service failing;
  } cases[] = {{"directory", tp::service::create_directory},
               {"file", tp::service::create_log_file}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("cannot create the ") + c.label);
    reload([&](tp::state_t& s) {
      s.standard_output_interactive = true;
      tp::fail_call(c.failing, 1);
    });
    logger* root = zov_get_logger(nullptr);
    // The root's console threshold does not admit INFO by default. Raising it lets the test show
    // that both remaining outputs go on after the file is lost.
    zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, 5);
    EXPECT_EQ(write_info(), 1);
    expect_failed_open();
    // Nothing brings the file back, not even a platform that would now succeed:
    // the one failure armed has fired.
    EXPECT_TRUE(tp::call_failure_fired(c.failing));
    EXPECT_EQ(write_info(), 1);
    EXPECT_EQ(write_info(), 1);
    expect_failed_open();
    auto& s = tp::state();
    EXPECT_EQ(s.directory_requests.size(), 1u);
    // The directory is made before the file, so when only the file fails the directory has been
    // created and stays.
    EXPECT_EQ(s.directories_created.size(), c.failing == tp::service::create_directory ? 0u : 1u);
    EXPECT_EQ(s.debugger_lines.size(), 3u);
    EXPECT_EQ(s.standard_output_writes, 3u);
  }
}

TEST_F(log_file, a_short_write_leaves_the_file_open_for_the_next_line) {
  write_info();
  // The next write takes half of its bytes.
  tp::fail_call(tp::service::write_file, 1);
  EXPECT_EQ(zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "n"), 1);
  write_info();
  auto& s = tp::state();
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_TRUE(s.files.begin()->second.open);
  // Half of the 33-byte line is 16 bytes, which ends inside the seconds, before any CR LF. The
  // rest is not sent again, so the third line follows directly on the fragment.
  EXPECT_EQ(tp::only_file_contents(), info_line + "20240305 07:08:0" + info_line);
  EXPECT_TRUE(s.debugger_wide_lines.empty());
}

// The directory and file are made only for a line that the file threshold admits. Until then
// zov_set_log_dir is still accepted, as the end of the test shows.
TEST_F(log_file, lines_that_no_file_threshold_admits_create_nothing) {
  logger* root = zov_get_logger(nullptr);
  EXPECT_EQ(zov_write_log(root, ZOV_DEBUG, "m"), 1);
  logger* quiet = zov_get_logger("quiet");
  zov_set_logger_level(quiet, ZOV_OUTPUT_FILE, 0);
  EXPECT_EQ(zov_write_log(quiet, ZOV_FATAL, "m"), 1);
  auto& s = tp::state();
  EXPECT_EQ(s.debugger_lines.size(), 2u);
  EXPECT_TRUE(s.directory_requests.empty());
  EXPECT_TRUE(s.files.empty());
  EXPECT_EQ(zov_set_log_dir(u"E:\\logs"), 1);
  write_info();
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(narrow(s.files.begin()->second.path), "E:\\logs\\app_20240305_070809.log");
}

TEST_F(log_file, memory_exhaustion_during_the_open_disables_the_file) {
  for (const char16_t* directory : {static_cast<const char16_t*>(nullptr),
                                    u"E:\\a directory long enough to be allocated\\"}) {
    SCOPED_TRACE(directory ? "directory set" : "default directory");
    long failures = 0;
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      // The loop has no other bound: it ends at the first run in which the armed failure does not
      // fire.
      ASSERT_LT(nth, 100) << "the failure never stopped firing";
      // A failed open is final for the load, so each attempt needs a fresh one.
      reload();
      if (directory) {
        ASSERT_EQ(zov_set_log_dir(directory), 1);
      }

      // Armed after the load and after zov_set_log_dir, so that the count starts with the
      // allocations of the write itself.
      tp::fail_allocation(nth);
      write_info();
      bool fired = tp::allocation_failure_fired();
      // Disarms a failure that did not fire, so it cannot hit a later allocation. The result has
      // to be read first.
      tp::fail_allocation(0);

      auto& s = tp::state();
      EXPECT_EQ(tp::lock_entries_held(), 0);
      EXPECT_EQ(s.debugger_lines.size(), 1u);
      if (!fired) {
        EXPECT_EQ(tp::only_file_contents(), info_line);
        break;
      }
      ++failures;
      expect_failed_open();
      EXPECT_EQ(zov_set_log_dir(u"E:\\late"), 0);
      write_info();
      expect_failed_open();
      EXPECT_EQ(s.debugger_lines.size(), 2u);
    }
    // Without at least one failure the walk would have ended at once and checked nothing about
    // exhaustion.
    EXPECT_GE(failures, 1);
  }
}

}  // namespace
}  // namespace quorrel::unit
