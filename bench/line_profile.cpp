// File-only lines through the core on the test platform, one after another, for
// an instruction profile of where a line's work goes: tools/profile.sh runs it
// under callgrind and sums the parts. The benchmark's one line, from its format
// of plain conversions (quorrel composes it) or from the one with %.3f (here
// glibc's vsnprintf formats it; in the DLL, msvcrt's).
//
// Usage: line_profile_native [lines] [plain|float]
#include <cstdlib>
#include <cstring>

#include "module.h"
#include "quorrel.h"
#include "side_by_side/line_text.h"
#include "test_platform.h"

int main(int argc, char** argv) {
  using namespace side_by_side;
  long lines = argc > 1 ? std::atol(argv[1]) : 20'000;
  bool plain = argc <= 2 || std::strcmp(argv[2], "float") != 0;
  served_texts served;
  quorrel::test_platform::reset();
  quorrel::on_process_attach();
  logger* target = zov_get_logger(logger_name);
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 0);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, ZOV_INFO);
  for (long i = 0; i < lines; ++i) {
    if (plain)
      zov_write_log(target, ZOV_INFO, plain_message_format, request_number(i), served(i), host);
    else
      zov_write_log(target, ZOV_INFO, message_format, request_number(i), served_ms(i), host);
  }
  quorrel::test_platform::run_exit_list();
  return 0;
}
