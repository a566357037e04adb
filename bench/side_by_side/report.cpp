// The report: every row with its ratios, in sections, then the goals.
#include "report.h"

#include <cstdio>
#include <string>
#include <utility>

#include "results_table.h"

namespace side_by_side {
namespace {

// Turns the measured rounds into five table sections, prints them together and then judges five
// goals on the same figures. Each builder picks its own reference rows, and the printed rows keep
// pointers to the contenders' rounds, so the measured rows must outlive the printing. print_report
// reads by position: the one-thread entry must come first in threads, and registry must hold its
// three sizes in growing order. It also needs an entry for 8 threads, because rows_of answers a
// missing count with the first entry.
const thread_rows& rows_of(const measured_rows& rows, int threads) {
  for (const thread_rows& t : rows.threads)
    if (t.threads == threads) return t;
  return rows.threads.front();
}

table_row row_against(const contender& row, const contender& limit, const contender& spdlog) {
  return {row.label, &row.ns, {ratio(row.ns, limit.ns), ratio(row.ns, spdlog.ns)}};
}

table_section one_thread_section(const measured_rows& r) {
  table_section section{"File lines of 69 bytes, one thread: ns per line", {"/ limit", "/ spdlog"}};
  for (const contender* c : {r.limit, r.hand_written, r.file_only, r.file_and_stdout, r.root,
                             r.spdlog, r.spdlog_buffered, r.fprintf_flush})
    section.rows.push_back(row_against(*c, *r.limit, *r.spdlog));
  return section;
}

table_section rejected_section(const measured_rows& r) {
  table_section section{"Rejected message: ns per call", {"/ limit", "/ spdlog"}};
  // Here "/ limit" means the empty export and "/ spdlog" means spdlog's own rejected call, not the
  // file-writing rows.
  for (const contender* c : {r.empty_call, r.rejected, r.spdlog_rejected})
    section.rows.push_back(row_against(*c, *r.empty_call, *r.spdlog_rejected));
  return section;
}

table_section threads_section(const measured_rows& r) {
  table_section section{"Threads writing file lines: ns per line, all threads together",
                        {"/ limit", "/ spdlog", "speed/1"}};
  const thread_rows& one = r.threads.front();
  // The first two ratios compare with contenders at the same thread count, the third with the same
  // contender running alone. Since ns is per line of all threads together, 800 ns alone and 200 ns
  // now give a speed of 4.00.
  auto add = [&](const contender& row, const thread_rows& same_count, const contender& alone) {
    table_row printed = row_against(row, *same_count.limit, *same_count.spdlog);
    printed.ratios.push_back(speed_ratio(row.ns, alone.ns));
    section.rows.push_back(printed);
  };
  for (const thread_rows& t : r.threads) {
    add(*t.limit, t, *one.limit);
    add(*t.quorrel, t, *one.quorrel);
    add(*t.spdlog, t, *one.spdlog);
  }
  // The spin row has no one-thread figure of its own, so its speed is taken against the limit
  // loop's one-thread row.
  add(*r.spin, rows_of(r, r.spin_threads), *one.limit);
  return section;
}

table_section registry_section(const measured_rows& r) {
  table_section section{"Look-up of an existing name: ns per call",
                        {"/ 10", "/ 10,000", "/ spdlog"}};
  // Needs a filled registry: measure_registry returns an empty vector when spdlog refuses a name,
  // and that must not reach these reads.
  const registry_size_figure& ten = r.registry[0];
  const registry_size_figure& ten_thousand = r.registry[1];
  for (const registry_size_figure& size : r.registry) {
    std::string count = std::to_string(size.loggers) + " loggers";
    // The first two ratios show growth against quorrel's smaller registries; the third compares
    // with spdlog at the same size. The row for 10 loggers prints 1.00 in its first ratio.
    section.rows.push_back({"quorrel zov_get_logger, " + count, &size.quorrel,
                            {ratio(size.quorrel, ten.quorrel),
                             ratio(size.quorrel, ten_thousand.quorrel),
                             ratio(size.quorrel, size.spdlog)}});
    section.rows.push_back({"spdlog::get, " + count, &size.spdlog,
                            {ratio(size.spdlog, ten.spdlog), ratio(size.spdlog, ten_thousand.spdlog),
                             1.0}});
  }
  return section;
}

table_section steps_section(const measured_rows& r) {
  table_section section{"Steps of a line, each alone: ns per step", {}};
  // No ratio names and no ratios: these rows end after median, min and max.
  for (const contender* c : r.steps) section.rows.push_back({c->label, &c->ns, {}});
  return section;
}

void print_goal(const char* what, double now, double aim, bool at_most) {
  bool met = at_most ? now <= aim : now >= aim;
  std::printf("  %-48s %7.2f  %s %.1f  %s\n", what, now, at_most ? "<=" : ">=", aim,
              met ? "met" : "not yet");
}

}  // namespace

void print_report(const measured_rows& r) {
  print_table(stdout, {one_thread_section(r), rejected_section(r), threads_section(r),
                       registry_section(r), steps_section(r)});
  std::printf("\n(*) debugger channel with no debugger attached, and the file; its lines are 65 "
              "bytes: the root logger is named \"*\".\nspeed/1: lines per second of all threads "
              "over the same contender's with one thread.\n");

  const thread_rows& one = r.threads.front();
  std::printf("\nGoals                                                 now    goal\n");
  print_goal("file-only line / limit", ratio(r.file_only->ns, r.limit->ns), 1.4, true);
  print_goal("file-only line / spdlog flush every line", ratio(r.file_only->ns, r.spdlog->ns),
             0.5, true);
  print_goal("rejected message / empty export", ratio(r.rejected->ns, r.empty_call->ns), 1.5,
             true);
  // The one goal with a lower bound: 200 ns a line alone and 250 ns with 8 threads give 0.80, just
  // met.
  print_goal("8 threads' lines per second / one thread's",
             speed_ratio(rows_of(r, 8).quorrel->ns, one.quorrel->ns), 0.8, false);
  print_goal("zov_get_logger at 1,000,000 loggers / 10,000",
             ratio(r.registry[2].quorrel, r.registry[1].quorrel), 2.0, true);
}

}  // namespace side_by_side
