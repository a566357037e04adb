// The rejected message: zov_write_log of a level that no output admits, beside
// a call of an empty export of the same shape in another DLL, and spdlog.
#include <cstdio>

#include "measure.h"
#include "results_table.h"
#include "section.h"

namespace side_by_side {
namespace {

// Adds three timed loops to one contender list, warms them up, runs them in shared rounds and
// prints each beside the empty call and beside spdlog. The lambdas capture by reference, so the
// context's contenders must stay alive until the rounds are over. Table and goal both use
// paired_ratio, which relies on round i of every contender belonging together.
constexpr int round_count = 15;
// Long rounds keep the clock's own cost out of the figure: at 2 ns a call, one round lasts 10 ms.
constexpr long calls_per_round = 5'000'000;

}  // namespace

bool run_rejected_section(const bench_context& context, goal_list& goals) {
  quorrel_contenders& quorrel = *context.quorrel;
  spdlog_contenders& spdlog = *context.spdlog;
  const long calls = calls_per_round;
  contender_list list;
  contender* empty = list.add("baseline: empty export of the same shape (empty_dll.dll)",
                              [&] { return quorrel.empty_call(calls); });
  contender* rejected = list.add("quorrel zov_write_log, level above thresholds",
                                 [&] { return quorrel.rejected(calls); });
  contender* spdlog_rejected =
      list.add("spdlog logger->debug at level info", [&] { return spdlog.rejected(calls); });
  warm_up(list.order());
  run_interleaved(list.order(), round_count);

  table_section table{"Rejected message: ns per call (" + std::to_string(round_count) +
                          " rounds of " + std::to_string(calls) + " calls)",
                      {"/ empty", "/ spdlog"}};
  // The reference rows divide by themselves, so the baseline shows 1.00 under "/ empty" and spdlog
  // 1.00 under "/ spdlog".
  for (contender* c : list.order())
    table.rows.push_back({c->label, &c->ns,
                          {paired_ratio(c->ns, empty->ns),
                           paired_ratio(c->ns, spdlog_rejected->ns)}});
  print_table(stdout, {table});
  goals.at_most("rejected message / empty export", paired_ratio(rejected->ns, empty->ns), 1.5);
  return true;
}

}  // namespace side_by_side
