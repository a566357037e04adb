/* msvc_entry.c: the entry point of the consumer when it is linked MSVC-style
 * without a C run-time (/nodefaultlib): runs main and ends the process with its
 * result, so it never returns to its caller. */
__declspec(dllimport) void __stdcall ExitProcess(unsigned int exit_code);

int main(void);

void __cdecl msvc_entry(void) { ExitProcess((unsigned int)main()); }
