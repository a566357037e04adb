/* debug_harness.c: runs a program as a debuggee and records every string it
 * sends to the debugger output channel, the way a debugger on Windows sees it.
 *
 * usage: debug_harness.exe EVENTS_FILE PROGRAM [ARGUMENTS...]
 *
 * EVENTS_FILE receives one record per OUTPUT_DEBUG_STRING event: a 32-bit
 * little-endian byte count, then the string's bytes without its NUL. The
 * debuggee inherits the harness's standard handles. The harness exits with the
 * debuggee's exit code, or 255 when it cannot start it. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Appends one argument to a command line, quoted when it holds a blank. */
static void append_argument(char* line, size_t capacity, const char* argument) {
  int quote = strchr(argument, ' ') != NULL || argument[0] == '\0';
  size_t used = strlen(line);
  snprintf(line + used, capacity - used, "%s%s%s%s", used ? " " : "", quote ? "\"" : "", argument,
           quote ? "\"" : "");
}

static void inherit(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle != NULL && handle != INVALID_HANDLE_VALUE)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

static void record_string(HANDLE events, HANDLE process, const OUTPUT_DEBUG_STRING_INFO* info) {
  static char text[65536 * 2];
  SIZE_T size = info->nDebugStringLength;
  SIZE_T got = 0;
  DWORD length, written;
  if (info->fUnicode) size *= 2;
  if (size > sizeof text) size = sizeof text;
  if (!ReadProcessMemory(process, info->lpDebugStringData, text, size, &got)) got = 0;
  if (info->fUnicode) {
    /* Narrow each unit; the library's wide text is plain ASCII. */
    SIZE_T i;
    for (i = 0; i < got / 2; ++i) text[i] = text[2 * i];
    got /= 2;
  }
  length = (DWORD)strnlen(text, got);
  WriteFile(events, &length, sizeof length, &written, NULL);
  WriteFile(events, text, length, &written, NULL);
}

int main(int argc, char** argv) {
  static char command_line[32768];
  STARTUPINFOA startup;
  PROCESS_INFORMATION child;
  DEBUG_EVENT event;
  DWORD exit_code = 255;
  HANDLE events;
  int i;

  if (argc < 3) {
    fprintf(stderr, "usage: debug_harness EVENTS_FILE PROGRAM [ARGUMENTS...]\n");
    return 255;
  }
  events = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, /*security=*/NULL, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, /*template=*/NULL);
  if (events == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "debug_harness: cannot create %s\n", argv[1]);
    return 255;
  }
  for (i = 2; i < argc; ++i) append_argument(command_line, sizeof command_line, argv[i]);

  inherit(STD_INPUT_HANDLE);
  inherit(STD_OUTPUT_HANDLE);
  inherit(STD_ERROR_HANDLE);
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (!CreateProcessA(/*application=*/NULL, command_line, /*process_security=*/NULL,
                      /*thread_security=*/NULL, /*inherit_handles=*/TRUE, DEBUG_ONLY_THIS_PROCESS,
                      /*environment=*/NULL, /*directory=*/NULL, &startup, &child)) {
    fprintf(stderr, "debug_harness: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 255;
  }

  for (;;) {
    DWORD status = DBG_CONTINUE;
    if (!WaitForDebugEvent(&event, INFINITE)) break;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        record_string(events, child.hProcess, &event.u.DebugString);
        break;
      case EXCEPTION_DEBUG_EVENT:
        /* The loader's breakpoint is ours to swallow; everything else is the debuggee's. */
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
          status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        exit_code = event.u.ExitProcess.dwExitCode;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(events);
  return (int)exit_code;
}
