/* reentry_host.c: a host whose vectored exception handler logs, as crash
 * reporters do. Without a debugger, OutputDebugString raises an exception on
 * the calling thread while the library sends a line, so the handler re-enters
 * the library on that thread. Run without the debugger harness.
 *
 * Every threshold of the root logger is 5. The host writes "outer 1"; for each
 * exception its handler writes "handler saw <code>" and records the result.
 * It prints nothing itself: the test reads the library's standard output and
 * its log file, and the results from the exit code (number of nested calls
 * that returned 1, times 16, plus those that returned 0; 255 on failure).
 */
#include <windows.h>

#include "quorrel.h"

static logger* root;
static volatile LONG nested_written, nested_refused;

static LONG CALLBACK log_exception(EXCEPTION_POINTERS* exception) {
  int result = zov_write_log(root, ZOV_ERROR, "handler saw %08lx",
                             (unsigned long)exception->ExceptionRecord->ExceptionCode);
  InterlockedIncrement(result == 1 ? &nested_written : &nested_refused);
  return EXCEPTION_CONTINUE_SEARCH;
}

int main(void) {
  PVOID handler;
  root = zov_get_logger(NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  handler = AddVectoredExceptionHandler(/*first=*/1, log_exception);
  if (handler == NULL) return 255;
  if (zov_write_log(root, ZOV_INFO, "outer %d", 1) != 1) return 255;
  RemoveVectoredExceptionHandler(handler);
  return (int)(nested_written * 16 + nested_refused);
}
