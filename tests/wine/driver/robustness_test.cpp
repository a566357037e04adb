// Wine tests of quorrel.dll in hosts that do unusual but legal things: an
// exception handler that logs, a DllMain that logs while the first file line is
// being written, threads ended while they wait for the lock or while they hold
// it, memory running out at each first allocation, and hundreds of load and
// unload cycles.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "output_lines.h"
#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

run_options without_debugger(int timeout_seconds = 60) {
  run_options options;
  options.under_debugger = false;
  options.timeout_seconds = timeout_seconds;
  return options;
}

// The handler's line, written from inside the outer line's debugger output,
// comes whole before the outer line on every output; the handler's own nested
// call (from the nested line's debugger output) is refused.
TEST(reentry, a_logging_exception_handler_leaves_the_outer_line_whole) {
  sandbox box;
  box.install({"reentry_host.exe"});
  run_result result = run(box, "reentry_host.exe", without_debugger());
  EXPECT_EQ(result.exit_code, 1 * 16 + 1) << "nested calls written * 16 + refused";

  std::vector<std::string> lines = standard_output_lines(result.standard_output);
  ASSERT_EQ(lines.size(), 2u) << result.standard_output;
  EXPECT_TRUE(is_line(lines[0], "ERROR", "*", "handler saw 40010006")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "*", "outer 1")) << lines[1];
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(read_file(file), lines[0] + "\r\n" + lines[1] + "\r\n");
}

// Before the executable's path was read at load, the first file line needed
// the loader lock under the library's lock, and this run hung for ever.
TEST(loader_lock, first_file_line_beside_a_dllmain_that_logs_does_not_hang) {
  sandbox box;
  box.install({"loader_lock_host.exe", "thread_attach_dll.dll"});
  run_result result = run(box, "loader_lock_host.exe", without_debugger(30));
  ASSERT_EQ(result.exit_code, 0) << "124 is a hang; stderr:\n" << read_file(box / "wine-stderr.txt");
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "*", "first file line")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "*", "from thread attach")) << lines[1];
}

// Threads ended while they waited for the lock never leave it; the lock must
// still let the next line in, however many of them drew a place before it.
TEST(abandoned_waiters, threads_ended_while_waiting_leave_the_lock_usable) {
  sandbox box;
  box.install({"abandoned_waiters_host.exe"});
  run_result result = run(box, "abandoned_waiters_host.exe", without_debugger(30));
  ASSERT_EQ(result.exit_code, 0) << "124 is a hang; stderr:\n" << read_file(box / "wine-stderr.txt");
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "held", "held line")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "waiting", "after the waiters ended")) << lines[1];
}

// A thread ended while it held the lock inside a line never leaves it: after a
// stall the next line takes the lock over, whole, and a line nested in it is
// still let in. Before, every later line waited for ever.
TEST(dead_owner, a_holder_terminated_inside_a_line_leaves_the_lock_usable) {
  sandbox box;
  box.install({"dead_owner_host.exe"});
  run_options options = without_debugger(30);
  options.arguments = {"terminated"};
  run_result result = run(box, "dead_owner_host.exe", options);
  ASSERT_EQ(result.exit_code, 0) << "124 is a hang, 3 a refused nested line; stderr:\n"
                                 << read_file(box / "wine-stderr.txt");
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "after", "nested after the take-over")) << lines[0];
  EXPECT_TRUE(is_line(lines[1], "INFO", "held", "after the holder ended")) << lines[1];
}

// A DllMain that logs at process detach, after ExitProcess ended a thread
// inside a line, must let the process end.
TEST(dead_owner, a_line_at_process_detach_after_the_holder_was_ended_lets_the_process_end) {
  sandbox box;
  box.install({"dead_owner_host.exe", "detach_writer.dll"});
  run_options options = without_debugger(30);
  options.arguments = {"exit-detach"};
  run_result result = run(box, "dead_owner_host.exe", options);
  ASSERT_EQ(result.exit_code, 0) << "124 is a hang; stderr:\n" << read_file(box / "wine-stderr.txt");
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(is_line(lines[0], "INFO", "after", "from process detach")) << lines[0];
}

// Memory exhausted at the first allocation of each kind, and for the calls of
// a thread that has not used the C run-time: a result, never the end of the
// process, and a library that works once memory is back.
struct memory_case {
  const char* scenario;
  std::vector<std::string> messages;  // standard output, in order
  bool file_made;  // by the line "afterwards 1", when the open was not tried before
};

// A 32-bit process's memory can be used up as it is. A 64-bit address space
// cannot, under Wine, without first running into the system's limit on
// mappings, which then fails Wine's own work too: so the 64-bit process runs
// with its address space capped, at 4 GiB, where Wine's 64-bit loader still
// starts (below about 3 GiB it does not).
constexpr unsigned long long address_space_cap_64_bit = 4ull << 30;

TEST(out_of_memory, each_first_allocation_fails_into_a_result) {
  run_options capped = without_debugger(120);
  if (is_64_bit()) {
    capped.address_space_limit = address_space_cap_64_bit;
    sandbox probe;
    probe.install({"out_of_memory_host.exe"});
    capped.arguments = {"starts"};
    run_result started = run(probe, "out_of_memory_host.exe", capped);
    if (started.exit_code != 0)
      GTEST_SKIP() << "this machine cannot cap a 64-bit Wine process's address space at "
                   << (address_space_cap_64_bit >> 30) << " GiB: prlimit --as and wine gave exit code "
                   << started.exit_code << ":\n" << read_file(probe / "wine-stderr.txt");
  }
  const memory_case cases[] = {
      {"name", {"afterwards 1"}, true},
      {"directory", {"afterwards 1"}, true},
      {"first-file-line", {"first file line", "afterwards 1"}, false},
      {"first-message", {"3.5", "afterwards 1"}, false},
      {"fresh-thread", {"before 1", "from a fresh thread 7", "afterwards 1"}, true},
  };
  for (const memory_case& c : cases) {
    SCOPED_TRACE(c.scenario);
    sandbox box;
    box.install({"out_of_memory_host.exe"});
    run_options options = capped;
    options.arguments = {c.scenario};
    run_result result = run(box, "out_of_memory_host.exe", options);
    EXPECT_EQ(result.exit_code, 0) << read_file(box / "wine-stderr.txt");
    std::vector<std::string> lines = standard_output_lines(result.standard_output);
    ASSERT_EQ(lines.size(), c.messages.size()) << result.standard_output;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string name = c.messages[i] == "afterwards 1" ? "after.memory" : "*";
      EXPECT_TRUE(is_line(lines[i], "INFO", name, c.messages[i])) << lines[i];
    }
    EXPECT_EQ(files_in(box / "log").size() + files_in(box / "logs").size(), c.file_made ? 1u : 0u);
  }
}

// What a load and unload cycle leaves in the process, each cycle writing a
// line to the file and to standard output through a logger of its own.
TEST(load_cycles, leave_no_heap_handles_or_thread_slots_behind) {
  sandbox box;
  box.install({"load_cycles_host.exe"});
  const int cycles = 300;
  run_options options = without_debugger(240);
  options.arguments = {std::to_string(cycles), "cycles.txt"};
  run_result result = run(box, "load_cycles_host.exe", options);
  ASSERT_EQ(result.exit_code, 0) << read_file(box / "wine-stderr.txt");

  std::ifstream report(box / "cycles.txt");
  std::string heap_word, handles_word, slots_word;
  long long heap = -1, handles = -1, slots = -1;
  report >> heap_word >> heap >> handles_word >> handles >> slots_word >> slots;
  ASSERT_EQ(heap_word + handles_word + slots_word, "heaphandlesslots");
  std::cout << "per " << cycles << " cycles: heap " << heap << " bytes, handles " << handles
            << ", thread-local slots " << slots << "\n";
  // Wine keeps a few kilobytes once, whatever the number of cycles.
  EXPECT_LE(heap, 8192 + 4 * cycles) << "bytes kept on the heaps";
  EXPECT_EQ(handles, 0) << "kernel handles kept";
  EXPECT_EQ(slots, 0) << "thread-local storage slots kept";
}

}  // namespace
