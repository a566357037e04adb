#include <quorrel.h>

int main(void) {
  logger* http = zov_get_logger("net.http");               /* made on first use, never freed */
  zov_set_logger_level(http, ZOV_OUTPUT_CONSOLE, ZOV_WARN); /* console: WARN and worse */
  zov_write_log(http, ZOV_INFO, "listening on port %d", 8080);  /* debugger + file */
  zov_write_log(http, ZOV_ERROR, "GET %s: %d", "/missing", 404); /* all three */
  return 0;
}
