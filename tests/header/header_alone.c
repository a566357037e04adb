/* header_alone.c: the public header compiles on its own, as strict C, with its
 * format check in force. Built in both configurations; nothing runs. */
#include "quorrel.h"

int header_alone(void);

int header_alone(void) {
  logger* root = zov_get_logger(0);
  int threshold = 0;
  zov_get_logger_level(root, ZOV_OUTPUT_FILE, &threshold);
  return zov_write_log(root, ZOV_INFO, "%d %s", threshold, "checked");
}
