// How zov_get_logger of an existing name grows with the number of loggers, what
// creating a logger costs in time and memory, and a look-up beside a rejected
// message. Built for Windows against quorrel.dll, and natively against the core.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_memory.h"
#include "quorrel.h"

#if !defined(_WIN32)
#include "module.h"
#include "test_platform.h"
#endif

namespace {

constexpr long registry_sizes[] = {10, 10'000, 1'000'000};
constexpr long items_per_group = 1000;
constexpr int spread_names = 1024;  // a power of two: the index is masked
constexpr long lookups_per_round = 200'000;
constexpr long writes_per_round = 10'000'000;
constexpr int round_count = 9;

logger* volatile logger_sink;
logger* volatile target_slot;
volatile int result_sink;

#if defined(_WIN32)
constexpr const char* setting = "quorrel.dll under Wine";
constexpr const char* note = "";
#else
constexpr const char* setting = "natively: the core on the test platform, no sanitizers";
constexpr const char* note =
    "  (nothing is written; every lock entry also takes the test platform's bookkeeping\n"
    "   mutex and every allocation passes its counter)\n";
#endif

// "bench.group17.item17123": item i with its group. Asking for the first item of
// a group also makes the group, and the very first item also makes "bench".
std::string item_name(long i) {
  return "bench.group" + std::to_string(i / items_per_group) + ".item" + std::to_string(i);
}

long loggers_made_by(long item) { return 1 + (item % items_per_group == 0) + (item == 0); }

// One registry size: the items asked for until then, the loggers they made, and
// the look-up figures at that size.
struct registry_step {
  std::size_t items;
  long loggers;
  bench::rounds same_name{}, spread{};
};

// Makes the names of all items up front, so the memory figures hold loggers alone.
std::vector<registry_step> plan_steps(std::vector<std::string>& names) {
  std::vector<registry_step> steps;
  long loggers = 0;
  for (long size : registry_sizes) {
    while (loggers < size) {
      loggers += loggers_made_by(static_cast<long>(names.size()));
      names.push_back(item_name(static_cast<long>(names.size())));
    }
    steps.push_back({names.size(), loggers});
  }
  return steps;
}

// ns per call of zov_get_logger, cycling through names (a power-of-two count).
double ns_per_lookup(const char* const* names, int count) {
  int mask = count - 1;
  double ns = bench::time_ns([&] {
    for (long i = 0; i < lookups_per_round; ++i) logger_sink = zov_get_logger(names[i & mask]);
  });
  return ns / lookups_per_round;
}

// One name from the middle, over and over; and 1024 names spread over the registry.
void measure_lookups(registry_step& step, const std::vector<std::string>& names) {
  const char* same[1] = {names[step.items / 2].c_str()};
  const char* spread[spread_names];
  for (int k = 0; k < spread_names; ++k)
    spread[k] = names[static_cast<std::size_t>(k) * step.items / spread_names].c_str();
  for (int round = 0; round < round_count; ++round) {
    step.same_name.add(ns_per_lookup(same, 1));
    step.spread.add(ns_per_lookup(spread, spread_names));
  }
}

double ns_per_rejected_write() {
  int sum = 0;
  double ns = bench::time_ns([&] {
    for (long i = 0; i < writes_per_round; ++i)
      sum += zov_write_log(target_slot, 6, "request %ld served in %.3f ms from %s", i, i * 0.001,
                           "10.0.0.17");
  });
  result_sink = sum;
  return ns / writes_per_round;
}

void print_lookups(const std::vector<registry_step>& steps, const bench::rounds& rejected) {
  std::printf("  zov_get_logger of an existing name: %d rounds of %ld calls, medians\n", round_count,
              lookups_per_round);
  std::printf("  %9s %6s %6s | %9s %6s %9s %8s | %10s %6s\n", "loggers", "log2", "ratio",
              "same name", "ratio", "ns/doubl.", "/ reject", "1024 names", "ratio");
  const registry_step& base = steps.front();
  double base_log2 = std::log2(static_cast<double>(base.loggers));
  for (const registry_step& s : steps) {
    double log2_count = std::log2(static_cast<double>(s.loggers));
    double same = s.same_name.median(), spread = s.spread.median();
    double per_doubling =
        &s == &base ? 0.0 : (same - base.same_name.median()) / (log2_count - base_log2);
    std::printf("  %9ld %6.2f %6.2f | %6.1f ns %6.2f %9.1f %8.1f | %7.1f ns %6.2f\n", s.loggers,
                log2_count, log2_count / base_log2, same, same / base.same_name.median(),
                per_doubling, same / rejected.median(), spread, spread / base.spread.median());
  }
  std::printf("  (ratio: to the %ld-logger case; ns/doubl.: ns added per doubling of the count "
              "since then;\n   / reject: one look-up over one rejected zov_write_log; 1024 names: "
              "spread over the registry)\n", base.loggers);
  std::printf("  rejected zov_write_log (root logger, level 6): %.2f ns median, %.2f best, "
              "%d rounds of %ld calls\n", rejected.median(), rejected.best(), round_count,
              writes_per_round);
}

}  // namespace

int main() {
#if !defined(_WIN32)
  quorrel::test_platform::reset();
  quorrel::on_process_attach();
#endif
  std::vector<std::string> names;
  std::vector<registry_step> steps = plan_steps(names);

  target_slot = zov_get_logger(nullptr);  // root logger: no output admits level 6
  bench::rounds rejected;
  for (int round = 0; round < round_count; ++round) rejected.add(ns_per_rejected_write());

  // The registry grows step by step; creation is timed and its memory read
  // around each step, the look-ups are measured at each size.
  double creation_ns = 0;
  bench::memory_use before = bench::memory_now(), after = before;
  std::size_t created = 0;
  for (registry_step& step : steps) {
    creation_ns += bench::time_ns([&] {
      for (; created < step.items; ++created) logger_sink = zov_get_logger(names[created].c_str());
    });
    after = bench::memory_now();
    measure_lookups(step, names);
  }
  double loggers = static_cast<double>(steps.back().loggers);
  bench::memory_use per_logger = bench::per_object(before, after, loggers);

  std::printf("Registry (%s)\n%s", setting, note);
  print_lookups(steps, rejected);
  std::printf("  creation of %.0f loggers (%zu names asked for, each with its ancestors): "
              "%.0f ns per logger\n", loggers, created, creation_ns / loggers);
  std::printf("  memory per logger: %.0f bytes (%s), %.0f bytes (%s)\n",
              per_logger.figures[0].bytes, per_logger.figures[0].label,
              per_logger.figures[1].bytes, per_logger.figures[1].label);
#if !defined(_WIN32)
  double teardown_ns = bench::time_ns([] { quorrel::test_platform::run_exit_list(); });
  std::printf("  teardown at detach: %.0f ns per logger\n", teardown_ns / loggers);
#endif
  return 0;
}
