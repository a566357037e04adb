// File lines, one thread: quorrel's line from both formats beside one WriteFile
// of the finished line (alone, and after a read of the UTC clock), msvcrt's
// formatting of the message alone, a hand-written logger, spdlog and fprintf.
// All write the one line of 86 bytes.
#include <cstdio>

#include "../bench_clock.h"
#include "line_text.h"
#include "measure.h"
#include "plain_contenders.h"
#include "results_table.h"
#include "section.h"

namespace side_by_side {
namespace {

// With an odd count, rounds::median returns a round that was really measured, sorted[7] of 15, not
// the mean of two.
constexpr int round_count = 15;
constexpr long lines_per_round = 10'000;
// At that price 1,000 lines already take 40 to 65 ms a round; the 10,000 of the other rows would
// take ten times as long.
constexpr long root_lines_per_round = 1'000;  // 40-65 us each: the debugger channel

// A volatile store per call keeps the compiler from dropping a formatting loop whose result nobody
// reads.
volatile int length_sink;

}  // namespace

// Returns false if a baseline file cannot be opened or a file check fails after the run; in both
// cases no table is printed and no goal is added.
bool run_file_section(const bench_context& context, goal_list& goals) {
  const std::wstring& folder = context.directory;
  write_loop write(folder + L"\\one_write.log");
  hand_written_loop hand_written(folder + L"\\hand_written.log");
  fprintf_loop fprintf_file(folder + L"\\fprintf.log");
  msvcrt_formatter formatter;
  if (!write.is_open() || !hand_written.is_open() || !fprintf_file.is_open()) {
    std::printf("cannot create the file section's files in the folder\n");
    return false;
  }
  quorrel_contenders& quorrel = *context.quorrel;
  spdlog_contenders& spdlog = *context.spdlog;
  const long n = lines_per_round;

  // The lambdas capture by reference, so the loops, the formatter and n are declared before the
  // list and outlive it. The pointers that add returns are used after later adds, so the list must
  // keep its contenders at fixed addresses.
  contender_list list;
  contender* one_write =
      list.add("baseline: one WriteFile of the finished line", [&] { return write.ns_per_line(n); });
  contender* stamped_write =
      list.add("baseline: GetSystemTimeAsFileTime + the same WriteFile",
               [&] { return write.ns_per_stamped_line(n); });
  // Writes nothing: its figure is subtracted below from the %.3f line, to take msvcrt's share out
  // of quorrel's cost.
  contender* message_alone = list.add("baseline: msvcrt _vsnprintf_l of the message alone", [&] {
    char buffer[128];
    return bench::time_ns([&] {
             for (long i = 0; i < n; ++i) length_sink = formatter.message(buffer, sizeof buffer, i);
           }) /
           static_cast<double>(n);
  });
  list.add("hand-written: GetLocalTime, msvcrt, one WriteFile",
                                [&] { return hand_written.ns_per_line(n); });
  contender* plain = list.add("quorrel, file only, plain conversions (%d %s %s)",
                              [&] { return quorrel.file_only_plain(n); });
  contender* with_float =
      list.add("quorrel, file only, %d %.3f %s", [&] { return quorrel.file_only(n); });
  list.add("quorrel, file and redirected stdout, %d %.3f %s",
                                   [&] { return quorrel.file_and_standard_output(n); });
  list.add("quorrel root logger as it starts (*), %d %.3f %s",
                             [&] { return quorrel.default_root(root_lines_per_round); });
  contender* spdlog_flushed = list.add("spdlog basic file sink, flush every line",
                                       [&] { return spdlog.flush_every_line(n); });
  list.add("spdlog basic file sink, buffered", [&] { return spdlog.buffered(n); });
  list.add("msvcrt fprintf + fflush, file opened \"wb\"",
                                        [&] { return fprintf_file.ns_per_line(n); });
  warm_up(list.order());
  // The arithmetic below pairs ns[i] of different contenders, so each must have one figure per
  // round, in the same round order.
  run_interleaved(list.order(), round_count);
  // Lines still held in the buffered sink must reach the file before its contents are checked
  // below.
  spdlog.flush();

  bool whole = true;
  // The call stands left of && so that every file is checked, even after an earlier one failed.
  for (const wchar_t* name : {L"one_write.log", L"hand_written.log", L"fprintf.log",
                              L"spdlog_flush.log", L"spdlog_buffered.log"})
    whole = holds_whole_lines(folder, name, line_bytes) && whole;
  // Only tested for holding something: the root logger's lines are four bytes shorter than
  // line_bytes.
  if (file_bytes(folder, L"side_by_side_*.log") <= 0) {
    std::printf("warning: quorrel wrote no log file\n");
    whole = false;
  }
  if (!whole) return false;

  table_section table{"File lines of " + std::to_string(line_bytes) +
                          " bytes, one thread: ns per line (" + std::to_string(round_count) +
                          " rounds of " + std::to_string(n) + " lines)",
                      {"/ write", "/ spdlog"}};
  // The message alone is only a part of a line, so it gets no ratio to spdlog's whole line.
  for (contender* c : list.order())
    table.rows.push_back({c->label, &c->ns,
                          {paired_ratio(c->ns, one_write->ns),
                           c == message_alone ? no_ratio
                                              : paired_ratio(c->ns, spdlog_flushed->ns)}});
  print_table(stdout, {table});

  // quorrel's own cost, round by round: the line less the write, and less
  // msvcrt's formatting of the message for the format that msvcrt formats.
  bench::rounds own_plain, own_float, own_plain_share, own_float_share, beyond_clock,
      beyond_clock_share, clock_share;
  // For example, a write of 2000 ns, a stamped write of 2100 and a plain line of 2300 give an own
  // cost of 300 ns, or 0.15 of the write: 0.05 for the clock and 0.10 beyond it. The two shares
  // add up within a round, but their medians need not.
  for (std::size_t i = 0; i < one_write->ns.count(); ++i) {
    double write_ns = one_write->ns[i];
    own_plain.add(plain->ns[i] - write_ns);
    beyond_clock.add(plain->ns[i] - stamped_write->ns[i]);
    beyond_clock_share.add((plain->ns[i] - stamped_write->ns[i]) / write_ns);
    clock_share.add((stamped_write->ns[i] - write_ns) / write_ns);
    // The clock read stays in this figure, since only the bare write and the formatting are taken
    // off. Noise can make it negative.
    own_float.add(with_float->ns[i] - write_ns - message_alone->ns[i]);
    own_plain_share.add((plain->ns[i] - write_ns) / write_ns);
    own_float_share.add((with_float->ns[i] - write_ns - message_alone->ns[i]) / write_ns);
  }
  std::printf("  quorrel's own cost, plain conversions: line - write = %.0f ns (%.2f of the "
              "write)\n", own_plain.median(), own_plain_share.median());
  std::printf("  of which the UTC clock read: stamped write - write = %.2f of the write; the rest: "
              "line - stamped write = %.0f ns (%.2f of the write)\n",
              clock_share.median(), beyond_clock.median(), beyond_clock_share.median());
  std::printf("  quorrel's own cost, %%d %%.3f %%s: line - write - msvcrt's formatting = %.0f ns "
              "(%.2f of the write)\n", own_float.median(), own_float_share.median());
  std::printf("  ratios and own costs: the median of each round's own figure.\n");
  std::printf("  (*) debugger channel with no debugger attached, and the file; the root "
              "logger is named \"*\": lines of %d bytes.\n", line_bytes - 4);

  // A bound of 1.2 leaves quorrel's own cost, clock read included, at most 0.2 of the write.
  goals.at_most("file line of plain conversions / one WriteFile of the same bytes",
                paired_ratio(plain->ns, one_write->ns), 1.2);
  goals.at_most("%d %.3f %s line: quorrel's own cost beyond the write and msvcrt's formatting "
                "/ the write", own_float_share.median(), 0.1);
  return true;
}

}  // namespace side_by_side
