// Call latencies in time-stamp-counter ticks, cheap enough to record every
// call of a busy thread: 16 buckets per power of two (each within 6 %), and
// the largest exactly.
#pragma once

#include <cstdint>

namespace side_by_side {

class latency_histogram {
 public:
  void add(std::uint64_t ticks) {
    ++counts_[bucket_of(ticks)];
    if (ticks > max_) max_ = ticks;
  }
  void merge(const latency_histogram& other) {
    for (int b = 0; b < bucket_count; ++b) counts_[b] += other.counts_[b];
    if (other.max_ > max_) max_ = other.max_;
  }
  // The middle of the bucket that holds the call below which `fraction` of them lie.
  double quantile_ticks(double fraction) const {
    std::uint64_t total = 0;
    for (std::uint64_t c : counts_) total += c;
    auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total));
    std::uint64_t seen = 0;
    for (int b = 0; b < bucket_count; ++b) {
      seen += counts_[b];
      if (seen > wanted) return middle_of(b);
    }
    return static_cast<double>(max_);
  }
  double max_ticks() const { return static_cast<double>(max_); }

 private:
  static constexpr int sub_bits = 4;
  static constexpr int bucket_count = 64 << sub_bits;

  // Values below 16 have a bucket each; above, the top bit picks the power of
  // two and the next four bits the bucket within it.
  static int bucket_of(std::uint64_t v) {
    if (v < (1u << sub_bits)) return static_cast<int>(v);
    int top = 63 - __builtin_clzll(v);
    int sub = static_cast<int>((v >> (top - sub_bits)) & ((1u << sub_bits) - 1));
    return ((top - sub_bits + 1) << sub_bits) + sub;
  }
  static double middle_of(int b) {
    if (b < (1 << sub_bits)) return b;
    int top = (b >> sub_bits) + sub_bits - 1;
    std::uint64_t width = std::uint64_t{1} << (top - sub_bits);
    std::uint64_t low = (std::uint64_t{1} << top) |
                        (static_cast<std::uint64_t>(b & ((1 << sub_bits) - 1)) << (top - sub_bits));
    return static_cast<double>(low) + static_cast<double>(width) / 2;
  }

  std::uint64_t counts_[bucket_count] = {};
  std::uint64_t max_ = 0;
};

}  // namespace side_by_side
