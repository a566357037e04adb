// The logger record, the rule by which a threshold admits a level, and the
// output selectors.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

struct logger;

namespace quorrel {

// A logger's place in the registry's balanced tree. The links live inside the
// record, so that a logger, its name and its tree node are one allocation.
struct tree_links {
  logger* left = nullptr;
  logger* right = nullptr;
  std::int32_t height = 1;  // of the subtree below this node, the node included
};

}  // namespace quorrel

// One named logger. The public header declares it opaque under this name.
// parent and name are set once by init_logger before the record is shared and
// are only read afterwards; the thresholds change at any time, without a lock,
// each as one indivisible 32-bit value.
struct logger {
  logger* parent = nullptr;  // not owned; null for the root logger
  std::string_view name;     // the full dotted name; its bytes live as long as the record
  std::atomic<std::int32_t> debugger_level{0};
  std::atomic<std::int32_t> console_level{0};
  std::atomic<std::int32_t> file_level{0};
  quorrel::tree_links links;  // the registry's; unused by the root logger
};

namespace quorrel {

// An output admits a message of level `level` when its threshold is at least
// that level, as signed integers.
inline bool admits(std::int32_t threshold, std::int32_t level) noexcept {
  return threshold >= level;
}

inline bool admits(const std::atomic<std::int32_t>& threshold, std::int32_t level) noexcept {
  return admits(threshold.load(std::memory_order_relaxed), level);
}

// True when at least one of the logger's three outputs admits the level.
inline bool any_output_admits(const logger& target, std::int32_t level) noexcept {
  return admits(target.debugger_level, level) || admits(target.console_level, level) ||
         admits(target.file_level, level);
}

// The threshold that an output selector addresses, or null for any selector
// other than the three outputs.
std::atomic<std::int32_t>* select_threshold(logger& target, std::int32_t output) noexcept;

void set_logger_level(logger& target, std::int32_t output, std::int32_t threshold) noexcept;
// 0 for a selector that addresses no output.
std::int32_t get_logger_level(logger& target, std::int32_t output) noexcept;

// Initialises a cleared record. With a parent: takes `name`, whose bytes the
// caller keeps alive as long as the record, and copies the parent's thresholds
// of this moment. Without one: becomes the root logger, named "*" with
// thresholds 5, 0, 4, whatever name was given.
void init_logger(logger& target, logger* parent, std::string_view name) noexcept;

}  // namespace quorrel
