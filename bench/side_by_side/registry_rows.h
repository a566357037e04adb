// Look-ups of an existing name as the registry grows: quorrel's zov_get_logger
// beside spdlog::get, with the same names in both registries.
#pragma once

#include <vector>

#include "../bench_clock.h"
#include "quorrel_contenders.h"

namespace side_by_side {

struct registry_size_figure {
  long loggers;
  bench::rounds quorrel{}, spdlog{};
};

// Grows both registries to 10, 10,000 and 1,000,000 loggers and, at each size,
// measures rounds of look-ups of one name made in the middle of that growth,
// quorrel and spdlog in turn. Sizes come one after the other: loggers are never
// removed. Empty when spdlog refuses a name.
std::vector<registry_size_figure> measure_registry(const quorrel_api& api, int round_count,
                                                   long lookups_per_round);

}  // namespace side_by_side
