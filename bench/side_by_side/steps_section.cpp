// Each system step of a line timed alone, to show where a line's time goes
// under Wine, where a profiler cannot see into the system's DLLs: the clock,
// msvcrt's formatting, the lock, a waiter's pause and yield, the write and the
// debugger channel.
#include <cstdio>

#include "line_text.h"
#include "measure.h"
#include "results_table.h"
#include "section.h"
#include "step_timing.h"

namespace side_by_side {
namespace {

constexpr int round_count = 15;
constexpr long steps_per_round = 10'000;
constexpr long debugger_steps_per_round = 1'000;  // 40-65 us each

}  // namespace

bool run_steps_section(const bench_context& context, goal_list&) {
  step_timings steps(context.directory);
  if (!steps.is_open()) {
    std::printf("cannot create the steps section's file in the folder\n");
    return false;
  }
  const long s = steps_per_round;
  const std::string message = std::to_string(message_bytes), header = std::to_string(header_bytes),
                    line = std::to_string(line_bytes);
  contender_list list;
  list.add("GetLocalTime", [&] { return steps.local_time(s); });
  list.add("GetSystemTimeAsFileTime", [&] { return steps.system_time_as_file_time(s); });
  list.add("FileTimeToLocalFileTime", [&] { return steps.file_time_to_local(s); });
  list.add("FileTimeToSystemTime", [&] { return steps.file_time_to_system_time(s); });
  list.add("_vsnprintf_l of the message, %d %.3f %s (" + message + " bytes)",
           [&] { return steps.format_message(s); });
  list.add("_vsnprintf_l of the header (" + header + " bytes)",
           [&] { return steps.format_header(s); });
  list.add("WriteFile of the " + line + "-byte line", [&] { return steps.write_line(s); });
  list.add("EnterCriticalSection + Leave, one thread", [&] { return steps.enter_and_leave(s); });
  list.add("YieldProcessor (pause)", [&] { return steps.pause(s); });
  list.add("SwitchToThread", [&] { return steps.switch_to_thread(s); });
  list.add("OutputDebugStringA, no debugger",
           [&] { return steps.debugger_output(debugger_steps_per_round); });
  warm_up(list.order());
  run_interleaved(list.order(), round_count);

  table_section table{"Steps of a line, each alone: ns per step (" + std::to_string(round_count) +
                          " rounds of " + std::to_string(s) + " steps, " +
                          std::to_string(debugger_steps_per_round) + " for the debugger channel)",
                      {}};
  for (const contender* c : list.order()) table.rows.push_back({c->label, &c->ns, {}});
  print_table(stdout, {table});
  return true;
}

}  // namespace side_by_side
