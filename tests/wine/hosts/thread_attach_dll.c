/* thread_attach_dll.c: a DLL that logs through quorrel.dll from its
 * DLL_THREAD_ATTACH notification, that is while the new thread holds the
 * loader lock. Armed by arm_thread_attach_logging: the next thread that starts
 * signals `entered`, waits a while (so that the host can begin a line
 * meanwhile) and then writes one line. */
#include <windows.h>

#include "quorrel.h"

static HANDLE entered_event;
static volatile LONG armed;

__declspec(dllexport) void arm_thread_attach_logging(HANDLE entered) {
  entered_event = entered;
  InterlockedExchange(&armed, 1);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)module;
  (void)reserved;
  if (reason == DLL_THREAD_ATTACH && InterlockedExchange(&armed, 0) == 1) {
    SetEvent(entered_event);
    Sleep(300);
    zov_write_log(zov_get_logger(NULL), ZOV_INFO, "from thread attach");
  }
  return TRUE;
}
