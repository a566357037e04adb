// Looking up and creating named loggers.
#include "loggers/logger_registry.h"

#include <cstring>
#include <new>

#include "loggers/root_logger.h"
#include "platform/platform.h"
#include "process_object.h"

namespace quorrel {
namespace {

process_object<logger_registry> registry;

constexpr std::string_view::size_type no_dot = std::string_view::npos;

// Makes a logger named after the first `length` bytes of name, with its name
// in the same block, and links it into the tree. Null when memory runs out.
logger* insert_new_logger(logger_registry& r, logger* parent, const char* name,
                          std::size_t length) noexcept {
  if (length > static_cast<std::size_t>(-1) - sizeof(logger) - 1) return nullptr;
  void* block = platform::allocate(sizeof(logger) + length + 1);
  if (block == nullptr) return nullptr;
  char* own_name = static_cast<char*>(block) + sizeof(logger);
  std::memcpy(own_name, name, length);
  own_name[length] = '\0';
  logger* made = new (block) logger();
  init_logger(*made, parent, std::string_view(own_name, length));
  r.loggers.insert(made);
  return made;
}

void release_logger(logger* gone) noexcept {
  gone->~logger();
  platform::release(gone);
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
logger* get_or_create_logger(std::string_view name) noexcept {
  if (name.empty()) return get_root_logger();

  logger_registry& r = get_logger_registry();
  lock_holder hold(r.lock);
  if (logger* existing = r.loggers.find(name)) return existing;

  logger* parent = get_root_logger();
  auto first_missing_cut = name.size();  // cuts at or after this are missing
  for (auto dot = name.rfind('.'); dot != no_dot && dot > 0; dot = name.rfind('.', dot - 1)) {
    if (logger* ancestor = r.loggers.find(std::string_view(name.data(), dot))) {
      parent = ancestor;
      break;
    }
    first_missing_cut = dot;
  }

  for (auto dot = name.find('.', first_missing_cut); dot != no_dot; dot = name.find('.', dot + 1)) {
    parent = insert_new_logger(r, parent, name.data(), dot);
    if (parent == nullptr) return nullptr;
  }
  return insert_new_logger(r, parent, name.data(), name.size());
}

std::uint32_t logger_registry_lock_entries() noexcept {
  return registry.exists() ? registry.object().lock.entries() : 0;
}

void destroy_logger_registry() {
  if (!registry.exists()) return;
  logger_registry& r = registry.object();
  r.loggers.for_each_in_order(release_logger);
  r.loggers.clear();
  registry.destroy();
}

}  // namespace quorrel
