/* format_call.c: one call of zov_write_log, right or with an argument that does
 * not match its format (with QUORREL_WRONG_ARGUMENT), for the compiler's
 * printf-format check to judge. */
#include "quorrel.h"

int log_answer(logger* target) {
#ifdef QUORREL_WRONG_ARGUMENT
  return zov_write_log(target, ZOV_INFO, "%s", 42);
#else
  return zov_write_log(target, ZOV_INFO, "%d", 42);
#endif
}
