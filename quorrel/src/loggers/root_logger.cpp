// The root logger's storage, its making on first use and its teardown; its
// name and first thresholds are init_logger's.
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
    // Allocates nothing: the name "*" is a literal.
    init_logger(root.object(), /*parent=*/nullptr, "*");
    platform::append_exit_teardown(destroy_root_logger);
  });
}

void destroy_root_logger() { root.destroy(); }

}  // namespace quorrel
