// Checks the registry's invariants: keys are names, parents are prefixes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "loggers/logger.h"
#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"

namespace quorrel::unit {

// Every key is non-empty and is its logger's name; the parent of each logger is
// the logger of the part before the last dot, or the root logger when there is
// no dot or the last dot is the first byte; the root logger is no entry. Call
// with the registry's lock free.
inline ::testing::AssertionResult registry_invariants_hold() {
  auto& loggers = get_logger_registry().loggers;
  logger* root = get_root_logger();
  for (const auto& [key, value] : loggers) {
    std::string shown(key.substr(0, 40));
    if (key.empty()) return ::testing::AssertionFailure() << "an empty key";
    if (value == nullptr) return ::testing::AssertionFailure() << "no logger under '" << shown << "'";
    if (value.get() == root) return ::testing::AssertionFailure() << "the root under '" << shown << "'";
    if (value->name != key)
      return ::testing::AssertionFailure() << "'" << shown << "' holds a logger named '"
                                           << value->name.substr(0, 40) << "'";
    auto dot = key.rfind('.');
    logger* expected = root;
    if (dot != std::string_view::npos && dot > 0) {
      auto parent = loggers.find(key.substr(0, dot));
      if (parent == loggers.end())
        return ::testing::AssertionFailure() << "the parent of '" << shown << "' is no key";
      expected = parent->second.get();
    }
    if (value->parent != expected)
      return ::testing::AssertionFailure() << "'" << shown << "' has the wrong parent";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quorrel::unit
