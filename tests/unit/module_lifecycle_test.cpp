// Start-up and shut-down: what a load makes, what each first use adds, the order of teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loaded_library.h"
#include "loggers/logger.h"
#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"
#include "output/log_writer.h"
#include "module.h"
#include "output/standard_output_stream.h"
#include "quorrel.h"

namespace quorrel::unit {
namespace {

using module_lifecycle = loaded_library;
using teardown = void (*)();

// Checks which teardowns a load and the first uses put on the exit list, and in which order they
// undo things. The list runs from the back: the log_writer, made at first use, goes before the
// registry and the root made at load, and finish_detach comes last. Tests compare the list with
// made_at_load, kept here in order of appending, then call detach_with_trace, which puts teardown
// names and platform events such as lock_delete into one sequence. That sequence shows what a
// teardown did and when.
const std::vector<teardown> made_at_load = {finish_detach, destroy_root_logger,
                                            destroy_logger_registry};

// A pointer that is not known here gets a name of its own, so an unexpected teardown makes the
// comparison of events fail instead of passing unseen.
std::string name_of(teardown t) {
  if (t == teardown(finish_detach)) return "finish_detach";
  if (t == destroy_root_logger) return "destroy_root_logger";
  if (t == destroy_logger_registry) return "destroy_logger_registry";
  if (t == destroy_log_writer) return "destroy_log_writer";
  return "unknown teardown";
}

// Detaches as run_exit_list does, last appended first, and puts the name of
// each teardown into the events before it runs.
void detach_with_trace() {
  std::vector<teardown> list;
  // Taking the list out leaves the state's own list empty, so a later run of the exit list does
  // not run the same teardowns twice.
  list.swap(tp::state().exit_list);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    // The name goes in before the call, so the events a teardown causes follow its name.
    tp::state().events.push_back(name_of(*it));
    (*it)();
  }
}

TEST_F(module_lifecycle, a_load_without_calls_makes_only_the_root_and_the_registry) {
  EXPECT_EQ(tp::state().exit_list, made_at_load);
  detach_with_trace();
  auto& s = tp::state();
  // The single lock_delete belongs to the registry; the root's teardown records no event of its
  // own.
  EXPECT_EQ(s.events, (std::vector<std::string>{"destroy_logger_registry", "lock_delete",
                                                "destroy_root_logger", "finish_detach"}));
  EXPECT_TRUE(s.files.empty());
  EXPECT_TRUE(s.directory_requests.empty());
  EXPECT_TRUE(s.debugger_lines.empty());
  EXPECT_EQ(s.standard_output_writes, 0u);
  EXPECT_EQ(s.clock_reads, 0);
}

TEST_F(module_lifecycle, set_log_dir_alone_makes_the_log_writer_and_opens_nothing) {
  EXPECT_EQ(zov_set_log_dir(u"E:\\logs"), 1);
  std::vector<teardown> expected = made_at_load;
  // Made last, so it stands at the back and is torn down first.
  expected.push_back(destroy_log_writer);
  EXPECT_EQ(tp::state().exit_list, expected);
  detach_with_trace();
  auto& s = tp::state();
  EXPECT_EQ(s.events, (std::vector<std::string>{"destroy_log_writer", "lock_delete",
                                                "destroy_logger_registry", "lock_delete",
                                                "destroy_root_logger", "finish_detach"}));
  // The directory is only taken note of here; no file is opened and no directory asked for until
  // something is logged.
  EXPECT_TRUE(s.files.empty());
  EXPECT_TRUE(s.directory_requests.empty());
}

TEST_F(module_lifecycle, detach_closes_the_file_then_frees_the_loggers_then_flushes) {
  logger* ab = zov_get_logger("a.b");
  // Raised from the inherited 0 so that the two lines go to standard output as well as to the
  // file.
  zov_set_logger_level(ab, ZOV_OUTPUT_CONSOLE, 5);
  EXPECT_EQ(zov_write_log(ab, ZOV_INFO, "one"), 1);
  EXPECT_EQ(zov_write_log(ab, ZOV_INFO, "two"), 1);
  ASSERT_EQ(tp::state().files.size(), 1u);
  EXPECT_EQ(tp::state().exit_list.size(), 4u);
  EXPECT_EQ(tp::state().exit_list.back(), teardown(destroy_log_writer));
  EXPECT_EQ(tp::state().standard_output_writes, 0u) << "standard output is a file here";

  // Drops the events of opening and writing, so that the sequence below holds the detach alone.
  tp::state().events.clear();
  detach_with_trace();
  auto& s = tp::state();
  // Both lines leave in one write to standard output, and that write comes after finish_detach has
  // begun.
  EXPECT_EQ(s.events, (std::vector<std::string>{
                          "destroy_log_writer", "close_file", "lock_delete",
                          "destroy_logger_registry", "lock_delete", "destroy_root_logger",
                          "finish_detach", "write_standard_output"}));
  EXPECT_FALSE(s.files.begin()->second.open);
  EXPECT_EQ(tp::only_file_contents(),
            "20240305 07:08:09 INFO [a.b] -- one\r\n20240305 07:08:09 INFO [a.b] -- two\r\n");
  EXPECT_EQ(s.standard_output,
            "20240305 07:08:09 INFO [a.b] -- one\r\r\n20240305 07:08:09 INFO [a.b] -- two\r\r\n");
}

TEST_F(module_lifecycle, every_logger_is_freed_at_detach) {
  // Leak and double-free detection of the sanitizers does the checking here:
  // named loggers, the ancestors made on the way, and chains of dots.
  for (const char* name : {"a.b.c", "a.b.d", "x", "...", "a_long_first_component.b.c"})
    ASSERT_NE(zov_get_logger(name), nullptr);
  // Four under "a", then "x", three of dots, and three under the long component.
  EXPECT_EQ(get_logger_registry().loggers.size(), 11u);
  tp::run_exit_list();
  tp::run_exit_list();  // a second run finds the list empty
}

// The first load changes the thresholds, the registry, the directory and the open file, so
// anything carried over into the second would show.
TEST_F(module_lifecycle, a_second_load_starts_afresh) {
  logger* root = zov_get_logger(nullptr);
  for (int output : {ZOV_OUTPUT_DEBUGGER, ZOV_OUTPUT_CONSOLE, ZOV_OUTPUT_FILE})
    zov_set_logger_level(root, output, 1);
  zov_get_logger("a.b");
  zov_set_log_dir(u"E:\\first");
  EXPECT_EQ(zov_write_log(root, ZOV_FATAL, "m"), 1);

  reload();
  EXPECT_EQ(tp::state().exit_list, made_at_load);
  EXPECT_TRUE(get_logger_registry().loggers.empty());
  root = zov_get_logger(nullptr);
  // Indexed by the selector itself, which works because the three selectors are 0, 1 and 2.
  int values[3];
  for (int output : {ZOV_OUTPUT_DEBUGGER, ZOV_OUTPUT_CONSOLE, ZOV_OUTPUT_FILE})
    zov_get_logger_level(root, output, &values[output]);
  // The root's thresholds after a load: debugger 5, console 0, file 4, not the 1 set before.
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[2], 4);
  logger* a = zov_get_logger("a");
  EXPECT_EQ(a->parent, root);
  EXPECT_EQ(get_logger_registry().loggers.size(), 1u);
  // A fresh log_writer: the directory may be chosen again, and the file opens anew.
  EXPECT_EQ(zov_set_log_dir(u"E:\\second"), 1);
  EXPECT_EQ(zov_write_log(root, ZOV_INFO, "m"), 1);
  ASSERT_EQ(tp::state().files.size(), 1u);
  // The file's name comes from the clock: 5 March 2024, 07:08:09.
  EXPECT_EQ(tp::state().files.begin()->second.path, u"E:\\second\\app_20240305_070809.log");
}

}  // namespace
}  // namespace quorrel::unit
