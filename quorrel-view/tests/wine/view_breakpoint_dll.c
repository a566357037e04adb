/* view_breakpoint_dll.c: a DLL whose DllMain raises a breakpoint (int3) at
 * process attach, as a program's static import; with "with-handler" on the
 * process's command line it first adds a vectored handler that takes the
 * breakpoint and steps over it. With "through-debugbreak" the breakpoint is
 * DebugBreak()'s, which under Wine breaks in ntdll as the loader does. Alone,
 * the program with the handler runs on and the other dies of the breakpoint; under a debugger that passes every breakpoint
 * but the loader's on, the same must happen. */
#include <windows.h>

#include <string.h>

static volatile LONG breakpoints_taken;

static LONG CALLBACK step_over_breakpoint(EXCEPTION_POINTERS* exception) {
  unsigned char* at;
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT)
    return EXCEPTION_CONTINUE_SEARCH;
  InterlockedIncrement(&breakpoints_taken);
  /* The context points at the int3 or just behind it: step over it once. */
#ifdef _WIN64
  at = (unsigned char*)exception->ContextRecord->Rip;
  if (*at == 0xCC) exception->ContextRecord->Rip += 1;
#else
  at = (unsigned char*)exception->ContextRecord->Eip;
  if (*at == 0xCC) exception->ContextRecord->Eip += 1;
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    void* handler = NULL;
    if (strstr(GetCommandLineA(), "with-handler"))
      handler = AddVectoredExceptionHandler(1, step_over_breakpoint);
    if (strstr(GetCommandLineA(), "through-debugbreak"))
      DebugBreak();
    else
      __debugbreak();
    if (handler) RemoveVectoredExceptionHandler(handler);
  }
  return TRUE;
}

__declspec(dllexport) int breakpoints_taken_in_dllmain(void) { return (int)breakpoints_taken; }
