// The loop of a failure walk: the 1st, 2nd, ... call of a service fails in turn
// until a run completes without the failure firing.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quorrel::unit {

// attempt(nth) arms the nth call to fail, runs, checks, and returns whether
// the failure fired. Returns how many attempts it fired in: the failure points
// that the run reaches.
template <class Attempt>
long walk_failures(Attempt&& attempt) {
  constexpr long most_failure_points = 50;
  for (long nth = 1; nth <= most_failure_points; ++nth) {
    SCOPED_TRACE("failing call " + std::to_string(nth));
    if (!attempt(nth)) return nth - 1;
  }
  ADD_FAILURE() << "the failure never stopped firing";
  return most_failure_points;
}

}  // namespace quorrel::unit
