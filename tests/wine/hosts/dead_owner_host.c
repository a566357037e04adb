/* dead_owner_host.c: a thread inside a line when the process ends must not
 * keep the DllMains that log at process detach waiting for ever. The line is
 * held inside the library's lock: its debugger output raises an exception,
 * and the host's vectored handler blocks that thread for good. The host loads
 * detach_writer.dll and returns from main: ExitProcess stops the holder, then
 * the DLL's DllMain logs at DLL_PROCESS_DETACH. Ends with 0 when the process
 * ends. Run without the debugger harness; the test bounds the run. */
#include <windows.h>

#include "host_support.h"
#include "quorrel.h"

static logger* held_logger;  /* debugger channel and file */
static HANDLE inside, never;
static DWORD holder_id;

static LONG CALLBACK handler(EXCEPTION_POINTERS* exception) {
  (void)exception;
  if (GetCurrentThreadId() == holder_id) {
    SetEvent(inside);
    WaitForSingleObject(never, INFINITE);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static DWORD WINAPI write_held_line(void* unused) {
  (void)unused;
  zov_write_log(held_logger, ZOV_INFO, "held line, never ended");
  return 0;
}

int main(void) {
  HANDLE holder;
  held_logger = logger_with_levels("held", ZOV_INFO, 0, ZOV_INFO);
  logger_with_levels("after", 0, 0, ZOV_INFO);
  inside = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  never = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  check(inside != NULL && never != NULL, "CreateEventW");
  check(AddVectoredExceptionHandler(/*first=*/1, handler) != NULL, "handler");
  check(LoadLibraryA("detach_writer.dll") != NULL, "LoadLibrary detach_writer.dll");

  holder = CreateThread(NULL, 0, write_held_line, NULL, CREATE_SUSPENDED, &holder_id);
  check(holder != NULL, "CreateThread");
  ResumeThread(holder);
  check(WaitForSingleObject(inside, 10000) == WAIT_OBJECT_0, "held line not inside the lock");
  return 0;
}
