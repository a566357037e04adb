// Memory exhaustion at every allocation of every exported call and of the first
// file line: the 1st, 2nd, ... allocation fails in turn until the call completes
// without a failure. Each time the call gives its chosen result, leaves no lock
// held and nothing allocated past the detach, and the library works on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "failure_walk.h"
#include "loaded_library.h"
#include "quorrel.h"
#include "registry_invariants.h"

namespace quorrel::unit {
namespace {

using allocation_walk = loaded_library;

const std::u16string cannot_create = u"quorrel : Can't create new file!\n";

logger* root() { return zov_get_logger(nullptr); }
int write_info() { return zov_write_log(root(), ZOV_INFO, "m"); }

std::string only_file_path() {
  auto& files = tp::state().files;
  if (files.size() != 1) return "(" + std::to_string(files.size()) + " files)";
  const std::u16string& path = files.begin()->second.path;
  return std::string(path.begin(), path.end());
}

// A failed opening: reported once, no file, and the directory is fixed from then on.
void expect_file_given_up() {
  EXPECT_EQ(tp::state().debugger_wide_lines, std::vector<std::u16string>{cannot_create});
  EXPECT_TRUE(tp::state().files.empty());
  EXPECT_EQ(zov_set_log_dir(u"E:\\late"), 0);
}

// After a failure, or none, the library goes on: a new logger, and a line.
void expect_library_works() {
  EXPECT_NE(zov_get_logger("after.the.walk"), nullptr);
  EXPECT_TRUE(registry_invariants_hold());
  auto lines_before = tp::state().debugger_lines.size();
  EXPECT_EQ(zov_write_log(root(), ZOV_FATAL, "after"), 1);
  ASSERT_EQ(tp::state().debugger_lines.size(), lines_before + 1);
  EXPECT_EQ(tp::state().debugger_lines.back(), "20240305 07:08:09 FATAL [*] -- after\r\n");
}

TEST_F(allocation_walk, every_allocation_of_every_call_may_fail) {
  const struct {
    const char* label;
    std::function<void()> before;  // made before the failure is armed
    std::function<int()> call;     // the call walked, its result as a number
    int result_on_failure;
    int result_on_success;
    long failure_points;           // allocations the call makes
    std::function<void()> check_failure;  // what a failure leaves behind
  } cases[] = {
      {"zov_get_logger, a name and two missing ancestors", [] {},
       [] { return zov_get_logger("walk.a.b") != nullptr ? 1 : 0; }, 0, 1, 3,
       [] { EXPECT_EQ(get_logger_registry().loggers.find("walk.a.b"), nullptr); }},
      {"zov_get_logger, an existing name", [] { zov_get_logger("walk"); },
       [] { return zov_get_logger("walk") != nullptr ? 1 : 0; }, 0, 1, 0, [] {}},
      {"zov_get_logger, the null and the empty name", [] {},
       [] { return zov_get_logger(nullptr) == zov_get_logger("") ? 1 : 0; }, 0, 1, 0, [] {}},
      {"zov_set_logger_level and zov_get_logger_level", [] {},
       [] {
         zov_set_logger_level(root(), ZOV_OUTPUT_CONSOLE, 3);
         return read_threshold(root(), ZOV_OUTPUT_CONSOLE);
       },
       3, 3, 0, [] {}},
      {"zov_set_log_dir keeps the earlier directory when it fails",
       [] { ASSERT_EQ(zov_set_log_dir(u"E:\\first"), 1); },
       [] { return zov_set_log_dir(u"E:\\second\\"); }, 0, 1, 1,
       [] {
         write_info();
         EXPECT_EQ(only_file_path(), "E:\\first\\app_20240305_070809.log");
       }},
      {"the first file line, in the default directory", [] {}, write_info, 1, 1, 1,
       expect_file_given_up},
      {"the first file line, in a directory set before", [] { zov_set_log_dir(u"E:\\logs"); },
       write_info, 1, 1, 1, expect_file_given_up},
      {"a later file line", [] { write_info(); }, write_info, 1, 1, 0, [] {}},
      {"a line for the debugger channel alone", [] {},
       [] { return zov_write_log(root(), ZOV_DEBUG, "d%d", 1); }, 1, 1, 0, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    long failure_points = walk_failures([&](long nth) {
      reload();
      c.before();
      auto files_before = tp::state().files.size();

      tp::fail_allocation(nth);
      int result = c.call();
      bool fired = tp::allocation_failure_fired();
      tp::fail_allocation(0);

      EXPECT_EQ(tp::lock_entries_held(), 0);
      EXPECT_TRUE(registry_invariants_hold());
      if (!fired) {
        EXPECT_EQ(result, c.result_on_success);
        EXPECT_TRUE(tp::state().debugger_wide_lines.empty());
      } else {
        EXPECT_EQ(result, c.result_on_failure);
        // Only a failed opening of the file speaks, once, and creates no file.
        if (!tp::state().debugger_wide_lines.empty()) {
          EXPECT_EQ(tp::state().debugger_wide_lines, std::vector<std::u16string>{cannot_create});
          EXPECT_EQ(tp::state().files.size(), files_before);
        }
        c.check_failure();
      }
      expect_library_works();
      return fired;
    });
    EXPECT_EQ(failure_points, c.failure_points);
  }
}

}  // namespace
}  // namespace quorrel::unit
