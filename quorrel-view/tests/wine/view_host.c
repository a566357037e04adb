/* view_host.c: a host for the viewer's tests. It writes quorrel lines at
 * every level through two loggers, a narrow and a wide string of its own,
 * and its own standard output, then ends with the exit code given.
 *
 * usage: view_host.exe EXIT_CODE [ROUNDS [spawn]]
 *
 * Each round writes, through "net.http" and then "network", levels 1 to 5
 * and 7 (printed UNKNOWN) with the message "round R level L"; then the
 * strings "plain narrow R\n" and L"plain wide R\n". Standard output gets
 * "host pid P" first and "host output R" for each round. With "spawn", the
 * host first runs a copy of itself ("view_host.exe 0 1") and waits for it. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorrel.h"

/* Runs "this program 0 1" and waits for it to end. */
static void run_child(void) {
  char path[MAX_PATH], command[MAX_PATH + 16];
  STARTUPINFOA startup;
  PROCESS_INFORMATION child;
  GetModuleFileNameA(NULL, path, MAX_PATH);
  snprintf(command, sizeof command, "\"%s\" 0 1", path);
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child)) exit(99);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
}

int main(int argc, char** argv) {
  static const int levels[] = {1, 2, 3, 4, 5, 7};
  logger* loggers[2];
  wchar_t wide[64];
  char narrow[64];
  int exit_code = argc > 1 ? atoi(argv[1]) : 0;
  int rounds = argc > 2 ? atoi(argv[2]) : 1;
  int round, i, l;

  /* The debugger channel admits every level; nothing else is written. */
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_DEBUGGER, 7);
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_FILE, 0);
  loggers[0] = zov_get_logger("net.http");
  loggers[1] = zov_get_logger("network");

  printf("host pid %lu\n", GetCurrentProcessId());
  fflush(stdout);
  if (argc > 3 && strcmp(argv[3], "spawn") == 0) run_child();
  for (round = 1; round <= rounds; ++round) {
    for (i = 0; i < 2; ++i) {
      for (l = 0; l < 6; ++l) zov_write_log(loggers[i], levels[l], "round %d level %d", round, levels[l]);
    }
    snprintf(narrow, sizeof narrow, "plain narrow %d\n", round);
    OutputDebugStringA(narrow);
    swprintf(wide, 64, L"plain wide %d\n", round);
    OutputDebugStringW(wide);
    printf("host output %d\n", round);
  }
  fflush(stdout);
  return exit_code;
}
