/* hostile_host.c: hands quorrel.dll inputs at the edges of what it takes, in
 * the scenario that argv[1] names (the inputs are in hostile_cases.h):
 *
 *   format-bytes   through "hostile" (thresholds 5, 5, 5) each text of
 *                  hostile_format_bytes as the value of a "%s", at WARN
 *   huge-widths    through "hostile" each conversion of hostile_widths, then
 *                  the line "case I returned R" with the call's result
 *   thresholds     per case i of hostile_thresholds, a logger "limits.cI" with
 *                  those thresholds (read back, and inherited by a child), and
 *                  the line "case I" at the case's level
 *   long-name      a name of 1 MiB without a dot, and one below "hostile":
 *                  each gets a logger, the same one again, but its lines cannot
 *                  fit (result 0, no log folder); then "after long names"
 *                  through the root logger at INFO
 *   reentrant-handler  (run without a debugger) a vectored exception handler
 *                  that writes "from the handler" through "hostile" while the
 *                  library sends "the outer line" to the debugger channel,
 *                  once the clock has reached the next second; the handler
 *                  and the host each get their last error and errno back, though
 *                  the handler leaves codes of its own; then "handler
 *                  returned R" with that call's result
 *   dllmain-writer (run without a debugger) "first line" through the root
 *                  logger, held inside the library until another thread's
 *                  LoadLibrary of dllmain_writer.dll runs its DllMain, which
 *                  writes "from DllMain"; console threshold 5
 *   long-dir-...   one shape of a 32,767-unit log directory (see
 *                  hostile_dir_shapes): taken, then "line 1" and "line 2"
 *                  through the root logger with console threshold 5; a later
 *                  directory is refused and nothing was created
 */
#include <windows.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "hostile_cases.h"
#include "host_scenarios.h"
#include "quorrel.h"

#define COUNT(array) (sizeof array / sizeof array[0])

static void set_all(logger* target, int debugger, int console, int file) {
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, debugger);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, console);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, file);
}

static int has_levels(logger* target, int debugger, int console, int file) {
  int read[3] = {~debugger, ~console, ~file};
  zov_get_logger_level(target, ZOV_OUTPUT_DEBUGGER, &read[0]);
  zov_get_logger_level(target, ZOV_OUTPUT_CONSOLE, &read[1]);
  zov_get_logger_level(target, ZOV_OUTPUT_FILE, &read[2]);
  return read[0] == debugger && read[1] == console && read[2] == file;
}

static int exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

static void format_bytes(void) {
  logger* target = zov_get_logger("hostile");
  size_t i;
  set_all(target, ZOV_DEBUG, ZOV_DEBUG, ZOV_DEBUG);
  for (i = 0; i < COUNT(hostile_format_bytes); ++i)
    CHECK(zov_write_log(target, ZOV_WARN, "%s", hostile_format_bytes[i]) == 1);
}

/* After each case, through the same logger, "case I returned R". */
static void huge_widths(void) {
  logger* target = zov_get_logger("hostile");
  size_t i;
  set_all(target, ZOV_DEBUG, ZOV_DEBUG, ZOV_DEBUG);
  for (i = 0; i < COUNT(hostile_widths); ++i) {
    const struct width_case* c = &hostile_widths[i];
    int result = c->string_value ? zov_write_log(target, ZOV_WARN, c->format, "x")
                                 : zov_write_log(target, ZOV_WARN, c->format, 1);
    CHECK(result == 0 || result == 1);
    CHECK(zov_write_log(target, ZOV_WARN, "case %u returned %d", (unsigned)i, result) == 1);
  }
}

static void thresholds(void) {
  size_t i;
  for (i = 0; i < COUNT(hostile_thresholds); ++i) {
    const struct threshold_case* c = &hostile_thresholds[i];
    char name[32];
    logger* target;
    int admitted = c->on_debugger || c->on_console || c->on_file;
    snprintf(name, sizeof name, "limits.c%u", (unsigned)i);
    target = zov_get_logger(name);
    set_all(target, c->debugger, c->console, c->file);
    CHECK(has_levels(target, c->debugger, c->console, c->file));
    strcat(name, ".child");
    CHECK(has_levels(zov_get_logger(name), c->debugger, c->console, c->file));
    CHECK(zov_write_log(target, c->level, "case %u", (unsigned)i) == admitted);
  }
}

static void long_names(void) {
  const size_t size = (size_t)1 << 20;
  char* name = malloc(size + 1);
  logger* parent = zov_get_logger("hostile");
  logger* lone;
  logger* child;
  CHECK(name != NULL);
  if (name == NULL) return;
  memset(name, 'n', size);
  name[size] = '\0';
  set_all(parent, ZOV_DEBUG, ZOV_DEBUG, ZOV_DEBUG);

  /* No dot: a child of the root logger, with its thresholds 5, 0, 4. */
  lone = zov_get_logger(name);
  CHECK(lone != NULL && lone != zov_get_logger(NULL));
  CHECK(zov_get_logger(name) == lone);
  CHECK(has_levels(lone, 5, 0, 4));
  CHECK(zov_write_log(lone, ZOV_FATAL, "%s", "never a line") == 0);

  memcpy(name, "hostile.", 8);
  child = zov_get_logger(name);
  CHECK(child != NULL && child != lone && child != parent);
  CHECK(zov_get_logger(name) == child);
  CHECK(has_levels(child, ZOV_DEBUG, ZOV_DEBUG, ZOV_DEBUG));
  CHECK(zov_write_log(child, ZOV_FATAL, "never a line either") == 0);
  free(name);

  /* The lines that could not be composed did not open the log file. */
  CHECK(!exists("log"));
  CHECK(zov_write_log(zov_get_logger(NULL), ZOV_INFO, "after long names") == 1);
}

/* Without a debugger, OutputDebugStringA raises DBG_PRINTEXCEPTION_C in the
 * caller's thread: a host's vectored handler runs inside the library's line.
 * This one writes a line of its own from there, the first time only, once the
 * clock has passed into the next second after the outer line was stamped. */
static volatile LONG handler_calls;
static volatile int handler_result = -1;
static volatile int handler_kept_its_codes;
/* The codes that the handler sets, and those of the host around the outer call. */
static const DWORD handler_last_error = 0x2000BEE0, host_last_error = 0x2000A5A5;
static const int handler_errno = 0x4BE, host_errno = 0x5A5A;

static ULONGLONG utc_second(void) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime) / 10000000u;
}

static LONG CALLBACK write_from_handler(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C &&
      InterlockedIncrement(&handler_calls) == 1) {
    ULONGLONG entered = utc_second();
    while (utc_second() == entered) Sleep(5);
    SetLastError(handler_last_error);
    errno = handler_errno;
    handler_result = zov_write_log(zov_get_logger("hostile"), ZOV_INFO, "from the handler");
    handler_kept_its_codes = GetLastError() == handler_last_error && errno == handler_errno;
    /* Leaves codes of its own behind, as handlers do. */
    SetLastError(handler_last_error + 1);
    errno = handler_errno + 1;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static void reentrant_handler(void) {
  logger* target = zov_get_logger("hostile");
  int outer_result, errno_after;
  DWORD last_error;
  void* handler = AddVectoredExceptionHandler(/*first=*/1, write_from_handler);
  CHECK(handler != NULL);
  set_all(target, ZOV_DEBUG, ZOV_DEBUG, ZOV_DEBUG);
  SetLastError(host_last_error);
  errno = host_errno;
  outer_result = zov_write_log(target, ZOV_INFO, "the outer line");
  last_error = GetLastError();
  errno_after = errno;
  CHECK(outer_result == 1);
  /* Each call leaves its own caller's codes: the handler's, then the host's. */
  CHECK(last_error == host_last_error && errno_after == host_errno);
  CHECK(handler_kept_its_codes);
  CHECK(handler_calls > 0);
  CHECK(handler_result == 1); /* the nested line is written */
  CHECK(zov_write_log(target, ZOV_INFO, "handler returned %d", handler_result) == 1);
  RemoveVectoredExceptionHandler(handler);
}

/* While a thread holds the library's lock for the first line of the log file,
 * another loads dllmain_writer.dll, whose DllMain writes a line with the
 * loader lock held. The first thread is held inside its line (by its own
 * handler of the debugger-channel exception) until the DllMain has begun, so
 * both locks are held at once, each by one thread, every time. */
static HANDLE in_dllmain;
static HANDLE first_line_held;

static LONG CALLBACK hold_first_line(EXCEPTION_POINTERS* info) {
  static volatile LONG calls;
  if (info->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C &&
      InterlockedIncrement(&calls) == 1) {
    SetEvent(first_line_held);
    WaitForSingleObject(in_dllmain, 10000);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static DWORD WINAPI write_first_line(void* unused) {
  (void)unused;
  return (DWORD)zov_write_log(zov_get_logger(NULL), ZOV_INFO, "first line");
}

static void dllmain_writer(void) {
  char name[64];
  HANDLE writer;
  HMODULE library;
  DWORD result = 0;
  void* handler = AddVectoredExceptionHandler(/*first=*/1, hold_first_line);
  snprintf(name, sizeof name, "dllmain-writer-%lu", GetCurrentProcessId());
  in_dllmain = CreateEventA(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, name);
  first_line_held = CreateEventA(NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  CHECK(handler != NULL && in_dllmain != NULL && first_line_held != NULL);
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);

  writer = CreateThread(NULL, 0, write_first_line, NULL, 0, NULL);
  CHECK(writer != NULL);
  CHECK(WaitForSingleObject(first_line_held, 10000) == WAIT_OBJECT_0);
  library = LoadLibraryA("dllmain_writer.dll");
  CHECK(library != NULL);
  CHECK(WaitForSingleObject(writer, INFINITE) == WAIT_OBJECT_0);
  CHECK(GetExitCodeThread(writer, &result) && result == 1);
  if (library != NULL) FreeLibrary(library);
  RemoveVectoredExceptionHandler(handler);
}

/* Fills dir with HOSTILE_DIR_UNITS units of the given shape, below the
 * current folder. */
static void make_long_dir(const char* shape, wchar_t* dir) {
  size_t i;
  if (strcmp(shape, "one-component") == 0) {
    wcscpy(dir, L".\\");
    for (i = 2; i < HOSTILE_DIR_UNITS; ++i) dir[i] = L'd';
  } else {
    /* ".\missing\" then components of 99 letters, each ended by a backslash. */
    wcscpy(dir, L".\\missing\\");
    for (i = wcslen(dir); i < HOSTILE_DIR_UNITS; ++i) dir[i] = i % 100 == 0 ? L'\\' : L'c';
    dir[HOSTILE_DIR_UNITS - 1] = strcmp(shape, "trailing-backslash") == 0 ? L'\\' : L'c';
  }
  dir[HOSTILE_DIR_UNITS] = L'\0';
}

static void long_dir(const char* shape) {
  static wchar_t dir[HOSTILE_DIR_UNITS + 1];
  logger* root = zov_get_logger(NULL);
  make_long_dir(shape, dir);
  CHECK(wcslen(dir) == HOSTILE_DIR_UNITS);
  CHECK(zov_set_log_dir(dir) == 1);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  CHECK(zov_write_log(root, ZOV_INFO, "line 1") == 1);
  CHECK(zov_write_log(root, ZOV_INFO, "line 2") == 1);
  CHECK(zov_set_log_dir(L"elsewhere") == 0);
  CHECK(!exists("log") && !exists("missing") && !exists("elsewhere"));
}

static void long_dir_one_component(void) { long_dir(hostile_dir_shapes[0]); }
static void long_dir_components(void) { long_dir(hostile_dir_shapes[1]); }
static void long_dir_trailing_backslash(void) { long_dir(hostile_dir_shapes[2]); }

static const struct scenario scenarios[] = {
    {"format-bytes", format_bytes},
    {"thresholds", thresholds},
    {"huge-widths", huge_widths},
    {"long-name", long_names},
    {"reentrant-handler", reentrant_handler},
    {"dllmain-writer", dllmain_writer},
    {"long-dir-one-component", long_dir_one_component},
    {"long-dir-components", long_dir_components},
    {"long-dir-trailing-backslash", long_dir_trailing_backslash},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
