/* detach_writer.c: a DLL of the host's that writes a line through quorrel.dll
 * from its DllMain at DLL_PROCESS_DETACH, that is during process shut-down,
 * after ExitProcess ended every other thread. */
#include <windows.h>

#include "quorrel.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
  (void)module;
  (void)reserved;
  if (reason == DLL_PROCESS_DETACH)
    zov_write_log(zov_get_logger("after"), ZOV_INFO, "from process detach");
  return TRUE;
}
