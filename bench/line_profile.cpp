// File-only lines through the core on the test platform, one after another, for
// an instruction profile of where a line's work goes: tools/profile.sh runs it
// under callgrind and sums the parts. The same 69-byte line as the side-by-side
// benchmark.
#include <cstdlib>

#include "module.h"
#include "quorrel.h"
#include "side_by_side/line_text.h"
#include "test_platform.h"

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::atol(argv[1]) : 20'000;
  quorrel::test_platform::reset();
  quorrel::on_process_attach();
  logger* target = zov_get_logger(side_by_side::logger_name);
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 0);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, ZOV_INFO);
  for (long i = 0; i < lines; ++i)
    zov_write_log(target, ZOV_INFO, side_by_side::message_format, side_by_side::request_number(i),
                  side_by_side::served_ms(i));
  quorrel::test_platform::run_exit_list();
  return 0;
}
