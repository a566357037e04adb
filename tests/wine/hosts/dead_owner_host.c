/* dead_owner_host.c: a thread that ends while it holds the library's lock,
 * inside a line, must not leave every later line waiting for ever. The line is
 * held inside the lock: its debugger output raises an exception, and the host's
 * vectored handler blocks that thread for good. Then, by the scenario named in
 * the first argument:
 *   terminated   TerminateThread ends it, and the host writes one more line,
 *                whose own debugger output logs a nested line from the handler.
 *                Ends with 0 when both were written, 3 when the nested one was
 *                refused (the ended line still counted as in progress).
 *   exit-detach  the host loads detach_writer.dll and returns from main: the
 *                DLL's DllMain logs at DLL_PROCESS_DETACH, after ExitProcess
 *                ended the holder. Ends with 0 when the process ends.
 * Run without the debugger harness; the test bounds the run. */
#include <windows.h>

#include <string.h>

#include "host_support.h"
#include "quorrel.h"

static logger* held_logger;  /* debugger channel and file */
static logger* file_logger;  /* file only */
static HANDLE inside, never;
static DWORD holder_id, main_id;
static volatile LONG held, nested_written = -1;

static LONG CALLBACK handler(EXCEPTION_POINTERS* exception) {
  (void)exception;
  if (GetCurrentThreadId() == holder_id && InterlockedExchange(&held, 1) == 0) {
    SetEvent(inside);
    WaitForSingleObject(never, INFINITE);
  } else if (GetCurrentThreadId() == main_id && nested_written == -1) {
    nested_written = zov_write_log(file_logger, ZOV_INFO, "nested after the take-over");
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static DWORD WINAPI write_held_line(void* unused) {
  (void)unused;
  zov_write_log(held_logger, ZOV_INFO, "held line, never ended");
  return 0;
}

int main(int argc, char** argv) {
  HANDLE holder;
  check(argc == 2, "usage: dead_owner_host terminated|exit-detach");
  held_logger = logger_with_levels("held", ZOV_INFO, 0, ZOV_INFO);
  file_logger = logger_with_levels("after", 0, 0, ZOV_INFO);
  inside = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  never = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  check(inside != NULL && never != NULL, "CreateEventW");
  main_id = GetCurrentThreadId();
  check(AddVectoredExceptionHandler(/*first=*/1, handler) != NULL, "handler");
  if (strcmp(argv[1], "exit-detach") == 0)
    check(LoadLibraryA("detach_writer.dll") != NULL, "LoadLibrary detach_writer.dll");

  holder = CreateThread(NULL, 0, write_held_line, NULL, CREATE_SUSPENDED, &holder_id);
  check(holder != NULL, "CreateThread");
  ResumeThread(holder);
  check(WaitForSingleObject(inside, 10000) == WAIT_OBJECT_0, "held line not inside the lock");
  if (strcmp(argv[1], "exit-detach") == 0) return 0;

  check(TerminateThread(holder, 1), "TerminateThread");
  check(WaitForSingleObject(holder, 10000) == WAIT_OBJECT_0, "holder did not end");
  CloseHandle(holder);
  check(zov_write_log(held_logger, ZOV_INFO, "after the holder ended") == 1, "line after");
  return nested_written == 1 ? 0 : 3;
}
