// How the benchmark measures: contenders that each report the cost of one unit
// (a line, a call) for one round, run in interleaved rounds, and a helper that
// times many threads released together.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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

// Aggregate ns per line: `threads` threads each run write_lines(first, count)
// for their share of `lines`. All start together at a gate; the time runs from
// the gate's opening to the end of the last thread.
inline double aggregate_ns_per_line(int threads, long lines,
                                    const std::function<void(long, long)>& write_lines) {
  long share = lines / threads;
  std::atomic<int> waiting{0};
  std::atomic<bool> open{false};
  std::vector<double> finished(static_cast<std::size_t>(threads), 0.0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      waiting.fetch_add(1);
      while (!open.load(std::memory_order_acquire)) std::this_thread::yield();
      write_lines(t * share, share);
      finished[static_cast<std::size_t>(t)] = bench::now_ns();
    });
  while (waiting.load() < threads) std::this_thread::yield();
  double start = bench::now_ns();
  open.store(true, std::memory_order_release);
  for (std::thread& worker : pool) worker.join();
  double end = start;
  for (double f : finished) end = f > end ? f : end;
  return (end - start) / static_cast<double>(share * threads);
}

}  // namespace side_by_side
