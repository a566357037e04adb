/* lifecycle_host.c: loads and unloads quorrel.dll itself (LoadLibrary,
 * FreeLibrary) for the start-up and shut-down tests, in the scenario that
 * argv[1] names.
 *
 *   load_unload        loads and unloads, calling nothing in between
 *   set_dir_only       only zov_set_log_dir(L"logs") between load and unload
 *   stdout END         300 lines to standard output only, then END: "unload"
 *                      (FreeLibrary, then the marker "end of host" by WriteFile),
 *                      "return" (from main) or "exit_process" (ExitProcess), the
 *                      last two without FreeLibrary
 *   close_on_unload    a file line; the file refuses a writer until FreeLibrary,
 *                      then the host appends "host\r\n" to it
 *   reload             two loads, the first in folder first with changed
 *                      thresholds, the second in folder second
 *   threads            idle threads start and end, a line; 8 threads write 100
 *                      lines each through worker.<n>; FreeLibrary; the marker
 */
#include <string.h>

#include "host_support.h"
#include "quorrel.h"

/* Drives the logging library through whole load and unload cycles inside one process. Its
   functions are reached through pointers looked up at run time, because linking against the DLL
   would keep it loaded past FreeLibrary. Each scenario first fills the shared table with load,
   then fetches loggers and writes lines through it; the table is usable only until unload clears
   it. A failed check ends the process at once with code 2, so the steps after it can rely on it. */
typedef struct {
  HMODULE module;
  logger*(__cdecl* get_logger)(const char* name);
  void(__cdecl* set_level)(logger* target, int output, int threshold);
  void(__cdecl* get_level)(logger* target, int output, int* destination);
  int(__cdecl* write_log)(logger* target, int level, const char* format, ...);
  int(__cdecl* set_log_dir)(const wchar_t* directory);
} library;

/* Written only by the main thread in load and unload; the writer threads read it without a lock,
   so both must happen while no writer runs. */
static library lib;

static void* export_of(const char* name) {
  FARPROC function = GetProcAddress(lib.module, name);
  /* The export's name doubles as the failure message, so stderr shows which one is absent. */
  check(function != NULL, name);
  return (void*)function;
}

static void load(void) {
  lib.module = LoadLibraryW(L"quorrel.dll");
  check(lib.module != NULL, "LoadLibraryW quorrel.dll");
  lib.get_logger = (logger * (__cdecl*)(const char*)) export_of("zov_get_logger");
  lib.set_level = (void(__cdecl*)(logger*, int, int))export_of("zov_set_logger_level");
  lib.get_level = (void(__cdecl*)(logger*, int, int*))export_of("zov_get_logger_level");
  lib.write_log = (int(__cdecl*)(logger*, int, const char*, ...))export_of("zov_write_log");
  lib.set_log_dir = (int(__cdecl*)(const wchar_t*))export_of("zov_set_log_dir");
}

static void unload(void) {
  check(FreeLibrary(lib.module), "FreeLibrary");
  /* Clearing the table makes a late call go through a null pointer instead of into unmapped code.
     Loggers obtained before this must be fetched again after the next load. */
  memset(&lib, 0, sizeof lib);
}

static void print_marker(void) {
  static const char marker[] = "end of host\r\n";
  DWORD written = 0;
  /* WriteFile bypasses the C runtime's buffer, so the marker lands exactly where standard output
     stands at this moment. The length leaves out the terminating NUL: 13 bytes. */
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), marker, sizeof marker - 1, &written, NULL);
}

#define WRITE_LINE(target, level, ...) \
  check(lib.write_log(target, level, __VA_ARGS__) == 1, "zov_write_log returned 0")

/* Fails unless the logger's thresholds are debugger, console and file. */
static void expect_levels(logger* target, int debugger, int console, int file) {
  /* Starts from values no caller expects, so a threshold that is not filled in fails the
     comparison. */
  int got[3] = {-1, -1, -1};
  lib.get_level(target, ZOV_OUTPUT_DEBUGGER, &got[0]);
  lib.get_level(target, ZOV_OUTPUT_CONSOLE, &got[1]);
  lib.get_level(target, ZOV_OUTPUT_FILE, &got[2]);
  if (got[0] != debugger || got[1] != console || got[2] != file) {
    fprintf(stderr, "thresholds %d %d %d\n", got[0], got[1], got[2]);
    fail("unexpected thresholds");
  }
}

static void set_levels(logger* target, int debugger, int console, int file) {
  lib.set_level(target, ZOV_OUTPUT_DEBUGGER, debugger);
  lib.set_level(target, ZOV_OUTPUT_CONSOLE, console);
  lib.set_level(target, ZOV_OUTPUT_FILE, file);
}

static int load_unload(void) {
  load();
  unload();
  return 0;
}

static int set_dir_only(void) {
  load();
  check(lib.set_log_dir(L"logs") == 1, "zov_set_log_dir refused logs");
  unload();
  return 0;
}

static int standard_output(const char* end) {
  logger* root;
  int i;
  load();
  root = lib.get_logger(NULL);
  /* A line goes to an output when its level is not above the threshold, so INFO (4) reaches the
     console only. */
  set_levels(root, 0, ZOV_INFO, 0);
  for (i = 0; i < 300; ++i) WRITE_LINE(root, ZOV_INFO, "line %d", i);
  if (strcmp(end, "unload") == 0) {
    unload();
    print_marker();
    return 0;
  }
  if (strcmp(end, "exit_process") == 0) ExitProcess(0);
  check(strcmp(end, "return") == 0, "unknown end");
  return 0;
}

static HANDLE open_for_writing(const wchar_t* path) {
  /* Sharing both reading and writing leaves the holder's own sharing mode as the reason for a
     refusal; OPEN_EXISTING never creates a file by mistake. */
  return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, NULL);
}

static int close_on_unload(void) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  DWORD written = 0;
  HANDLE file;
  load();
  /* The default file threshold admits INFO, so this line opens the log file that the next steps
     look for. */
  WRITE_LINE(lib.get_logger(NULL), ZOV_INFO, "line %d", 1);
  default_log_dir(dir);
  only_log_file(dir, path);
  file = open_for_writing(path);
  check(file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION,
        "the open log file took another writer");
  unload();

  file = open_for_writing(path);
  check(file != INVALID_HANDLE_VALUE, "the log file refused a writer after FreeLibrary");
  /* A fresh handle starts at offset 0, where the write would replace the first six bytes of the
     log. */
  SetFilePointer(file, 0, NULL, FILE_END);
  check(WriteFile(file, "host\r\n", 6, &written, NULL) && written == 6, "appending");
  CloseHandle(file);
  return 0;
}

static int reload(void) {
  logger *root, *app;
  load();
  root = lib.get_logger(NULL);
  expect_levels(root, 5, 0, 4);
  check(lib.set_log_dir(L"first") == 1, "zov_set_log_dir refused first");
  set_levels(root, 0, 5, 5);
  app = lib.get_logger("app");
  WRITE_LINE(root, ZOV_DEBUG, "first load %d", 1);
  WRITE_LINE(app, ZOV_INFO, "first load %d", 2);
  unload();

  load();
  root = lib.get_logger(NULL);
  /* The first load left the root at 0, 5, 5; seeing 5, 0, 4 again shows that no threshold survived
     the unload. */
  expect_levels(root, 5, 0, 4);
  app = lib.get_logger("app");
  expect_levels(app, 5, 0, 4);
  check(lib.set_log_dir(L"second") == 1, "zov_set_log_dir refused second");
  /* With thresholds 5, 0, 4 a DEBUG line (5) goes to the debugger alone, while the INFO line after
     it (4) also goes to the file in second. */
  WRITE_LINE(root, ZOV_DEBUG, "second load %d", 1);
  WRITE_LINE(app, ZOV_INFO, "second load %d", 2);
  unload();
  return 0;
}

/* WaitForMultipleObjects takes at most 64 handles, which bounds worker_count. */
enum { worker_count = 8, lines_per_worker = 100 };

static DWORD WINAPI idle_thread(void* unused) {
  (void)unused;
  return 0;
}

static DWORD WINAPI writer_thread(void* number) {
  char name[32];
  logger* worker;
  int i;
  snprintf(name, sizeof name, "worker.%d", (int)(INT_PTR)number);
  /* Fetched inside the thread, so the eight loggers are requested concurrently too. */
  worker = lib.get_logger(name);
  for (i = 0; i < lines_per_worker; ++i) WRITE_LINE(worker, ZOV_INFO, "line %d", i);
  return 0;
}

static void run_threads(LPTHREAD_START_ROUTINE body) {
  HANDLE threads[worker_count];
  int i;
  for (i = 0; i < worker_count; ++i) {
    /* The index travels by value inside the pointer; the address of i would change under the
       threads. */
    threads[i] = CreateThread(NULL, 0, body, (void*)(INT_PTR)i, 0, NULL);
    check(threads[i] != NULL, "CreateThread");
  }
  /* Every thread must have ended before the caller unloads, or it would run in code that is gone. */
  WaitForMultipleObjects(worker_count, threads, TRUE, INFINITE);
  for (i = 0; i < worker_count; ++i) CloseHandle(threads[i]);
}

static int threads(void) {
  logger* root;
  load();
  root = lib.get_logger(NULL);
  lib.set_level(root, ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  run_threads(idle_thread);
  WRITE_LINE(root, ZOV_INFO, "after idle threads");
  run_threads(writer_thread);
  unload();
  print_marker();
  return 0;
}

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "";
  if (strcmp(scenario, "load_unload") == 0) return load_unload();
  if (strcmp(scenario, "set_dir_only") == 0) return set_dir_only();
  if (strcmp(scenario, "stdout") == 0 && argc > 2) return standard_output(argv[2]);
  if (strcmp(scenario, "close_on_unload") == 0) return close_on_unload();
  if (strcmp(scenario, "reload") == 0) return reload();
  if (strcmp(scenario, "threads") == 0) return threads();
  fprintf(stderr, "usage: lifecycle_host.exe SCENARIO [ARGUMENTS...]\n");
  return 1;
}
