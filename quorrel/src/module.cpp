// The attach hook's work, apart from the platform's entry point.
#include "module.h"

#include "loggers/logger_registry.h"
#include "loggers/root_logger.h"
#include "output/log_file.h"
#include "output/message_format.h"
#include "output/standard_output_stream.h"
#include "platform/platform.h"

namespace quorrel {

void on_process_attach() noexcept {
  platform::prepare_waiting();  // before the first lock is made
  // Without finish_detach on the list nothing flushes standard output at
  // detach, so every line is then written at once rather than held back.
  bool flushed_at_detach = platform::append_exit_teardown(finish_detach);
  bind_standard_output(/*write_through=*/!flushed_at_detach);
  prepare_message_format();
  remember_executable_path();
  get_root_logger();
  get_logger_registry();
}

void finish_detach() {
  flush_standard_output();
  release_message_format();
}

}  // namespace quorrel
