/* loader_lock_host.c: writes the first file line while another thread is
 * inside a DllMain (so holds the loader lock) and is about to log too. The
 * library must not need the loader lock while it holds its own, or both
 * threads wait for each other for ever. Ends with 0 when both lines were
 * written; the test bounds the run. */
#include <windows.h>

#include "host_support.h"
#include "quorrel.h"

typedef void (*arm_fn)(HANDLE entered);

static DWORD WINAPI idle_thread(void* unused) {
  (void)unused;
  return 0;
}

int main(void) {
  logger* root = zov_get_logger(NULL);
  HMODULE attach_dll = LoadLibraryW(L"thread_attach_dll.dll");
  HANDLE entered = CreateEventW(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  HANDLE thread;
  arm_fn arm;
  check(attach_dll != NULL && entered != NULL, "set-up");
  arm = (arm_fn)(void (*)(void))GetProcAddress(attach_dll, "arm_thread_attach_logging");
  check(arm != NULL, "arm_thread_attach_logging");
  /* The file alone: no debugger channel, so nothing else can wait. */
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, 0);

  arm(entered);
  thread = CreateThread(NULL, 0, idle_thread, NULL, 0, NULL);
  check(thread != NULL, "CreateThread");
  check(WaitForSingleObject(entered, 10000) == WAIT_OBJECT_0, "thread attach not seen");
  check(zov_write_log(root, ZOV_INFO, "first file line") == 1, "first file line");
  check(WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0, "thread did not end");
  CloseHandle(thread);
  CloseHandle(entered);
  return 0;
}
