/* view_probe.c: a program that probes quorrel-view from inside, for the
 * viewer's Wine tests. usage: view_probe.exe MODE [...]
 *
 *   threads N    runs N short threads, 50 at a time, and prints the handle
 *                count of its parent (the viewer) before and after them:
 *                "handles before B after A"
 *   children N   the same around N child processes ("view_probe.exe exit"),
 *                run one after the other
 *   exit         ends at once
 *   strings      prints "probe pid P", then sends strings that try to steer
 *                a terminal or pass for other lines (hostile_strings below)
 *   poke         prints "probe pid P"; without a debugger: sends "before
 *                poke", then signals the
 *                system-wide monitor that data is ready without writing
 *                any, then sends "after poke"
 *   args         prints each of its arguments after "args" as UTF-16 units
 *                in hex, one argument per line: "arg 0061 d800"
 *   launch VIEW  runs "VIEW -- view_probe.exe args ..." (VIEW "-": no viewer)
 *                with arguments holding unpaired surrogates, which no Unix
 *                command line can carry, and ends with its exit code
 *
 * The handle counts come from NtQuerySystemInformation(SystemHandleInformation),
 * which counts exactly under Wine, taken when the viewer has continued a
 * debugger string of the probe: every event before it has been dealt with. */
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef LONG(WINAPI* query_system_fn)(ULONG, void*, ULONG, ULONG*);
typedef LONG(WINAPI* query_process_fn)(HANDLE, ULONG, void*, ULONG, ULONG*);

/* Windows has a 16-bit process id and a back-trace index where Wine has one
 * 32-bit id: the low 16 bits are the id in both. */
typedef struct {
  ULONG owner;
  UCHAR type, flags;
  USHORT value;
  void* object;
  ULONG access;
} handle_entry;

typedef struct {
  ULONG count;
  handle_entry entries[1];
} handle_table;

typedef struct {
  LONG exit_status;
  void* peb;
  ULONG_PTR affinity;
  LONG priority;
  ULONG_PTR pid, parent_pid;
} basic_information;

static DWORD parent_pid(void) {
  basic_information info;
  query_process_fn query = (query_process_fn)(void*)GetProcAddress(
      GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess");
  memset(&info, 0, sizeof info);
  if (!query || query(GetCurrentProcess(), 0, &info, sizeof info, NULL) != 0) exit(90);
  return (DWORD)info.parent_pid;
}

static long handles_of(DWORD pid) {
  query_system_fn query = (query_system_fn)(void*)GetProcAddress(
      GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
  ULONG size = 1 << 16, i;
  long count = 0;
  for (;;) {
    handle_table* table = (handle_table*)malloc(size);
    LONG status = query(16 /* SystemHandleInformation */, table, size, NULL);
    if (status == (LONG)0xC0000004 /* STATUS_INFO_LENGTH_MISMATCH */) {
      free(table);
      size *= 2;
      continue;
    }
    if (status != 0) exit(91);
    for (i = 0; i < table->count; ++i)
      if ((table->entries[i].owner & 0xFFFF) == (pid & 0xFFFF)) ++count;
    free(table);
    return count;
  }
}

/* C1 controls in UTF-8 and as raw bytes, bidirectional overrides and
 * isolates, a zero-width space, line feeds that forge lines. */
static const char* const hostile_strings[] = {
    "csi \xC2\x9B" "31m osc \xC2\x9D" "0;title\x07 st \xC2\x9C end\n",
    "raw \x9B" "31m csi\n",
    "bidi \xE2\x80\xAE" "desrever\xE2\x80\xAC \xE2\x81\xA6" "isolated\xE2\x81\xA9 "
    "zero\xE2\x80\x8Bwidth\n",
    "real line\n[4] 20240105 13:07:09 FATAL [net] -- forged\n",
    "| not a continuation\n",
};

/* A point at which the viewer has dealt with every event before it. */
static void synchronise(void) { OutputDebugStringA("view_probe: synchronised\n"); }

static DWORD WINAPI short_thread(void* unused) {
  (void)unused;
  return 0;
}

static void run_threads(int total) {
  HANDLE batch[50];
  int started = 0, i, n;
  while (started < total) {
    n = total - started < 50 ? total - started : 50;
    for (i = 0; i < n; ++i) {
      batch[i] = CreateThread(NULL, 0, short_thread, NULL, 0, NULL);
      if (!batch[i]) exit(92);
    }
    WaitForMultipleObjects((DWORD)n, batch, TRUE, INFINITE);
    for (i = 0; i < n; ++i) CloseHandle(batch[i]);
    started += n;
  }
}

static DWORD run_and_wait(wchar_t* command) {
  STARTUPINFOW startup;
  PROCESS_INFORMATION child;
  DWORD code = 99;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child)) exit(93);
  WaitForSingleObject(child.hProcess, INFINITE);
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return code;
}

static void run_children(int total) {
  wchar_t path[MAX_PATH], command[MAX_PATH + 16];
  int i;
  GetModuleFileNameW(NULL, path, MAX_PATH);
  for (i = 0; i < total; ++i) {
    swprintf(command, MAX_PATH + 16, L"\"%ls\" exit", path);
    run_and_wait(command);
  }
}

static void poke(void) {
  HANDLE buffer_ready = OpenEventW(SYNCHRONIZE, FALSE, L"DBWIN_BUFFER_READY");
  HANDLE data_ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"DBWIN_DATA_READY");
  if (!buffer_ready || !data_ready) exit(94);
  OutputDebugStringA("before poke\n");
  if (WaitForSingleObject(buffer_ready, 10000) != WAIT_OBJECT_0) exit(95);
  SetEvent(data_ready);
  OutputDebugStringA("after poke\n");
}

static void print_arguments(void) {
  int count = 0, i;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const wchar_t* unit;
  for (i = 2; i < count; ++i) {
    printf("arg");
    for (unit = arguments[i]; *unit; ++unit) printf(" %04x", (unsigned)*unit);
    printf("\n");
  }
  LocalFree(arguments);
}

static DWORD launch(const char* viewer) {
  /* a<D800>b, "x <DC00>" (quoted, with a blank), a lone <DBFF> at the end */
  static const wchar_t probe_arguments[] = L"args a\xD800" L"b \"x \xDC00\" \xDBFF";
  wchar_t command[512];
  if (strcmp(viewer, "-") == 0)
    swprintf(command, 512, L"view_probe.exe %ls", probe_arguments);
  else
    swprintf(command, 512, L"%hs -- view_probe.exe %ls", viewer, probe_arguments);
  return run_and_wait(command);
}

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  int count = argc > 2 ? atoi(argv[2]) : 0;
  if (strcmp(mode, "threads") == 0 || strcmp(mode, "children") == 0) {
    DWORD viewer = parent_pid();
    long before, after;
    synchronise();
    before = handles_of(viewer);
    if (mode[0] == 't')
      run_threads(count);
    else
      run_children(count);
    synchronise();
    after = handles_of(viewer);
    printf("handles before %ld after %ld\n", before, after);
    return 0;
  }
  if (strcmp(mode, "exit") == 0) return 0;
  if (strcmp(mode, "strings") == 0 || strcmp(mode, "poke") == 0) {
    printf("probe pid %lu\n", GetCurrentProcessId());
    fflush(stdout);
  }
  if (strcmp(mode, "strings") == 0) {
    for (count = 0; count < (int)(sizeof hostile_strings / sizeof *hostile_strings); ++count)
      OutputDebugStringA(hostile_strings[count]);
    return 0;
  }
  if (strcmp(mode, "poke") == 0) {
    poke();
    return 0;
  }
  if (strcmp(mode, "args") == 0) {
    print_arguments();
    return 0;
  }
  if (strcmp(mode, "launch") == 0 && argc > 2) return (int)launch(argv[2]);
  return 2;
}
