// The attach hook's work, apart from the platform's entry point.
#include "module.h"

#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"
#include "output/standard_output_stream.h"
#include "platform/platform.h"

namespace quorrel {

void on_process_attach() noexcept {
  bind_standard_output();
  platform::append_exit_teardown(flush_standard_output);
  get_root_logger();
  get_logger_registry();
}

}  // namespace quorrel
