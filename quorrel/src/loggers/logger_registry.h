// The registry of named loggers and the dotted-name hierarchy.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "loggers/logger.h"
#include "platform/reentrant_lock.h"

namespace quorrel {

// Every named logger ever asked for, by full name. Keys view the name of the
// logger they map to, which lives as long as the entry; they compare as
// unsigned bytes, shorter first on a tie. Entries are only added, so a logger's
// address never changes until the teardown.
struct logger_registry {
  std::map<std::string_view, std::unique_ptr<logger>> loggers;
  reentrant_lock lock;  // held from a look-up to the last insertion it causes
};

// The registry, made empty on the first call (by the attach hook) together with
// the appending of destroy_logger_registry to the exit-time list.
logger_registry& get_logger_registry() noexcept;

// The logger of this full name, created with every missing ancestor on the
// first request, shortest first, each from its parent's thresholds of that
// moment. The empty name gives the root logger without touching the registry.
// Throws std::bad_alloc when memory runs out: the logger asked for is then not
// inserted (ancestors made before stay) and the lock is released.
logger* get_or_create_logger(std::string_view name);

// Exit-time teardown: deletes every logger in key order, then the lock and the map.
void destroy_logger_registry();

}  // namespace quorrel
