// The library's lock under ThreadSanitizer, with yields at random wherever it
// calls the platform: one holder at a time at every thread count, entries
// nested, no waiter left asleep, a long waiter let in, no spinning place kept
// by a waiter that ended, and the take-over of a holder that ended while the
// process ends.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lock/reentrant_lock.h"
#include "test_platform.h"

namespace quorrel::unit {
namespace {

namespace tp = quorrel::test_platform;

class reentrant_lock_threads : public testing::Test {
 protected:
  void SetUp() override { tp::set_random_yields(true); }
  void TearDown() override {
    tp::set_random_yields(false);
    tp::set_process_ending(false);
  }
};

// Each thread enters its share of times, some nested, and adds to counts that
// only the lock guards: ThreadSanitizer reports two holders at once as a race,
// and the totals show a lost entry. A waiter whose wake was lost would still
// come in after its timed sleep: the yields make such a race likely enough
// that the run would take far longer, not fail; the sanitizer still sees every
// access.
TEST_F(reentrant_lock_threads, one_holder_at_a_time_at_every_thread_count) {
  for (int threads : {1, 2, 3, 8, 16, 64}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    reentrant_lock lock;
    long total = 0;
    int inside = 0;
    const int entries_each = 4000 / threads + 50;
    std::vector<long> per_thread(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        for (int n = 0; n < entries_each; ++n) {
          lock_holder hold(lock);
          EXPECT_FALSE(hold.taken_over());
          EXPECT_EQ(++inside, 1);
          if (n % 7 == 0) {
            lock_holder nested(lock);
            EXPECT_EQ(lock.entries(), 2u);
            ++total;
          } else {
            ++total;
          }
          ++per_thread[t];
          --inside;
        }
      });
    }
    for (auto& t : running) t.join();
    EXPECT_EQ(total, static_cast<long>(threads) * entries_each);
    for (long count : per_thread) EXPECT_EQ(count, entries_each);
    EXPECT_EQ(lock.entries(), 0u);
  }
}

// Threads that take the lock back at once, without pause, cannot keep one
// waiter out: it asks for the next entry once it has waited a while.
TEST_F(reentrant_lock_threads, a_waiter_gets_in_while_others_take_the_lock_back_at_once) {
  tp::set_random_yields(false);
  reentrant_lock lock;
  std::atomic<bool> waiter_in{false};
  std::vector<std::thread> greedy;
  long greedy_entries = 0;
  for (int t = 0; t < 4; ++t)
    greedy.emplace_back([&] {
      while (!waiter_in.load()) {
        lock_holder hold(lock);
        ++greedy_entries;
      }
    });
  for (int round = 0; round < 20; ++round) {
    lock_holder hold(lock);
  }
  waiter_in.store(true);
  for (auto& t : greedy) t.join();
  EXPECT_EQ(lock.entries(), 0u);
}

// A waiter that ends while it spins keeps its spinning place no longer than
// the next leave: waiters stopped for good in every place leave a later
// waiter one to spin in, rather than only yields and a sleep for every line.
TEST_F(reentrant_lock_threads, waiters_ended_while_spinning_keep_no_place_past_the_next_leave) {
  tp::set_random_yields(false);
  constexpr int places = static_cast<int>(reentrant_lock::spinning_places);
  reentrant_lock lock;
  lock.enter();
  tp::stop_next_spinners(places);
  std::vector<std::thread> stopped;
  for (int t = 0; t < places; ++t) stopped.emplace_back([&] { lock_holder hold(lock); });
  while (tp::stopped_spinner_count() < places) std::this_thread::yield();
  lock.leave();
  lock.enter();
  tp::waiting_calls before = tp::waiting_calls_so_far();
  std::thread later([&] { lock_holder hold(lock); });
  tp::waiting_calls now = before;
  while (now.spin_pauses == before.spin_pauses && now.processor_yields == before.processor_yields) {
    std::this_thread::yield();
    now = tp::waiting_calls_so_far();
  }
  EXPECT_GT(now.spin_pauses, before.spin_pauses) << "the later waiter found no spinning place";
  lock.leave();
  later.join();
  tp::let_stopped_spinners_go_on();
  for (auto& t : stopped) t.join();
  EXPECT_EQ(lock.entries(), 0u);
}

// While the process ends, a holder that has ended gives the lock up to the
// next waiter, entries and all; a holder still running is waited for.
TEST_F(reentrant_lock_threads, while_the_process_ends_an_ended_holder_is_taken_over) {
  reentrant_lock lock;
  std::thread([&] {
    lock.enter();
    lock.enter();  // ends with two entries, never left
  }).join();
  tp::set_process_ending(true);
  std::atomic<bool> running_holder_left{false};
  std::thread other;
  {
    lock_holder hold(lock);
    EXPECT_TRUE(hold.taken_over());
    EXPECT_EQ(lock.entries(), 1u);
    other = std::thread([&] {
      lock_holder second(lock);  // the holder runs: waited for, not taken over
      EXPECT_FALSE(second.taken_over());
      EXPECT_TRUE(running_holder_left.load());
    });
    for (int n = 0; n < 1000; ++n) std::this_thread::yield();
    running_holder_left.store(true);
  }
  other.join();
  EXPECT_EQ(lock.entries(), 0u);
}

}  // namespace
}  // namespace quorrel::unit
