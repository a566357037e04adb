/* dllmain_writer.c: a DLL of the host's that writes a line through quorrel.dll
 * from its DllMain, that is with the loader lock held. Before it writes it
 * sets the event named "dllmain-writer-PID" (PID: the process id), when the
 * process made one, so that the host knows its thread holds the loader lock. */
#include <windows.h>

#include <stdio.h>

#include "quorrel.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
  (void)module;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    char name[64];
    HANDLE entered;
    snprintf(name, sizeof name, "dllmain-writer-%lu", GetCurrentProcessId());
    entered = OpenEventA(EVENT_MODIFY_STATE, /*inherit=*/FALSE, name);
    if (entered != NULL) {
      SetEvent(entered);
      CloseHandle(entered);
    }
    zov_write_log(zov_get_logger(NULL), ZOV_INFO, "from DllMain");
  }
  return TRUE;
}
