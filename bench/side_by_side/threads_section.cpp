// Threads writing file lines at once: quorrel beside a CRITICAL_SECTION around
// one WriteFile of the finished line (a baseline, with and without a spin
// count) and spdlog's one logger, at 1 to 16 threads.
#include <cstdio>

#include "line_text.h"
#include "measure.h"
#include "plain_contenders.h"
#include "results_table.h"
#include "section.h"

namespace side_by_side {
namespace {

constexpr int round_count = 15;
// The total stays the same at each thread count and divides evenly by all of them: 16'000 lines
// for one thread, 2'000 each for 8, 1'000 each for 16.
constexpr long lines_per_round = 16'000;  // shared by the threads
constexpr int thread_counts[] = {1, 2, 4, 8, 16};
// Must be one of thread_counts: the spinning row and the goal look up the rows of this count, and
// would fall back to the one-thread rows without it.
constexpr int hand_off_threads = 8;
constexpr DWORD hand_off_spin_count = 4000;

std::string threads_suffix(int count) {
  return ", " + std::to_string(count) + (count == 1 ? " thread" : " threads");
}

// The rows of one thread count.
struct thread_rows {
  // The pointers are those contender_list::add returned, so the rows are usable only while the
  // list lives.
  int threads;
  contender *baseline, *quorrel, *spdlog;
};

}  // namespace

bool run_threads_section(const bench_context& context, goal_list& goals) {
  const std::wstring& folder = context.directory;
  write_loop locked(folder + L"\\locked_write.log", 0);
  write_loop spinning(folder + L"\\spinning_write.log", hand_off_spin_count);
  if (!locked.is_open() || !spinning.is_open()) {
    std::printf("cannot create the threads section's files in the folder\n");
    return false;
  }
  quorrel_contenders& quorrel = *context.quorrel;
  spdlog_contenders& spdlog = *context.spdlog;
  const long shared = lines_per_round;

  contender_list list;
  std::vector<thread_rows> rows;
  for (int count : thread_counts) {
    std::string suffix = threads_suffix(count);
    // count is captured by value because the lambdas run after this loop has ended. The other
    // captures are references to objects that live until the function returns.
    rows.push_back(
        {count,
         list.add("baseline: CRITICAL_SECTION + WriteFile" + suffix,
                  [&, count] { return locked.ns_per_line_threads(count, shared); }),
         list.add("quorrel, file only" + suffix,
                  [&, count] { return quorrel.file_only_threads(count, shared); }),
         list.add("spdlog, one logger, flush every line" + suffix,
                  [&, count] { return spdlog.flush_every_line_threads(count, shared); })});
  }
  contender* spin =
      list.add("baseline: the same, spin count 4000" + threads_suffix(hand_off_threads),
               [&] { return spinning.ns_per_line_threads(hand_off_threads, shared); });
  warm_up(list.order());
  run_interleaved(list.order(), round_count);
  // The files are checked once the timing is over, so reading them costs no round anything. A
  // failed check ends the section before a table is printed or a goal recorded.
  if (!holds_whole_lines(folder, L"locked_write.log", line_bytes) ||
      !holds_whole_lines(folder, L"spinning_write.log", line_bytes) ||
      !holds_whole_lines(folder, L"spdlog_threads.log", line_bytes))
    return false;

  table_section table{"Threads writing file lines: ns per line, all threads together (" +
                          std::to_string(round_count) + " rounds of " + std::to_string(shared) +
                          " lines shared by the threads)",
                      {"/ locked", "/ spdlog", "speed/1"}};
  const thread_rows& one = rows.front();
  const thread_rows* at_hand_off = &one;
  // The first two ratios compare with the rows of the same thread count, the last with a
  // one-thread row. The table keeps the address of row.ns, not a copy, so the contenders must
  // outlive print_table.
  auto add = [&](const contender& row, const thread_rows& same_count, const contender& alone) {
    table.rows.push_back({row.label, &row.ns,
                          {ratio(row.ns, same_count.baseline->ns), ratio(row.ns, same_count.spdlog->ns),
                           speed_ratio(row.ns, alone.ns)}});
  };
  for (const thread_rows& t : rows) {
    add(*t.baseline, t, *one.baseline);
    add(*t.quorrel, t, *one.quorrel);
    add(*t.spdlog, t, *one.spdlog);
    if (t.threads == hand_off_threads) at_hand_off = &t;
  }
  // The spinning baseline runs at 8 threads only, so its speed is set against the plain baseline's
  // single thread.
  add(*spin, *at_hand_off, *one.baseline);
  print_table(stdout, {table});
  std::printf("  speed/1: lines per second of all threads over the same contender's with one "
              "thread.\n");
  // The figures are ns per line, so speed is the inverse: 1'000 ns with one thread and 1'250 ns
  // with eight give 1'000 / 1'250 = 0.8, which just reaches the goal.
  goals.at_least("8 threads' lines per second / one thread's",
                 speed_ratio(at_hand_off->quorrel->ns, one.quorrel->ns), 0.8);
  return true;
}

}  // namespace side_by_side
