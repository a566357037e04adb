/* load_cycles_host.c: loads and unloads quorrel.dll many times, each time
 * writing a line to the log file and to standard output through a logger made
 * for it, and measures what the cycles leave behind in the process: bytes in
 * use on the process's heaps, open kernel handles, and thread-local storage
 * slots. usage: load_cycles_host.exe CYCLES REPORT_FILE
 *
 * The report holds one line "heap H handles N slots S": the growth over the
 * cycles, after a few warm-up cycles that let the C run-time and Wine make
 * their own one-time allocations.
 */
#include <stdio.h>
#include <stdlib.h>

#include "host_support.h"
#include "quorrel.h"

typedef logger*(__cdecl* get_logger_fn)(const char*);
typedef void(__cdecl* set_level_fn)(logger*, int, int);
typedef int(__cdecl* write_log_fn)(logger*, int, const char*, ...);
typedef int(__cdecl* set_log_dir_fn)(const wchar_t*);

static FARPROC export_of(HMODULE module, const char* name) {
  FARPROC function = GetProcAddress(module, name);
  check(function != NULL, name);
  return function;
}

static void one_cycle(int number) {
  HMODULE module = LoadLibraryW(L"quorrel.dll");
  get_logger_fn get_logger;
  set_level_fn set_level;
  write_log_fn write_log;
  set_log_dir_fn set_log_dir;
  logger* target;
  check(module != NULL, "LoadLibraryW");
  get_logger = (get_logger_fn)(void (*)(void))export_of(module, "zov_get_logger");
  set_level = (set_level_fn)(void (*)(void))export_of(module, "zov_set_logger_level");
  write_log = (write_log_fn)(void (*)(void))export_of(module, "zov_write_log");
  set_log_dir = (set_log_dir_fn)(void (*)(void))export_of(module, "zov_set_log_dir");
  check(set_log_dir(L"logs") == 1, "zov_set_log_dir");
  target = get_logger("cycle.app");
  check(target != NULL, "zov_get_logger");
  set_level(target, ZOV_OUTPUT_DEBUGGER, 0);
  set_level(target, ZOV_OUTPUT_CONSOLE, ZOV_INFO);
  check(write_log(target, ZOV_INFO, "cycle %d at %.1f", number, 0.5) == 1, "zov_write_log");
  check(FreeLibrary(module), "FreeLibrary");
}

/* Bytes in busy blocks over every heap of the process. */
static long long heap_bytes_in_use(void) {
  HANDLE heaps[256];
  DWORD count = GetProcessHeaps(256, heaps), i;
  long long total = 0;
  check(count > 0 && count <= 256, "GetProcessHeaps");
  for (i = 0; i < count; ++i) {
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = NULL;
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
}

/* Open handles, found by asking for the flags of every small handle value. */
static long open_handles(void) {
  long count = 0;
  ULONG_PTR value;
  for (value = 4; value < (1u << 16); value += 4) {
    DWORD flags;
    if (GetHandleInformation((HANDLE)value, &flags)) ++count;
  }
  return count;
}

/* Thread-local storage slots that TlsAlloc can still give. */
static long free_tls_slots(void) {
  static DWORD taken[4096];
  long count = 0, i;
  DWORD slot;
  while (count < 4096 && (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES) taken[count++] = slot;
  for (i = 0; i < count; ++i) TlsFree(taken[i]);
  return count;
}

int main(int argc, char** argv) {
  int cycles, i;
  long long heap_before, heap_growth;
  long handles_before, slots_before, handles_growth, slots_lost;
  FILE* report;
  check(argc == 3, "usage: load_cycles_host.exe CYCLES REPORT_FILE");
  cycles = atoi(argv[1]);
  for (i = 0; i < 5; ++i) one_cycle(i);
  heap_before = heap_bytes_in_use();
  handles_before = open_handles();
  slots_before = free_tls_slots();
  for (i = 0; i < cycles; ++i) one_cycle(i);
  /* Measured before the report file takes its own handle and buffer. */
  heap_growth = heap_bytes_in_use() - heap_before;
  handles_growth = open_handles() - handles_before;
  slots_lost = slots_before - free_tls_slots();
  report = fopen(argv[2], "w");
  check(report != NULL, "report file");
  fprintf(report, "heap %lld handles %ld slots %ld\n", heap_growth, handles_growth, slots_lost);
  fclose(report);
  return 0;
}
