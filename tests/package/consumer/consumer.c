/* consumer.c: a user's program built against an installed quorrel tree, through
 * the CMake package, pkg-config or quorrel.lib. It includes no C run-time header,
 * so that it also builds MSVC-style without Microsoft's run-time. */
#include <quorrel.h>

#ifndef CONSUMER_BUILD
#define CONSUMER_BUILD "an unnamed build"
#endif

int main(void) {
  logger* app = zov_get_logger("consumer");
  /* Debugger channel and log file admit INFO by default; open the console too. */
  zov_set_logger_level(app, ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  /* The program's own pointer size shows which architecture was built. */
  return zov_write_log(app, ZOV_INFO, "built through %s as a %d-bit program", CONSUMER_BUILD,
                       (int)(sizeof(void*) * 8)) == 1
             ? 0
             : 1;
}
