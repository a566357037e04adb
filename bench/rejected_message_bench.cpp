// Cost of a message that no output admits, beside a call of an empty function
// of the same shape in another DLL, both through their import libraries.
#include <cstdio>

#include "bench_clock.h"
#include "empty_dll/empty_dll.h"
#include "quorrel.h"

namespace {

constexpr long calls_per_round = 10'000'000;
constexpr int round_count = 15;
constexpr double aim = 1.5;

// Read once per call, so the compiler can neither hoist nor drop the calls.
logger* volatile target_slot;
volatile int level_slot;
volatile int result_sink;

// ns per call of `call`, given the loop index; the loop is the same for every callee.
template <class Call>
__attribute__((noinline)) double ns_per_call(Call call) {
  int sum = 0;
  double ns = bench::time_ns([&] {
    for (long i = 0; i < calls_per_round; ++i) sum += call(static_cast<int>(i));
  });
  result_sink = sum;
  return ns / calls_per_round;
}

double time_write_log() {
  return ns_per_call([](int i) {
    return zov_write_log(target_slot, level_slot, "request %d served in %.3f ms from %s", i,
                         i * 0.001, "10.0.0.17");
  });
}

double time_empty_call() {
  return ns_per_call([](int i) {
    return empty_write_log(target_slot, level_slot, "request %d served in %.3f ms from %s", i,
                           i * 0.001, "10.0.0.17");
  });
}

struct contender {
  const char* label;
  logger* target;
  int level;
  double (*time)();
  bench::rounds ns{};
};

}  // namespace

int main() {
  logger* root = zov_get_logger(nullptr);  // thresholds 5, 0, 4: no output admits 6
  logger* shut = zov_get_logger("bench.shut");
  for (int output : {ZOV_OUTPUT_DEBUGGER, ZOV_OUTPUT_CONSOLE, ZOV_OUTPUT_FILE})
    zov_set_logger_level(shut, output, 0);

  contender empty{"empty_write_log (empty_dll.dll)", root, 6, time_empty_call};
  contender writes[] = {
      {"zov_write_log, root logger (5, 0, 4), level 6", root, 6, time_write_log},
      {"zov_write_log, logger (0, 0, 0), level 1", shut, 1, time_write_log},
  };
  for (int round = 0; round < round_count; ++round) {
    for (contender* c : {&empty, &writes[0], &writes[1]}) {
      target_slot = c->target;
      level_slot = c->level;
      c->ns.add(c->time());
    }
  }

  std::printf("Rejected message through quorrel.dll (Wine): %d rounds of %ld calls each\n",
              round_count, calls_per_round);
  std::printf("  %-46s %10s %9s %14s\n", "call", "median ns", "best ns", "ratio to empty");
  std::printf("  %-46s %10.2f %9.2f %14s\n", empty.label, empty.ns.median(), empty.ns.best(), "1");
  for (const contender& c : writes)
    std::printf("  %-46s %10.2f %9.2f %14.2f\n", c.label, c.ns.median(), c.ns.best(),
                c.ns.median() / empty.ns.median());
  std::printf("  (ratio of medians; aim: at most %.1f)\n", aim);
  return 0;
}
