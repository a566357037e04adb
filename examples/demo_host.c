/* demo_host.c: a small program that logs through quorrel.dll the way a host
 * would, to show what the library writes to each of its outputs. */
#include <stdio.h>

#include "quorrel.h"

int main(void) {
  logger* root = zov_get_logger(NULL);
  logger *http, *db, *cache;
  int i;

  /* Standard output is off by default (threshold 0); let warnings through.
   * Loggers made from now on start from the root's thresholds of this moment. */
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_WARN);
  http = zov_get_logger("net.http");
  db = zov_get_logger("storage.db");
  cache = zov_get_logger("storage.cache");
  /* Only the database logger sends its debug lines to the file. */
  zov_set_logger_level(db, ZOV_OUTPUT_FILE, ZOV_DEBUG);

  printf("demo_host: writing through \"*\", \"net.http\", \"storage.db\" and \"storage.cache\"\n");
  zov_write_log(root, ZOV_INFO, "demo started, %d loggers in use", 4);
  zov_write_log(http, ZOV_INFO, "GET /index.html served in %.3f ms", 1.25);
  zov_write_log(http, ZOV_ERROR, "GET /missing: %d %s", 404, "not found");
  zov_write_log(db, ZOV_DEBUG, "query plan: %s", "index scan on users(id)");
  zov_write_log(cache, ZOV_WARN, "cache %d%% full", 95);
  for (i = 1; i <= 3; ++i) zov_write_log(root, ZOV_DEBUG, "tick %d", i);
  /* No output admits level 6: this call costs three comparisons and writes nothing. */
  zov_write_log(root, 6, "never written");
  return 0;
}
