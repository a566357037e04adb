// The registry's invariants as a gtest assertion; see registry_invariant_failure.h.
#pragma once

#include <gtest/gtest.h>

#include "registry_invariant_failure.h"

namespace quorrel::unit {

// Call with the registry's lock free.
inline ::testing::AssertionResult registry_invariants_hold() {
  std::string failure = registry_invariant_failure();
  if (!failure.empty()) return ::testing::AssertionFailure() << failure;
  return ::testing::AssertionSuccess();
}

}  // namespace quorrel::unit
