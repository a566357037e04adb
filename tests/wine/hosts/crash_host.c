/* crash_host.c: writes lines through quorrel.dll from several threads and then
 * dies in the middle of them, in the way that argv[1] names:
 *
 *   access-violation  the main thread stores into a page it may not touch
 *   terminate         TerminateProcess of itself, with exit code 7
 *
 * CRASH_WRITERS threads write the lines of stress_lines.h (the first writers'
 * of the stress host) without end. After each call that returns 1, a thread
 * appends the line's number to its ledger file ledger-W.txt with one WriteFile:
 * the operating system holds the entry from then on, so a crash cannot lose it.
 * A call that returns 0 is entered as "0 returned". The main thread dies once
 * every writer has CRASH_LINES_FIRST lines in its ledger. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "host_scenarios.h"
#include "quorrel.h"
#include "stress_lines.h"

enum { CRASH_WRITERS = 4, CRASH_LINES_FIRST = 50 };

static volatile LONG lines_entered[CRASH_WRITERS];

static void enter(HANDLE ledger, const char* text) {
  DWORD written = 0;
  WriteFile(ledger, text, (DWORD)strlen(text), &written, /*overlapped=*/NULL);
}

static DWORD WINAPI writer(void* argument) {
  int w = (int)(INT_PTR)argument;
  char ledger_name[32];
  char name[STRESS_NAME_MAX];
  char message[STRESS_MESSAGE_MAX];
  char entry[32];
  HANDLE ledger;
  int s;
  snprintf(ledger_name, sizeof ledger_name, "ledger-%d.txt", w);
  ledger = CreateFileA(ledger_name, GENERIC_WRITE, FILE_SHARE_READ, /*security=*/NULL,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, /*template=*/NULL);
  if (ledger == INVALID_HANDLE_VALUE) return 1;
  for (s = 0;; ++s) {
    stress_logger_name(w, s, name);
    stress_message(w, s, message);
    if (zov_write_log(zov_get_logger(name), stress_level(w, s), "%s", message) == 1)
      snprintf(entry, sizeof entry, "%d\n", s);
    else
      snprintf(entry, sizeof entry, "%d returned 0\n", s);
    enter(ledger, entry);
    InterlockedIncrement(&lines_entered[w]);
  }
}

static void start_writers(void) {
  logger* top = zov_get_logger("stress");
  int i;
  zov_set_logger_level(top, ZOV_OUTPUT_DEBUGGER, ZOV_DEBUG);
  zov_set_logger_level(top, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(top, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  for (i = 0; i < CRASH_WRITERS; ++i)
    CHECK(CreateThread(NULL, 0, writer, (void*)(INT_PTR)i, 0, NULL) != NULL);
  for (i = 0; i < CRASH_WRITERS; ++i)
    while (InterlockedCompareExchange(&lines_entered[i], 0, 0) < CRASH_LINES_FIRST) Sleep(1);
}

static void access_violation(void) {
  /* A page that may not be touched, rather than a null pointer: under Wine the
   * lowest page can be mapped (as it is for a process of root's). */
  int* volatile forbidden =
      VirtualAlloc(/*address=*/NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  CHECK(forbidden != NULL);
  start_writers();
  *forbidden = 1;
}

static void terminate_itself(void) {
  start_writers();
  TerminateProcess(GetCurrentProcess(), 7);
}

static const struct scenario scenarios[] = {
    {"access-violation", access_violation},
    {"terminate", terminate_itself},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
