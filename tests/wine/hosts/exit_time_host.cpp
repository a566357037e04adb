// exit_time_host.cpp: logs from the host's own exit-time code, after main has
// returned: an atexit handler, then the destructors of a function-local and of
// a namespace-scope static object. Every line goes to all three outputs
// through the root logger.
#include <cstdlib>

#include "quorrel.h"

namespace {

logger* every_output() {
  logger* root = zov_get_logger(nullptr);
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, ZOV_DEBUG);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  return root;
}

struct logs_when_destroyed {
  const char* message;
  ~logs_when_destroyed() { zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "%s", message); }
};

// Made before main, so destroyed last of all.
logs_when_destroyed at_namespace_scope{"from a static destructor"};

void log_at_exit() { zov_write_log(zov_get_logger(nullptr), ZOV_INFO, "from atexit"); }

}  // namespace

int main() {
  logger* root = every_output();
  static logs_when_destroyed local{"from a local static destructor"};
  // Registered after the local static's destructor, so it runs before it.
  if (std::atexit(log_at_exit) != 0) return 2;
  return zov_write_log(root, ZOV_INFO, "from main") == 1 ? 0 : 1;
}
