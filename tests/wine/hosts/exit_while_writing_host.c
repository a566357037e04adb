/* exit_while_writing_host.c: the process ends while 16 threads write lines to
 * the file, and detach_writer.dll logs ten lines from its DllMain at process
 * detach. Once every writer has written some lines, the host notes in
 * ledger.txt how many of each writer's calls had returned 1, then ends as the
 * first argument says: "return" from main, "exit", or "ExitProcess". */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_support.h"
#include "quorrel.h"

enum { writer_count = 16, lines_before_the_end = 20 };

static logger* file_logger;
static volatile LONG returned[writer_count];

static DWORD WINAPI write_lines(void* argument) {
  int writer = (int)(INT_PTR)argument;
  int n;
  for (n = 0;; ++n)
    if (zov_write_log(file_logger, ZOV_INFO, "writer %d line %d", writer, n) == 1)
      InterlockedIncrement(&returned[writer]);
}

int main(int argc, char** argv) {
  FILE* ledger;
  int i;
  check(argc == 2, "usage: exit_while_writing_host return|exit|ExitProcess");
  file_logger = logger_with_levels("writers", 0, 0, ZOV_INFO);
  logger_with_levels("after", 0, 0, ZOV_INFO);
  check(LoadLibraryA("detach_writer.dll") != NULL, "LoadLibrary detach_writer.dll");
  for (i = 0; i < writer_count; ++i)
    check(CreateThread(NULL, 0, write_lines, (void*)(INT_PTR)i, 0, NULL) != NULL, "CreateThread");
  for (i = 0; i < writer_count; ++i)
    while (returned[i] < lines_before_the_end) Sleep(1);

  ledger = fopen("ledger.txt", "w");
  check(ledger != NULL, "ledger.txt");
  for (i = 0; i < writer_count; ++i) fprintf(ledger, "%ld\n", returned[i]);
  fclose(ledger);
  if (strcmp(argv[1], "exit") == 0) exit(0);
  if (strcmp(argv[1], "ExitProcess") == 0) ExitProcess(0);
  return 0;
}
