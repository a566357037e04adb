/* files_host.c: a writer of quorrel log files for the file source's tests.
 *
 * usage: files_host.exe DIR LINES BURST PAUSE_MS [FIRST]
 *
 * Writes LINES quorrel lines into its log file in DIR, in bursts of BURST
 * lines with PAUSE_MS milliseconds between bursts: "line I" at INFO through
 * logger "files", I counting from FIRST (default 1); every seventh line holds
 * a CR LF ("line I\r\nsecond part"). Then it prints "done" and ends. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "quorrel.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: files_host.exe DIR LINES BURST PAUSE_MS [FIRST]\n");
    return 2;
  }
  wchar_t dir[1024];
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, dir, 1024);
  long lines = atol(argv[2]), burst = atol(argv[3]), pause = atol(argv[4]);
  long first = argc > 5 ? atol(argv[5]) : 1;
  if (!zov_set_log_dir(dir)) return 3;
  logger* log = zov_get_logger("files");
  zov_set_logger_level(log, ZOV_OUTPUT_DEBUGGER, 0);
  zov_set_logger_level(log, ZOV_OUTPUT_FILE, ZOV_INFO);
  for (long i = first; i < first + lines; ++i) {
    if (i % 7 == 0) {
      zov_write_log(log, ZOV_INFO, "line %ld\r\nsecond part", i);
    } else {
      zov_write_log(log, ZOV_INFO, "line %ld", i);
    }
    if (burst > 0 && (i - first + 1) % burst == 0 && pause > 0) Sleep((DWORD)pause);
  }
  printf("done\n");
  return 0;
}
