// How the benchmark measures: contenders that each report the cost of one unit
// (a line, a call) for one round, run in interleaved rounds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../bench_clock.h"

namespace side_by_side {

// One row of the table: what it measures, how to measure one round, the rounds.
struct contender {
  std::string label;
  std::function<double()> ns_per_unit;
  bench::rounds ns{};
};

// The contenders of a section, in the order of the first round.
class contender_list {
 public:
  contender* add(std::string label, std::function<double()> ns_per_unit) {
    all_.push_back(
        std::make_unique<contender>(contender{std::move(label), std::move(ns_per_unit)}));
    return all_.back().get();
  }
  std::vector<contender*> order() const {
    std::vector<contender*> order;
    for (const auto& c : all_) order.push_back(c.get());
    return order;
  }

 private:
  std::vector<std::unique_ptr<contender>> all_;
};

// Round 1 runs every contender once, round 2 again, and so on. Each round starts
// one contender further on, so that none always runs straight after the same
// neighbour (a flushed file, a warm cache).
inline void run_interleaved(const std::vector<contender*>& contenders, int round_count) {
  std::size_t n = contenders.size();
  for (int round = 0; round < round_count; ++round)
    for (std::size_t k = 0; k < n; ++k) {
      contender& c = *contenders[(k + static_cast<std::size_t>(round)) % n];
      c.ns.add(c.ns_per_unit());
    }
}

// One discarded run of each: files opened, first-use set-up done, caches warm.
inline void warm_up(const std::vector<contender*>& contenders) {
  for (contender* c : contenders) c->ns_per_unit();
}

}  // namespace side_by_side
