// The registry of named loggers and the dotted-name hierarchy.
#pragma once

#include <string_view>

#include "loggers/logger.h"
#include "loggers/logger_tree.h"
#include "lock/reentrant_lock.h"

namespace quorrel {

// Every named logger ever asked for, by full name, in a balanced tree whose
// nodes are the logger records. Each logger and its name are one block of the
// platform's allocator, owned by the registry. Entries are only added, so a
// logger's address never changes until the teardown.
struct logger_registry {
  logger_tree loggers;
  reentrant_lock lock;  // held from a look-up to the last insertion it causes
};

// The registry, made empty on the first call (by the attach hook) together with
// the appending of destroy_logger_registry to the exit-time list.
logger_registry& get_logger_registry() noexcept;

// The logger of this full name, created with every missing ancestor on the
// first request, shortest first, each from its parent's thresholds of that
// moment. The empty name gives the root logger without touching the registry.
// Returns null when memory runs out: the logger asked for is then not inserted
// (ancestors made before stay) and the lock is released.
logger* get_or_create_logger(std::string_view name) noexcept;

// Exit-time teardown: releases every logger in ascending name order, then the
// lock.
void destroy_logger_registry();

// The entries held of the registry's lock; 0 before it is made.
std::uint32_t logger_registry_lock_entries() noexcept;

}  // namespace quorrel
