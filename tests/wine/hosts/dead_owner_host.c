/* dead_owner_host.c: a thread inside a line when the process ends must not
 * keep the DllMains that log at process detach waiting for ever. The line is
 * held inside the library's lock: its debugger output raises an exception,
 * and the host's vectored handler blocks that thread for good. The host loads
 * detach_writer.dll and returns from main: ExitProcess stops the holder, then
 * the DLL's DllMain logs at DLL_PROCESS_DETACH. Ends with 0 when the process
 * ends. Run without the debugger harness; the test bounds the run. */
#include <windows.h>

#include "held_line.h"
#include "host_support.h"
#include "quorrel.h"

int main(void) {
  logger* held_logger = logger_with_levels("held", ZOV_INFO, 0, ZOV_INFO);  /* debugger and file */
  logger_with_levels("after", 0, 0, ZOV_INFO);
  check(LoadLibraryA("detach_writer.dll") != NULL, "LoadLibrary detach_writer.dll");
  hold_a_line(held_logger);  /* never let go */
  return 0;
}
