/* exports_host.c: loads quorrel.dll with LoadLibrary and checks what its export
 * table offers to GetProcAddress, in the scenario that argv[1] names.
 *
 *   names     the five functions resolve, to five different addresses; no other
 *             name does (decorated, internal, entry-point or case-changed names)
 *   ordinals  ordinals 1 to 5 give the addresses of the names in alphabetical
 *             order; ordinal 6 gives nothing
 */
#include <windows.h>

#include "host_scenarios.h"

/* In ordinal order, which is alphabetical order. */
static const char* const exported[] = {
    "zov_get_logger", "zov_get_logger_level", "zov_set_log_dir", "zov_set_logger_level",
    "zov_write_log",
};

static const char* const not_exported[] = {
    "DllMain", "DllMain@12", "_DllMain@12", "DllMainCRTStartup", "_DllMainCRTStartup@12",
    "DllEntryPoint", "_zov_write_log", "zov_write_log@12", "_zov_get_logger",
    "zov_get_logger@4", "_zov_set_logger_level@12", "ZOV_WRITE_LOG", "Zov_write_log",
    "zov_write", "get_root_logger", "get_or_create_logger", "get_logger_registry",
    "get_log_writer", "write_line", "init_logger", "on_process_attach",
    "_ZN7quorrel14get_log_writerEv", "_ZN7quorrel10write_lineER6loggeriPKci", "",
};

#define COUNT(array) (sizeof array / sizeof array[0])

static HMODULE load(void) {
  HMODULE module = LoadLibraryA("quorrel.dll");
  CHECK(module != NULL);
  return module;
}

static void names(void) {
  HMODULE module = load();
  FARPROC found[COUNT(exported)];
  size_t i, j;
  if (module == NULL) return;
  for (i = 0; i < COUNT(exported); ++i) {
    found[i] = GetProcAddress(module, exported[i]);
    if (found[i] == NULL) fprintf(stderr, "not exported: %s\n", exported[i]);
    CHECK(found[i] != NULL);
    for (j = 0; j < i; ++j) CHECK(found[i] != found[j]);
  }
  for (i = 0; i < COUNT(not_exported); ++i) {
    FARPROC stray = GetProcAddress(module, not_exported[i]);
    if (stray != NULL) fprintf(stderr, "exported: \"%s\"\n", not_exported[i]);
    CHECK(stray == NULL);
  }
  FreeLibrary(module);
}

static void ordinals(void) {
  HMODULE module = load();
  WORD ordinal;
  if (module == NULL) return;
  for (ordinal = 1; ordinal <= COUNT(exported); ++ordinal) {
    FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    FARPROC by_name = GetProcAddress(module, exported[ordinal - 1]);
    if (by_ordinal != by_name) fprintf(stderr, "ordinal %u is not %s\n", ordinal, exported[ordinal - 1]);
    CHECK(by_ordinal != NULL && by_ordinal == by_name);
  }
  CHECK(GetProcAddress(module, MAKEINTRESOURCEA(COUNT(exported) + 1)) == NULL);
  FreeLibrary(module);
}

static const struct scenario scenarios[] = {
    {"names", names},
    {"ordinals", ordinals},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
