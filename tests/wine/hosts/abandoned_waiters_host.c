/* abandoned_waiters_host.c: threads ended (TerminateThread) while they wait
 * for the library's lock must leave nothing behind that slows later lines.
 * One thread's line is held inside the lock: its debugger output raises an
 * exception, and the host's vectored handler holds that thread up. Meanwhile
 * eight threads begin a line each and are ended while they wait: all at once,
 * or one at a time with the held line let go between them, as the first
 * argument says ("together" or "one-by-one"). Then the host writes
 * later_lines lines. Ends with 0 when every line was written; the test bounds
 * the run. Run without the debugger harness. */
#include <windows.h>

#include <string.h>

#include "held_line.h"
#include "host_support.h"
#include "quorrel.h"

enum { waiter_count = 8, later_lines = 2000 };

static logger* held_logger;  /* debugger channel and file */
static logger* file_logger;  /* file only */
static DWORD WINAPI write_waiting_line(void* unused) {
  (void)unused;
  zov_write_log(file_logger, ZOV_INFO, "never written");
  return 0;
}

/* Holds a line inside the lock, ends `count` waiters behind it, lets it go. */
static void end_waiters_behind_a_held_line(int count) {
  HANDLE holder = hold_a_line(held_logger), waiters[waiter_count];
  int i;
  for (i = 0; i < count; ++i) {
    waiters[i] = CreateThread(NULL, 0, write_waiting_line, NULL, 0, NULL);
    check(waiters[i] != NULL, "CreateThread");
  }
  /* Time for each to take its place and fall asleep, and ended well before its
   * first timed wake: a thread ended in the instructions where it wakes can
   * leave the system's own bookkeeping of waits locked (under Wine, a spin lock
   * of WaitOnAddress), which no lock built on it can mend. One that had not
   * yet fallen asleep only makes the run weaker, never wrong. */
  Sleep(30);
  for (i = 0; i < count; ++i) {
    check(TerminateThread(waiters[i], 1), "TerminateThread");
    check(WaitForSingleObject(waiters[i], 10000) == WAIT_OBJECT_0, "waiter did not end");
    CloseHandle(waiters[i]);
  }
  check(release_held_line(holder) == 1, "held line not written");
}

int main(int argc, char** argv) {
  int i;
  check(argc == 2, "usage: abandoned_waiters_host together|one-by-one");
  held_logger = logger_with_levels("held", ZOV_INFO, 0, ZOV_INFO);
  file_logger = logger_with_levels("waiting", 0, 0, ZOV_INFO);

  if (strcmp(argv[1], "together") == 0)
    end_waiters_behind_a_held_line(waiter_count);
  else
    for (i = 0; i < waiter_count; ++i) end_waiters_behind_a_held_line(1);
  for (i = 0; i < later_lines; ++i)
    check(zov_write_log(file_logger, ZOV_INFO, "after the waiters ended %d", i) == 1, "line after");
  return 0;
}
