/* no_stdout_host.c: takes its standard output handle away, then loads quorrel.dll
 * and writes a line that the console threshold admits, in the scenario that
 * argv[1] names. The line must reach the debugger channel and nothing else.
 *
 *   null    the standard output handle set to null (the file behind it stays open,
 *           so that bytes written through any other way to it would show)
 *   closed  the standard output handle closed, its stale value left in place
 */
#include <windows.h>

#include "host_scenarios.h"
#include "quorrel.h"

typedef logger*(__cdecl* get_logger_fn)(const char*);
typedef void(__cdecl* set_level_fn)(logger*, int, int);
typedef int(__cdecl* write_log_fn)(logger*, int, const char*, ...);

/* Loads the library now that the process has no standard output, writes one
 * line through the root logger with every threshold open and unloads it, so
 * that the library's stream is flushed while the host still runs. */
static void load_and_write(void) {
  HMODULE module = LoadLibraryA("quorrel.dll");
  get_logger_fn get_logger;
  set_level_fn set_level;
  write_log_fn write_log;
  logger* root;
  CHECK(module != NULL);
  if (module == NULL) return;
  get_logger = (get_logger_fn)(void (*)(void))GetProcAddress(module, "zov_get_logger");
  set_level = (set_level_fn)(void (*)(void))GetProcAddress(module, "zov_set_logger_level");
  write_log = (write_log_fn)(void (*)(void))GetProcAddress(module, "zov_write_log");
  CHECK(get_logger != NULL && set_level != NULL && write_log != NULL);
  if (get_logger == NULL || set_level == NULL || write_log == NULL) return;
  root = get_logger(NULL);
  set_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  set_level(root, ZOV_OUTPUT_FILE, -1000);
  CHECK(write_log(root, ZOV_INFO, "no standard output") == 1);
  CHECK(FreeLibrary(module));
}

static void null_handle(void) {
  CHECK(SetStdHandle(STD_OUTPUT_HANDLE, NULL));
  CHECK(GetStdHandle(STD_OUTPUT_HANDLE) == NULL);
  load_and_write();
}

static void closed_handle(void) {
  CHECK(CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE)));
  load_and_write();
}

static const struct scenario scenarios[] = {
    {"null", null_handle},
    {"closed", closed_handle},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
