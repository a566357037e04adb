// The messages waiting for one collector. Bounded: a message pushed onto a
// full queue drops the oldest one, and the drops are counted until a notice
// of them has been sent. Not thread-safe: its owner holds a lock around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace quorrel_view {

// How many strings wait for a collector unless --queue says otherwise.
constexpr std::size_t default_forward_queue = 20000;

// Messages that did not reach a collector, or may not have.
struct loss_counts {
  std::uint64_t dropped = 0;
  std::uint64_t unconfirmed = 0;
};

class forward_queue {
 public:
  explicit forward_queue(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // Appends a message; when the queue is full, the oldest one is dropped first.
  void push(std::string message);

  // Moves the oldest messages into out, in order, until it holds at least
  // max_bytes or max_count messages or the queue is empty; at least one
  // when there is one.
  void take(std::vector<std::string>& out, std::size_t max_bytes,
            std::size_t max_count = SIZE_MAX);

  // Puts messages that were taken but not sent back in front, in order, as
  // far as the room goes; those that find none are dropped (the oldest first).
  void put_back(std::vector<std::string>& messages, std::size_t from);

  // Counts messages lost elsewhere (a send that failed halfway, the end).
  void count_dropped(std::uint64_t count) {
    unreported_.dropped += count;
    total_.dropped += count;
  }
  // Counts messages that went out on a connection that then broke, so
  // recently that the collector may not have kept them.
  void count_unconfirmed(std::uint64_t count) {
    unreported_.unconfirmed += count;
    total_.unconfirmed += count;
  }

  // The losses not yet reported to the collector; the counts restart at zero.
  loss_counts take_unreported() {
    loss_counts n = unreported_;
    unreported_ = {};
    return n;
  }
  // A notice that could not be sent: its counts wait for the next one.
  void restore_unreported(const loss_counts& counts) {
    unreported_.dropped += counts.dropped;
    unreported_.unconfirmed += counts.unconfirmed;
  }

  bool has_unreported() const { return unreported_.dropped != 0 || unreported_.unconfirmed != 0; }
  std::size_t size() const { return messages_.size(); }
  bool empty() const { return messages_.empty(); }
  std::uint64_t total_dropped() const { return total_.dropped; }
  const loss_counts& total_losses() const { return total_; }

 private:
  std::size_t capacity_;
  std::deque<std::string> messages_;
  loss_counts unreported_;
  loss_counts total_;
};

// The wait before the next connection attempt: 100 ms after the first
// failure, doubling up to 5 s; back to the start once a connection has
// lasted, so that a collector that takes connections and ends them at once
// is tried ever more rarely, not in a loop.
class back_off {
 public:
  std::uint32_t next_milliseconds() {
    std::uint32_t wait = wait_;
    wait_ = wait_ >= 2500 ? 5000 : wait_ * 2;
    return wait;
  }
  void reset() { wait_ = 100; }

 private:
  std::uint32_t wait_ = 100;
};

}  // namespace quorrel_view
