// A fixed run of file-only lines through the core on the test platform, for
// callgrind: instruction counts are repeatable where times under Wine are not.
//   valgrind --tool=callgrind build/native/bin/file_line_native
//   callgrind_annotate --inclusive=yes callgrind.out.<pid>
// The test platform's bookkeeping (its mutex, its in-memory file) shows apart
// under the names of tests/platform.
#include <cstdio>

#include "module.h"
#include "quorrel.h"
#include "test_platform.h"

namespace {

constexpr int line_count = 100'000;
constexpr const char* message_format = "request %d served in %.3f ms from %s";

}  // namespace

int main() {
  quorrel::on_process_attach();
  logger* target = zov_get_logger("bench.server");
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 0);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  int written = 0;
  for (int i = 0; i < line_count; ++i)
    written += zov_write_log(target, ZOV_INFO, message_format, 100'000 + i,
                             100 + (i % 1000) * 0.137, "10.0.0.17");
  std::printf("%d lines, %zu bytes in the log file\n", written,
              quorrel::test_platform::only_file_contents().size());
  quorrel::test_platform::run_exit_list();
  return written == line_count ? 0 : 1;
}
