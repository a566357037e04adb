// The root logger's storage, its first values and its teardown.
#include "loggers/root_logger.h"

#include "loggers/logger.h"
#include "platform/platform.h"
#include "process_object.h"

namespace quorrel {
namespace {

process_object<logger> root;

}  // namespace

logger* get_root_logger() noexcept {
  return &root.get([] {
    // The name "*" fits the string's inline storage, so this allocates nothing.
    init_logger(root.object(), /*parent=*/nullptr, "*");
    platform::append_exit_teardown(destroy_root_logger);
  });
}

void destroy_root_logger() { root.destroy(); }

}  // namespace quorrel
