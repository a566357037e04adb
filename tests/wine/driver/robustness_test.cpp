// Wine tests of quorrel.dll in hosts that do unusual but legal things: an
// exception handler that logs, a DllMain that logs while the first file line is
// being written, threads ended while they wait for the lock, a process that
// ends while threads write and DLLs log at its detach, memory running out at
// each first allocation, and hundreds of load and unload cycles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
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

// The lock's two ways to sleep: the system's wait on a word (Windows 8 and
// later, and Wine), and the event of older Windows, which a switch of the
// environment makes the DLL take (Wine passes it on to the program).
struct lock_waits_case {
  const char* name;
  bool older_windows;
};
const lock_waits_case lock_waits_cases[] = {{"wait_on_address", false}, {"events", true}};

class lock_waits : public testing::TestWithParam<lock_waits_case> {
 protected:
  void SetUp() override {
    if (GetParam().older_windows) setenv("QUORREL_TEST_EVENT_WAITS", "1", 1);
  }
  void TearDown() override { unsetenv("QUORREL_TEST_EVENT_WAITS"); }
};

// Threads ended while they waited for the lock never leave it: every later
// line must still go through at once. Had each dead waiter left a mark that
// costs every later line a stall, the 2,000 lines would outlast the bound.
TEST_P(lock_waits, threads_ended_while_waiting_slow_no_later_line) {
  for (const char* scenario : {"together", "one-by-one"}) {
    SCOPED_TRACE(scenario);
    sandbox box;
    box.install({"abandoned_waiters_host.exe"});
    run_options options = without_debugger(60);
    options.arguments = {scenario};
    run_result result = run(box, "abandoned_waiters_host.exe", options);
    ASSERT_EQ(result.exit_code, 0) << "124 is a hang; stderr:\n" << read_file(box / "wine-stderr.txt");
    fs::path file = only_file(box / "log");
    ASSERT_FALSE(file.empty());
    std::vector<std::string> lines = file_lines(file);
    int held = std::string(scenario) == "together" ? 1 : 8;
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(held + 2000));
    for (int i = 0; i < held; ++i) EXPECT_TRUE(is_line(lines[i], "INFO", "held", "held line")) << lines[i];
    for (int i = 0; i < 2000; ++i)
      EXPECT_TRUE(is_line(lines[held + i], "INFO", "waiting", "after the waiters ended " + std::to_string(i)))
          << lines[held + i];
  }
}

// The lines of detach_writer.dll, written at process detach, are the file's
// last ten.
void expect_detach_lines_last(const std::vector<std::string>& lines) {
  ASSERT_GE(lines.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const std::string& line = lines[lines.size() - 10 + i];
    EXPECT_TRUE(is_line(line, "INFO", "after", "from process detach " + std::to_string(i))) << line;
  }
}

// A DllMain that logs at process detach, after ExitProcess stopped a thread
// inside a line, must let the process end, its lines written.
TEST_P(lock_waits, lines_at_process_detach_after_a_holder_was_stopped_let_the_process_end) {
  sandbox box;
  box.install({"dead_owner_host.exe", "detach_writer.dll"});
  run_result result = run(box, "dead_owner_host.exe", without_debugger(30));
  ASSERT_EQ(result.exit_code, 0) << "124 is a hang; stderr:\n" << read_file(box / "wine-stderr.txt");
  fs::path file = only_file(box / "log");
  ASSERT_FALSE(file.empty());
  std::vector<std::string> lines = file_lines(file);
  EXPECT_EQ(lines.size(), 10u);
  expect_detach_lines_last(lines);
}

// The process ends, in each way a host ends it, while 16 threads write (and
// whatever more the host's option asks for): it ends, every line whose call
// had returned by then is in the file, whole and in its writer's order, and
// the ten lines logged at process detach follow. Many runs: where the writers
// stand at the end differs from run to run.
void expect_every_ending_to_keep_every_returned_line(const std::string& host_option) {
  constexpr int writers = 16;
  constexpr int runs_per_ending = 4;
  static const std::regex writer_line(R"(writer (\d+) line (\d+))");
  for (const char* ending : {"return", "exit", "ExitProcess"}) {
    for (int run_number = 0; run_number < runs_per_ending; ++run_number) {
      SCOPED_TRACE(std::string(ending) + ", run " + std::to_string(run_number));
      sandbox box;
      box.install({"exit_while_writing_host.exe", "detach_writer.dll"});
      run_options options = without_debugger(30);
      options.arguments = {ending};
      if (!host_option.empty()) options.arguments.push_back(host_option);
      run_result result = run(box, "exit_while_writing_host.exe", options);
      ASSERT_EQ(result.exit_code, 0) << "124 is a hang; stderr:\n" << read_file(box / "wine-stderr.txt");
      fs::path file = only_file(box / "log");
      ASSERT_FALSE(file.empty());
      std::vector<std::string> lines = file_lines(file);
      expect_detach_lines_last(lines);

      std::vector<long> in_file(writers, 0);
      for (std::size_t i = 0; i + 10 < lines.size(); ++i) {
        std::size_t message = lines[i].find(" -- ");
        std::smatch parts;
        std::string text = message == std::string::npos ? "" : lines[i].substr(message + 4);
        ASSERT_TRUE(std::regex_match(text, parts, writer_line)) << lines[i];
        int writer = std::stoi(parts[1]);
        ASSERT_LT(writer, writers);
        ASSERT_EQ(std::stol(parts[2]), in_file[writer]) << "out of order: " << lines[i];
        ++in_file[writer];
      }
      std::istringstream ledger(read_file(box / "ledger.txt"));
      for (int w = 0; w < writers; ++w) {
        long returned = -1;
        ledger >> returned;
        EXPECT_GE(in_file[w], returned) << "writer " << w;
        EXPECT_GT(returned, 0) << "writer " << w;
      }
    }
  }
}

TEST_P(lock_waits, a_process_that_ends_while_threads_write_ends_with_every_returned_line) {
  expect_every_ending_to_keep_every_returned_line("");
}

// More threads of the host wake words of their own that share the system's
// queue of waits with the lock's word (WakeByAddressSingle), so the end stops
// some of them inside that queue, which they may leave locked: lines at
// process detach must not wait or wake through it.
TEST_P(lock_waits, a_process_that_ends_while_threads_wake_words_sharing_the_locks_queue_ends_with_every_returned_line) {
  expect_every_ending_to_keep_every_returned_line("address-waits");
}

INSTANTIATE_TEST_SUITE_P(lock, lock_waits, testing::ValuesIn(lock_waits_cases),
                         [](const testing::TestParamInfo<lock_waits_case>& info) {
                           return std::string(info.param.name);
                         });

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
