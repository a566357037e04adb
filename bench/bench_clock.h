// Timing helpers of the benchmark: a monotonic clock in nanoseconds and
// the summary of repeated rounds (best, median, worst), since the machines are noisy.
#pragma once

#include <algorithm>
#include <vector>

#include <windows.h>

namespace bench {

// Nanoseconds on a monotonic clock, from an arbitrary origin.
inline double now_ns() {
  static const double ns_per_tick = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1e9 / static_cast<double>(frequency.QuadPart);
  }();
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  return static_cast<double>(ticks.QuadPart) * ns_per_tick;
}

// Nanoseconds that one run of work takes.
template <class Work>
double time_ns(Work&& work) {
  double start = now_ns();
  work();
  return now_ns() - start;
}

// One figure measured in several rounds.
class rounds {
 public:
  void add(double value) { values_.push_back(value); }
  double best() const { return *std::min_element(values_.begin(), values_.end()); }
  double worst() const { return *std::max_element(values_.begin(), values_.end()); }
  double median() const {
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  std::size_t count() const { return values_.size(); }
  double operator[](std::size_t round) const { return values_[round]; }

 private:
  std::vector<double> values_;
};

}  // namespace bench
