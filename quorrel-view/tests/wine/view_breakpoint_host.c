/* view_breakpoint_host.c: imports view_breakpoint_dll.dll statically, so that
 * its DllMain's breakpoint comes before main (and under Wine before the
 * loader's own breakpoint). usage: view_breakpoint_host.exe [with-handler] [through-debugbreak] */
#include <stdio.h>

__declspec(dllimport) int breakpoints_taken_in_dllmain(void);

int main(void) {
  printf("main runs; the handler took %d breakpoint(s)\n", breakpoints_taken_in_dllmain());
  return 0;
}
