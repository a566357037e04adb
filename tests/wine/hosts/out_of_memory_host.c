/* out_of_memory_host.c: exhausts the process's memory, then makes the
 * library's first allocation of one kind, in the scenario that argv[1] names.
 * The library must report the failure through its result and the process must
 * go on; once memory is back, the library works.
 *
 *   starts           nothing: shows that the process starts under a cap
 *   name             zov_get_logger("app.net") gives null; afterwards it works
 *   directory        zov_set_log_dir(L"logs") gives 0; afterwards it works
 *   first-file-line  the first line for the file, at INFO through the root
 *                    logger, gives 1 (the line is composed); the file cannot be
 *                    made; standard output still gets the line
 *   first-message    the first message under a German host locale, with the
 *                    file threshold 0, prints "3.5" to standard output
 *   fresh-thread     "before 1" through the root logger; then a thread that
 *                    has not used the C run-time makes its calls: the line
 *                    "from a fresh thread 7" gives 1, an existing logger is
 *                    found, a new name gives null, a directory is refused
 *
 * After each scenario the host writes "afterwards %d" through "after.memory"
 * to standard output. Ends with 0 when every self-check held.
 */
#include <locale.h>
#include <stdlib.h>

#include "host_scenarios.h"
#include "quorrel.h"

#include <windows.h>

static void* volatile taken_block;

/* Regions taken from the address space, given back by release_memory. */
static void* regions[1 << 16];
static size_t region_count;

/* Takes the whole address space in regions, then every block that the heaps
 * still hold, so that no allocation can succeed until release_memory. */
static void exhaust_memory(void) {
  HANDLE heaps[64];
  DWORD heap_count, i;
  size_t size;
  for (size = (size_t)1 << 30; size >= 4096; size /= 2) {
    void* region;
    while (region_count < sizeof regions / sizeof regions[0] &&
           (region = VirtualAlloc(NULL, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) != NULL)
      regions[region_count++] = region;
  }
  heap_count = GetProcessHeaps(sizeof heaps / sizeof heaps[0], heaps);
  for (i = 0; i < heap_count && i < sizeof heaps / sizeof heaps[0]; ++i)
    for (size = (size_t)1 << 20; size >= 1; size /= 2)
      while (HeapAlloc(heaps[i], 0, size) != NULL) {
      }
  /* Each block is kept through a volatile pointer: clang drops an allocation
   * whose result is only compared with null, and takes it as a success. */
  for (size = (size_t)1 << 20; size >= 1; size /= 2)
    while ((taken_block = malloc(size)) != NULL) {
    }
}

/* Gives the address space back; the heap blocks stay taken. */
static void release_memory(void) {
  while (region_count > 0) VirtualFree(regions[--region_count], 0, MEM_RELEASE);
}

static logger* console_logger(const char* name) {
  logger* target = zov_get_logger(name);
  CHECK(target != NULL);
  if (target != NULL) zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  return target;
}

static void afterwards(void) {
  logger* after = console_logger("after.memory");
  if (after != NULL) CHECK(zov_write_log(after, ZOV_INFO, "afterwards %d", 1) == 1);
}

static void name(void) {
  exhaust_memory();
  CHECK(zov_get_logger("app.net") == NULL);
  release_memory();
  CHECK(console_logger("app.net") != NULL);
  afterwards();
}

static void directory(void) {
  exhaust_memory();
  CHECK(zov_set_log_dir(L"logs") == 0);
  release_memory();
  CHECK(zov_set_log_dir(L"logs") == 1);
  afterwards();
}

static void first_file_line(void) {
  logger* root = console_logger(NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, 0);
  exhaust_memory();
  CHECK(zov_write_log(root, ZOV_INFO, "first file line") == 1);
  release_memory();
  afterwards();
}

static void first_message(void) {
  logger* root = console_logger(NULL);
  CHECK(setlocale(LC_ALL, "German_Germany.1252") != NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, 0);
  exhaust_memory();
  CHECK(zov_write_log(root, ZOV_INFO, "%.1f", 3.5) == 1);
  release_memory();
  afterwards();
}

/* A thread of the host that has not used the C run-time: its calls must not
 * need memory for msvcrt's per-thread data, whose making ends the process
 * when it fails. It makes them once memory is gone, and ends only once memory
 * is back (a thread that ends with no memory left ends Wine's process). */
static HANDLE running, memory_gone, calls_made, memory_back;
static volatile LONG fresh_thread_results; /* one bit per call that held */

static DWORD WINAPI fresh_thread_calls(void* unused) {
  logger* root;
  (void)unused;
  SetEvent(running); /* a thread that starts with no memory left fails */
  WaitForSingleObject(memory_gone, INFINITE);
  root = zov_get_logger(NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  fresh_thread_results = (zov_write_log(root, ZOV_INFO, "from a fresh thread %d", 7) == 1) |
                         (zov_get_logger("after.memory") != NULL) << 1 |
                         (zov_get_logger("fresh.name") == NULL) << 2 |
                         (zov_set_log_dir(L"refused") == 0) << 3;
  SetEvent(calls_made);
  WaitForSingleObject(memory_back, INFINITE);
  return 0;
}

static void fresh_thread(void) {
  logger* root = console_logger(NULL);
  HANDLE thread;
  console_logger("after.memory");
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, 0);
  CHECK(zov_write_log(root, ZOV_INFO, "before %d", 1) == 1);
  running = CreateEventA(NULL, TRUE, FALSE, NULL);
  memory_gone = CreateEventA(NULL, TRUE, FALSE, NULL);
  calls_made = CreateEventA(NULL, TRUE, FALSE, NULL);
  memory_back = CreateEventA(NULL, TRUE, FALSE, NULL);
  thread = CreateThread(NULL, 0, fresh_thread_calls, NULL, 0, NULL);
  CHECK(running != NULL && memory_gone != NULL && calls_made != NULL && memory_back != NULL &&
        thread != NULL);
  WaitForSingleObject(running, INFINITE);
  exhaust_memory();
  SetEvent(memory_gone);
  WaitForSingleObject(calls_made, INFINITE);
  release_memory();
  SetEvent(memory_back);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CHECK(fresh_thread_results == 15);
  afterwards();
}

static void starts(void) {}

static const struct scenario scenarios[] = {
    {"starts", starts},
    {"name", name},
    {"directory", directory},
    {"first-file-line", first_file_line},
    {"first-message", first_message},
    {"fresh-thread", fresh_thread},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
