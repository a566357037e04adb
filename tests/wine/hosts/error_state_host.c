/* error_state_host.c: every exported function leaves the caller's
 * GetLastError() and errno as it found them. argv[1] names the scenario,
 * argv[2] and argv[3] the last error and the errno that the host sets before
 * each call and expects back after it:
 *
 *   opens       the calls of every path in order: the process's first line
 *               (standard output only), new, existing and root names,
 *               thresholds, rejected calls, directories refused and taken
 *               ("kept-logs"), a line to each output alone, the first and a
 *               later file line, messages that msvcrt formats (%.1f, %ls, a
 *               cut), formats that msvcrt fails, a directory refused once the
 *               file is open
 *   fails-open  a directory whose parent is missing: the first file line
 *               fails and sends the diagnostic; then a line and a directory
 *
 * A call whose codes or result differ is reported on stderr by name; the
 * host then ends with 1. */
#include <windows.h>

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "host_scenarios.h"
#include "quorrel.h"

#define NO_RESULT (-2) /* the call has none */

static DWORD host_last_error;
static int host_errno;

static logger* net;
static logger* everything;

static void set_all(logger* target, int debugger, int console, int file) {
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, debugger);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, console);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, file);
}

/* A logger that only one output admits. */
static logger* only(const char* name, int output) {
  logger* target = zov_get_logger(name);
  set_all(target, 0, 0, 0);
  zov_set_logger_level(target, output, ZOV_DEBUG);
  return target;
}

static logger* first;

static int first_line(void) { return zov_write_log(first, ZOV_INFO, "first line of the process"); }
static int null_name(void) { return zov_get_logger(NULL) != NULL; }
static int new_names(void) { return (net = zov_get_logger("keep.net.http")) != NULL; }
static int existing_name(void) { return zov_get_logger("keep.net.http") == net; }
static int root_name(void) { return zov_get_logger("") != NULL; }
static int set_level(void) {
  zov_set_logger_level(net, ZOV_OUTPUT_CONSOLE, ZOV_WARN);
  return NO_RESULT;
}
static int get_level(void) {
  int value = 0;
  zov_get_logger_level(net, ZOV_OUTPUT_CONSOLE, &value);
  return value;
}
static int rejected_level(void) { return zov_write_log(net, ZOV_DEBUG, "no output takes %d", 5); }
static int null_logger(void) { return zov_write_log(NULL, ZOV_FATAL, "m"); }
static int null_format(void) { return zov_write_log(net, ZOV_FATAL, NULL); }
static int dir_null(void) { return zov_set_log_dir(NULL); }
static int dir_backslash(void) { return zov_set_log_dir(L"\\"); }
static int dir_taken(void) { return zov_set_log_dir(L"kept-logs"); }
static int debugger_only(void) {
  return zov_write_log(only("keep.debugger", ZOV_OUTPUT_DEBUGGER), ZOV_INFO, "debugger %d", 1);
}
static int console_only(void) {
  return zov_write_log(only("keep.console", ZOV_OUTPUT_CONSOLE), ZOV_INFO, "console %d", 2);
}
static int first_file_line(void) {
  return zov_write_log(only("keep.file", ZOV_OUTPUT_FILE), ZOV_INFO, "file %d", 3);
}
static int later_file_line(void) {
  return zov_write_log(zov_get_logger("keep.file"), ZOV_INFO, "file %d", 4);
}
static int decimal(void) { return zov_write_log(everything, ZOV_INFO, "%.1f", 3.5); }
static int wide(void) { return zov_write_log(everything, ZOV_INFO, "%ls", L"wide"); }
static int cut(void) {
  static char text[9000];
  memset(text, 'c', sizeof text - 1);
  return zov_write_log(everything, ZOV_INFO, "%.1f %s", 0.5, text);
}
static int unconvertible(void) { return zov_write_log(everything, ZOV_INFO, "%ls", L"\x263A"); }
static int gives_up(void) { return zov_write_log(everything, ZOV_INFO, "%*d", INT_MAX, 1); }
static int dir_once_open(void) { return zov_set_log_dir(L"later"); }

static int dir_missing_parent(void) { return zov_set_log_dir(L"missing\\child"); }
static int failed_open(void) {
  return zov_write_log(zov_get_logger(NULL), ZOV_INFO, "first line, no file");
}
static int after_failure(void) {
  return zov_write_log(zov_get_logger(NULL), ZOV_INFO, "second line, no file");
}

struct call_case {
  const char* path;
  int (*call)(void);
  int result;
};

static const struct call_case opens_calls[] = {
    {"the first line of the process, on standard output", first_line, 1},
    {"zov_get_logger(NULL)", null_name, 1},
    {"zov_get_logger making new names", new_names, 1},
    {"zov_get_logger of an existing name", existing_name, 1},
    {"zov_get_logger of the root", root_name, 1},
    {"zov_set_logger_level", set_level, NO_RESULT},
    {"zov_get_logger_level", get_level, ZOV_WARN},
    {"zov_write_log rejected by the thresholds", rejected_level, 0},
    {"zov_write_log with a null logger", null_logger, 0},
    {"zov_write_log with a null format", null_format, 0},
    {"zov_set_log_dir refused: null", dir_null, 0},
    {"zov_set_log_dir refused: a lone backslash", dir_backslash, 0},
    {"zov_set_log_dir taken", dir_taken, 1},
    {"a line on the debugger channel alone", debugger_only, 1},
    {"a line on standard output alone", console_only, 1},
    {"the first file line", first_file_line, 1},
    {"a later file line", later_file_line, 1},
    {"msvcrt's %.1f on every output", decimal, 1},
    {"msvcrt's %ls on every output", wide, 1},
    {"msvcrt's text cut at 8191 bytes", cut, 1},
    {"an %ls that the locale cannot convert", unconvertible, 0},
    {"a width that msvcrt gives up on", gives_up, 0},
    {"zov_set_log_dir refused once the file is open", dir_once_open, 0},
};

static const struct call_case fails_open_calls[] = {
    {"zov_set_log_dir taken: a missing parent", dir_missing_parent, 1},
    {"the failed open with its diagnostic", failed_open, 1},
    {"a line after the failed open", after_failure, 1},
    {"zov_set_log_dir refused after the failed open", dir_once_open, 0},
};

static void play(const struct call_case* calls, size_t count) {
  size_t i;
  for (i = 0; i < count; ++i) {
    DWORD last_error;
    int errno_after, result;
    errno = host_errno;
    SetLastError(host_last_error);
    result = calls[i].call();
    last_error = GetLastError();
    errno_after = errno;
    if (last_error == host_last_error && errno_after == host_errno && result == calls[i].result)
      continue;
    fprintf(stderr, "%s: last error %lu -> %lu, errno %d -> %d, result %d (expected %d)\n",
            calls[i].path, host_last_error, last_error, host_errno, errno_after, result,
            calls[i].result);
    ++host_failures;
  }
}

static void opens(void) {
  first = only("keep.first", ZOV_OUTPUT_CONSOLE);
  everything = zov_get_logger("keep.all");
  set_all(everything, ZOV_DEBUG, ZOV_DEBUG, ZOV_DEBUG);
  set_all(zov_get_logger("keep"), 0, 0, 0); /* keep.net.http inherits these */
  play(opens_calls, sizeof opens_calls / sizeof opens_calls[0]);
}

static void fails_open(void) {
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  play(fails_open_calls, sizeof fails_open_calls / sizeof fails_open_calls[0]);
}

static const struct scenario scenarios[] = {
    {"opens", opens},
    {"fails-open", fails_open},
};

int main(int argc, char** argv) {
  if (argc != 4) return RUN_SCENARIOS(scenarios);
  host_last_error = strtoul(argv[2], NULL, 0);
  host_errno = (int)strtol(argv[3], NULL, 0);
  return run_scenario(2, argv, scenarios, sizeof scenarios / sizeof scenarios[0]);
}
