// Looking up and creating named loggers.
#include "loggers/logger_registry.h"

#include "loggers/root_logger.h"
#include "platform/platform.h"
#include "process_object.h"

namespace quorrel {
namespace {

process_object<logger_registry> registry;

constexpr std::string_view::size_type no_dot = std::string_view::npos;

// The logger stored under name, or null.
logger* find(logger_registry& r, std::string_view name) {
  auto it = r.loggers.find(name);
  return it == r.loggers.end() ? nullptr : it->second.get();
}

logger* insert_new_logger(logger_registry& r, logger* parent, std::string_view name) {
  auto made = std::make_unique<logger>();
  init_logger(*made, parent, name);
  std::string_view key = made->name;
  logger* result = made.get();
  r.loggers.emplace(key, std::move(made));
  return result;
}

}  // namespace

logger_registry& get_logger_registry() noexcept {
  return registry.get([] { platform::append_exit_teardown(destroy_logger_registry); });
}

// The parent of a name is the name cut at its last dot; a name without a dot,
// or whose last dot is its first byte, has the root logger as parent. Instead
// of recursing once per missing ancestor (a name of many dots would exhaust the
// stack), walk the dots from the last towards the first until a prefix exists,
// then create the missing prefixes shortest first.
logger* get_or_create_logger(std::string_view name) {
  if (name.empty()) return get_root_logger();

  logger_registry& r = get_logger_registry();
  lock_holder hold(r.lock);
  if (logger* existing = find(r, name)) return existing;

  logger* parent = get_root_logger();
  auto first_missing_cut = name.size();  // cuts at or after this are missing
  for (auto dot = name.rfind('.'); dot != no_dot && dot > 0; dot = name.rfind('.', dot - 1)) {
    if (logger* ancestor = find(r, name.substr(0, dot))) {
      parent = ancestor;
      break;
    }
    first_missing_cut = dot;
  }

  for (auto dot = name.find('.', first_missing_cut); dot != no_dot; dot = name.find('.', dot + 1)) {
    parent = insert_new_logger(r, parent, name.substr(0, dot));
  }
  return insert_new_logger(r, parent, name);
}

void destroy_logger_registry() {
  if (!registry.exists()) return;
  logger_registry& r = registry.object();
  for (auto& entry : r.loggers) entry.second.reset();
  r.loggers.clear();
  registry.destroy();
}

}  // namespace quorrel
