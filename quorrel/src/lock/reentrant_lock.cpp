// The lock's slow path: a short spin, then sleeps on the state word.
#include "lock/reentrant_lock.h"

namespace quorrel {
namespace {

// A line holds the lock for a few microseconds. A waiter with a spinning
// place first looks for a while, pausing; every waiter then lets other
// threads run between a few looks (the holder may be waiting for this
// processor) before it sleeps; and again after each wake. Spinners beyond two
// would only take processor time from the holder and from each other where
// processors are few; so would more yielding looks: every waiter that yields
// stays runnable, and a holder that lost its processor waits behind them.
constexpr int pausing_looks = 20;
constexpr int pauses_per_look = 8;
constexpr int yielding_looks = 3;
// Looks of a waiter that asked for fairness, yielding between them: it waits
// awake for the lock that running threads now leave to it, unless the holder
// keeps it for longer than some lines' holds.
constexpr int asking_looks = 20;
// A sleeper looks again after this long even when no wake came: the lock may
// have been left free for it by a waiter that was ended while it asked for
// fairness, or its holder may have been stopped while the process ends.
constexpr std::uint32_t sleep_timeout_ms = 100;
// While the process ends: sleeps that find the lock held with no owner written
// (its holder was stopped between taking the word and writing its id) before
// it is taken over.
constexpr int ownerless_sleeps_before_take_over = 5;

}  // namespace

bool reentrant_lock::enter_contended(std::uint32_t me) noexcept {
  bool slept = false;
  bool asked = false;  // for fairness: from then on it waits awake, as far as it can
  std::uint64_t sleeping_since = 0;
  int ownerless_sleeps = 0;
  for (;;) {
    // A running thread takes a free lock, unless a long waiter asked for the
    // next entry: then only a thread that slept takes it. A thread that slept
    // takes the lock for the queue: others may still sleep, so its leave wakes
    // one; and its entry answers a request for fairness, its own or another
    // sleeper's, who asks again.
    std::uint32_t s = state_.load(std::memory_order_relaxed);
    int pausing = !asked && take_spinning_place(s) ? pausing_looks : 0;
    int looks = asked ? asking_looks : pausing + yielding_looks;
    for (int look = 0; look < looks; ++look) {
      if ((s & held) == 0 && (slept || (s & fairness_wanted) == 0)) {
        std::uint32_t taken = slept ? held | sleepers : s | held;
        if (state_.compare_exchange_weak(s, taken, std::memory_order_acquire,
                                         std::memory_order_relaxed))
          return false;
        // Another thread took it: the leave emptied the places, so a spinner
        // takes one again, or yields from now on.
        if (look < pausing && !take_spinning_place(s)) {
          looks -= pausing - look - 1;
          pausing = look + 1;
        }
        continue;
      }
      if (asked && (s & fairness_wanted) == 0 &&
          !state_.compare_exchange_weak(s, s | fairness_wanted, std::memory_order_relaxed,
                                        std::memory_order_relaxed))
        continue;
      if (look < pausing)
        for (int pause = 0; pause < pauses_per_look; ++pause) platform::spin_pause();
      else
        platform::yield_processor();
      s = state_.load(std::memory_order_relaxed);
    }
    if ((s & held) == 0 && (slept || (s & fairness_wanted) == 0)) continue;
    if ((s & held) != 0 && platform::process_ending() &&
        take_over_from_ended(me, ownerless_sleeps))
      return true;
    if (slept && !asked &&
        platform::read_steady_microseconds() - sleeping_since >= fair_wait_us) {
      asked = true;
      continue;
    }
    // Asleep even after asking, when the holder has held the lock for long.
    std::uint32_t sleeping = s | sleepers | (asked ? fairness_wanted : 0);
    if (sleeping != s && !state_.compare_exchange_strong(s, sleeping, std::memory_order_relaxed,
                                                         std::memory_order_relaxed))
      continue;
    if (!slept) sleeping_since = platform::read_steady_microseconds();
    platform::wait_while(waits_, state_, sleeping, sleep_timeout_ms);
    slept = true;
  }
}

// One of the spinning places of the held lock, while one is free; a free
// lock needs none (the next look takes it), and holds none: a leave empties
// the places. A place is kept until then, whether its spinner took the lock,
// went to sleep or ended.
bool reentrant_lock::take_spinning_place(std::uint32_t& s) noexcept {
  while ((s & held) != 0 && (s & spinners) < spinning_places * one_spinner)
    if (state_.compare_exchange_weak(s, s + one_spinner, std::memory_order_relaxed,
                                     std::memory_order_relaxed)) {
      s += one_spinner;
      return true;
    }
  return (s & held) == 0;
}

// While the process ends, the system has stopped the other threads, one of
// them perhaps inside a line (Wine lets them run on for a moment: a holder
// still running is waited for). No thread is made any more, so the id of an
// ended holder names no new one. The lock word stays held: the taker holds it.
bool reentrant_lock::take_over_from_ended(std::uint32_t me, int& ownerless_sleeps) noexcept {
  std::uint32_t owner = owner_.load(std::memory_order_relaxed);
  if (owner == 0 ? ++ownerless_sleeps < ownerless_sleeps_before_take_over
                 : !platform::thread_has_ended(owner))
    return false;
  if (!owner_.compare_exchange_strong(owner, me, std::memory_order_acquire,
                                      std::memory_order_relaxed))
    return false;
  depth_ = 0;
  return true;
}

}  // namespace quorrel
