/* view_flood_host.c: writes LINES quorrel lines to the debugger channel as
 * fast as it can, for the viewer's benchmark, and prints how long it took.
 *
 * usage: view_flood_host.exe LINES */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "quorrel.h"

int main(int argc, char** argv) {
  int lines = argc > 1 ? atoi(argv[1]) : 100000;
  logger* flood = zov_get_logger("bench.flood");
  LARGE_INTEGER frequency, start, end;
  int i;

  /* The debugger channel only: no log file to slow the writer down. */
  zov_set_logger_level(flood, ZOV_OUTPUT_FILE, 0);
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (i = 1; i <= lines; ++i) zov_write_log(flood, ZOV_INFO, "flood line %d of %d", i, lines);
  QueryPerformanceCounter(&end);
  printf("view_flood_host: pid %lu wrote %d lines in %.2f s (%.1f us per line)\n",
         GetCurrentProcessId(), lines, (double)(end.QuadPart - start.QuadPart) / frequency.QuadPart,
         (double)(end.QuadPart - start.QuadPart) * 1e6 / frequency.QuadPart / lines);
  return 0;
}
