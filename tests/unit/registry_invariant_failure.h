// The registry's invariants as a plain check, for the unit tests and the fuzz
// targets alike: keys are names in order, parents are prefixes, the tree is balanced.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "loggers/logger.h"
#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"

namespace quorrel::unit {

// Every name is non-empty and occurs once, in ascending order; the parent of
// each logger is the logger of the part before the last dot, or the root
// logger when there is no dot or the last dot is the first byte; the root
// logger is no entry; the tree is no taller than an AVL tree of its size may
// be. Returns what is wrong, or "" when all holds. Call with the registry's
// lock free.
inline std::string registry_invariant_failure() {
  const logger_tree& loggers = get_logger_registry().loggers;
  logger* root = get_root_logger();
  std::string failure;
  std::string_view previous;
  std::size_t visited = 0;
  loggers.for_each_in_order([&](logger* each) {
    if (!failure.empty()) return;
    std::string_view key = each->name;
    std::string shown(key.substr(0, 40));
    auto dot = key.rfind('.');
    logger* expected = root;
    if (dot != std::string_view::npos && dot > 0) expected = loggers.find(key.substr(0, dot));
    if (key.empty())
      failure = "an empty name";
    else if (each == root)
      failure = "the root logger is an entry";
    else if (visited > 0 && !(previous < key))
      failure = "'" + shown + "' is out of order or doubled";
    else if (loggers.find(key) != each)
      failure = "'" + shown + "' is not found under its own name";
    else if (expected == nullptr)
      failure = "the parent of '" + shown + "' is no entry";
    else if (each->parent != expected)
      failure = "'" + shown + "' has the wrong parent";
    previous = key;
    ++visited;
  });
  if (!failure.empty()) return failure;
  if (visited != loggers.size())
    return std::to_string(visited) + " entries walked, size " + std::to_string(loggers.size());
  double bound = 1.4405 * std::log2(static_cast<double>(loggers.size()) + 2) - 0.3277;
  if (loggers.height() > bound)
    return "height " + std::to_string(loggers.height()) + " for " +
           std::to_string(loggers.size()) + " entries";
  return {};
}

}  // namespace quorrel::unit
