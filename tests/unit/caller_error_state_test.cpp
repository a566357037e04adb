// The caller's last error and errno survive every exported call: the test
// platform's services leave codes of their own, as system calls do.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using caller_error_state = loaded_library;

struct host_codes {
  std::uint32_t last_error;
  int run_time_errno;
};
// ERROR_FILE_NOT_FOUND and ENOENT, as a host that logs a failed open has them;
// zero, which a careless restore would not tell from "nothing to restore"; and
// values that no service gives.
constexpr host_codes code_sets[] = {{2, ENOENT}, {0, 0}, {0x2000A5A5, 0x5A5A}};

struct export_call {
  const char* path;
  std::function<void()> call;
};

// Sets the host's codes, makes the call, and expects both codes back.
void expect_codes_kept(const export_call& c, const host_codes& codes) {
  SCOPED_TRACE(c.path);
  tp::set_last_error(codes.last_error);
  errno = codes.run_time_errno;
  c.call();
  int errno_after = errno;
  std::uint32_t last_error_after = tp::last_error();
  EXPECT_EQ(last_error_after, codes.last_error) << "last error";
  EXPECT_EQ(errno_after, codes.run_time_errno) << "errno";
}

logger* named(const char* name) { return zov_get_logger(name); }

TEST_F(caller_error_state, every_export_keeps_the_callers_last_error_and_errno) {
  const std::vector<export_call> calls = {
      {"zov_get_logger making new names", [] { named("keep.net.http"); }},
      {"zov_get_logger of an existing name", [] { named("keep.net.http"); }},
      {"zov_get_logger of the root", [] { named(""); }},
      {"zov_set_logger_level", [] { set_all_thresholds(named("keep.net"), ZOV_DEBUG); }},
      {"zov_get_logger_level", [] { read_threshold(named("keep.net"), ZOV_OUTPUT_FILE); }},
      {"rejected zov_write_log", [] { zov_write_log(named(nullptr), 6, "no output takes %d", 6); }},
      {"zov_set_log_dir refused", [] { zov_set_log_dir(nullptr); }},
      {"zov_set_log_dir taken", [] { zov_set_log_dir(u"D:\\kept"); }},
      {"debugger output", [] { zov_write_log(named(nullptr), ZOV_DEBUG, "debugger %d", 1); }},
      {"standard output", [] {
         logger* console = named("keep.console");
         zov_set_logger_level(console, ZOV_OUTPUT_DEBUGGER, 0);
         zov_set_logger_level(console, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
         zov_set_logger_level(console, ZOV_OUTPUT_FILE, 0);
         zov_write_log(console, ZOV_INFO, "console %s", "line");
       }},
      {"the first file line", [] { zov_write_log(named("keep.net"), ZOV_INFO, "first %.1f", 3.5); }},
      {"a later file line", [] { zov_write_log(named("keep.net"), ZOV_INFO, "second"); }},
      {"a formatter failure", [] {
         tp::fail_call(tp::service::format_message, 1);
         zov_write_log(named("keep.net"), ZOV_INFO, "%ls", L"fails");
       }},
      {"zov_set_log_dir refused once open", [] { zov_set_log_dir(u"D:\\later"); }},
  };
  for (const host_codes& codes : code_sets) {
    SCOPED_TRACE(testing::Message() << "codes " << codes.last_error << ", " << codes.run_time_errno);
    // A console: each line reaches the platform's write during its call.
    reload([](tp::state_t& s) { s.standard_output_interactive = true; });
    for (const export_call& c : calls) expect_codes_kept(c, codes);
    // The calls took the paths that their names say.
    auto& s = tp::state();
    EXPECT_EQ(s.directory_requests, std::vector<std::u16string>{u"D:\\kept"});
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(tp::only_file_contents(),
              "20240305 07:08:09 INFO [keep.net] -- first 3.5\r\n"
              "20240305 07:08:09 INFO [keep.net] -- second\r\n");
    EXPECT_EQ(s.standard_output,
              "20240305 07:08:09 INFO [keep.console] -- console line\r\r\n"
              "20240305 07:08:09 INFO [keep.net] -- first 3.5\r\r\n"
              "20240305 07:08:09 INFO [keep.net] -- second\r\r\n");
    EXPECT_TRUE(tp::call_failure_fired(tp::service::format_message));
  }
}

TEST_F(caller_error_state, a_failed_open_and_its_diagnostic_keep_them_too) {
  for (const host_codes& codes : code_sets) {
    reload();
    tp::fail_call(tp::service::create_log_file, 1);
    expect_codes_kept({"the failed open", [] { zov_write_log(named(nullptr), ZOV_INFO, "m"); }},
                      codes);
    expect_codes_kept({"zov_set_log_dir refused after it", [] { zov_set_log_dir(u"D:\\x"); }},
                      codes);
    EXPECT_EQ(tp::state().debugger_wide_lines.size(), 1u) << "the diagnostic";
  }
}

}  // namespace
}  // namespace quorrel::unit
