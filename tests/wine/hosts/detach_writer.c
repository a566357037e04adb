/* detach_writer.c: a DLL of the host's that writes ten lines through
 * quorrel.dll from its DllMain at DLL_PROCESS_DETACH, that is during process
 * shut-down, after ExitProcess stopped every other thread. */
#include <windows.h>

#include "quorrel.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
  int i;
  (void)module;
  (void)reserved;
  if (reason == DLL_PROCESS_DETACH)
    for (i = 0; i < 10; ++i)
      zov_write_log(zov_get_logger("after"), ZOV_INFO, "from process detach %d", i);
  return TRUE;
}
