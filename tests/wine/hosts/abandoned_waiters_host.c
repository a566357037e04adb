/* abandoned_waiters_host.c: threads that end while they wait for the
 * library's lock (terminated, as ExitProcess ends every other thread) must not
 * leave it unusable. One thread's line is held inside the lock: its debugger
 * output raises an exception, and the host's vectored handler holds that
 * thread up. Meanwhile eight threads begin a line each and are terminated
 * while they wait. Then the held line goes on, and the host writes one more
 * line. Ends with 0 when both were written; the test bounds the run. Run
 * without the debugger harness. */
#include <windows.h>

#include "host_support.h"
#include "quorrel.h"

enum { waiter_count = 8 };

static logger* held_logger;  /* debugger channel and file */
static logger* file_logger;  /* file only */
static HANDLE inside, go_on;
static DWORD holder_id;
static volatile LONG held;
static volatile LONG held_line_returned;

static LONG CALLBACK hold_the_line(EXCEPTION_POINTERS* exception) {
  (void)exception;
  if (GetCurrentThreadId() == holder_id && InterlockedExchange(&held, 1) == 0) {
    SetEvent(inside);
    WaitForSingleObject(go_on, INFINITE);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static DWORD WINAPI write_held_line(void* unused) {
  int written;
  (void)unused;
  written = zov_write_log(held_logger, ZOV_INFO, "held line");
  InterlockedExchange(&held_line_returned, 1);
  return (DWORD)written;
}

static DWORD WINAPI write_waiting_line(void* unused) {
  (void)unused;
  zov_write_log(file_logger, ZOV_INFO, "never written");
  return 0;
}

int main(void) {
  HANDLE holder, waiters[waiter_count];
  DWORD result = 0;
  int i;
  held_logger = logger_with_levels("held", ZOV_INFO, 0, ZOV_INFO);
  file_logger = logger_with_levels("waiting", 0, 0, ZOV_INFO);
  inside = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  go_on = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  check(inside != NULL && go_on != NULL, "CreateEventW");
  check(AddVectoredExceptionHandler(/*first=*/1, hold_the_line) != NULL, "handler");

  holder = CreateThread(NULL, 0, write_held_line, NULL, CREATE_SUSPENDED, &holder_id);
  check(holder != NULL, "CreateThread");
  ResumeThread(holder);
  check(WaitForSingleObject(inside, 10000) == WAIT_OBJECT_0, "held line not inside the lock");
  for (i = 0; i < waiter_count; ++i) {
    waiters[i] = CreateThread(NULL, 0, write_waiting_line, NULL, 0, NULL);
    check(waiters[i] != NULL, "CreateThread");
  }
  /* Time for each to take its place in the lock and fall asleep, and ended
   * before the first of them wakes to look for a stall (100 ms): a thread
   * ended in the instructions where it wakes can leave the system's own
   * bookkeeping of waits locked (under Wine, a spin lock of WaitOnAddress),
   * which no lock built on it can mend. One that had not yet taken its place
   * only makes the run weaker, never wrong. */
  Sleep(50);
  for (i = 0; i < waiter_count; ++i) {
    check(TerminateThread(waiters[i], 1), "TerminateThread");
    check(WaitForSingleObject(waiters[i], 10000) == WAIT_OBJECT_0, "waiter did not end");
    CloseHandle(waiters[i]);
  }
  SetEvent(go_on);
  if (WaitForSingleObject(holder, 10000) != WAIT_OBJECT_0)
    check(0, held_line_returned ? "held line returned, its thread did not end"
                                : "held line did not return");
  check(GetExitCodeThread(holder, &result) && result == 1, "held line not written");
  CloseHandle(holder);
  check(zov_write_log(file_logger, ZOV_INFO, "after the waiters ended") == 1, "line after");
  return 0;
}
