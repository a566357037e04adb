// Reading and setting thresholds, and the first values of a new logger.
#include "loggers/logger.h"

#include "quorrel.h"

namespace quorrel {

// Turns an output selector into a pointer to one of a logger's three thresholds. The setter and
// getter both go through it, so an unknown selector reaches them as null: one then stores nothing,
// the other answers 0. init_logger bypasses the selectors and fills the fields directly.
std::atomic<std::int32_t>* select_threshold(logger& target, std::int32_t output) noexcept {
  switch (output) {
    case ZOV_OUTPUT_DEBUGGER:
      return &target.debugger_level;
    case ZOV_OUTPUT_CONSOLE:
      return &target.console_level;
    case ZOV_OUTPUT_FILE:
      return &target.file_level;
    default:
      return nullptr;
  }
}

void set_logger_level(logger& target, std::int32_t output, std::int32_t threshold) noexcept {
  if (auto* field = select_threshold(target, output)) field->store(threshold, std::memory_order_relaxed);
}

std::int32_t get_logger_level(logger& target, std::int32_t output) noexcept {
  auto* field = select_threshold(target, output);
  return field ? field->load(std::memory_order_relaxed) : 0;
}

void init_logger(logger& target, logger* parent, std::string_view name) noexcept {
  if (parent == nullptr) {
    target.name = "*";
    // With these values a level 4 message passes the debugger (5 >= 4) and the file (4 >= 4), but
    // not the console (0 < 4).
    target.debugger_level.store(ZOV_DEBUG, std::memory_order_relaxed);
    target.console_level.store(0, std::memory_order_relaxed);
    target.file_level.store(ZOV_INFO, std::memory_order_relaxed);
  } else {
    target.name = name;
    // Copied once: later changes to the parent do not reach this logger.
    target.debugger_level.store(parent->debugger_level.load(std::memory_order_relaxed),
                                std::memory_order_relaxed);
    target.console_level.store(parent->console_level.load(std::memory_order_relaxed),
                               std::memory_order_relaxed);
    target.file_level.store(parent->file_level.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
  }
  target.parent = parent;
}

}  // namespace quorrel
