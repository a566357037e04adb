/* script_host.c: plays one fixed script of calls into quorrel.dll, the same on
 * every architecture, so that the outputs of two builds of the library can be
 * compared byte for byte. argv[1] names the script:
 *
 *   calls      directories refused and taken, thresholds of every selector,
 *              loggers of odd names, every kind of level, messages of every
 *              conversion and length, names around the header's limit, and a
 *              directory refused once the file is open
 *   no-file    a directory whose parent is missing: the file cannot be made
 *
 * Every result and every threshold read is itself written as a line through
 * the logger "script", so that it is compared with the rest. No %p: a
 * pointer's text depends on its width. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "host_scenarios.h"
#include "quorrel.h"

#define ALL 0x7FFFFFFF /* a threshold that admits every level */

static logger* report;

static void open_all(logger* target) {
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, ALL);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, ALL);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, ALL);
}

static void result(const char* what, int value) {
  zov_write_log(report, ZOV_INFO, "%s -> %d", what, value);
}

static void thresholds(const char* name) {
  static const int selectors[] = {ZOV_OUTPUT_DEBUGGER, ZOV_OUTPUT_CONSOLE, ZOV_OUTPUT_FILE,
                                  3, -1, INT_MIN};
  logger* target = zov_get_logger(name);
  size_t i;
  for (i = 0; i < sizeof selectors / sizeof selectors[0]; ++i) {
    int value = -12345;
    zov_get_logger_level(target, selectors[i], &value);
    zov_write_log(report, ZOV_INFO, "[%s] output %d: %d", name ? name : "(null)", selectors[i],
                  value);
  }
}

/* A text of length bytes of the letters a to z, repeated. */
static char* letters(size_t length, char first) {
  char* text = malloc(length + 1);
  size_t i;
  if (text == NULL) exit(3);
  for (i = 0; i < length; ++i) text[i] = (char)(first + i % 26);
  text[length] = '\0';
  return text;
}

static void directories_before_the_file(void) {
  result("set_log_dir(null)", zov_set_log_dir(NULL));
  result("set_log_dir(\"\")", zov_set_log_dir(L""));
  result("set_log_dir(\"\\\")", zov_set_log_dir(L"\\"));
  result("set_log_dir(\"unused\")", zov_set_log_dir(L"unused"));
  result("set_log_dir(\"script-logs\\\")", zov_set_log_dir(L"script-logs\\"));
}

static void loggers_and_thresholds(void) {
  static const char* const names[] = {NULL, "", "*", "a", "a.b.c", "a.b", ".", "..", ".x",
                                      "x.", "a..b", "\x80\xFF.\x01", "UPPER.lower"};
  logger* a;
  size_t i;
  thresholds(NULL);
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(zov_get_logger(NULL), 3, 1);
  zov_set_logger_level(zov_get_logger(NULL), -1, 1);
  a = zov_get_logger("a");
  zov_set_logger_level(a, ZOV_OUTPUT_DEBUGGER, INT_MIN);
  zov_set_logger_level(a, ZOV_OUTPUT_FILE, INT_MAX);
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    thresholds(names[i]);
    result(names[i] ? names[i] : "(null)",
           zov_write_log(zov_get_logger(names[i]), ZOV_WARN, "through %s",
                         names[i] ? names[i] : "(null)"));
  }
}

static void levels(void) {
  static const int values[] = {ZOV_FATAL, ZOV_ERROR, ZOV_WARN, ZOV_INFO, ZOV_DEBUG, 0, -1, 6,
                               1000, INT_MIN, INT_MAX};
  logger* target = zov_get_logger("levels");
  size_t i;
  open_all(target);
  for (i = 0; i < sizeof values / sizeof values[0]; ++i)
    result("level", zov_write_log(target, values[i], "level %d", values[i]));
  /* Each output alone, then none. */
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 3);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 2);
  zov_set_logger_level(target, ZOV_OUTPUT_FILE, 1);
  for (i = 1; i <= 4; ++i) result("by output", zov_write_log(target, (int)i, "only %d", (int)i));
}

static void messages(void) {
  static const size_t lengths[] = {1, 8190, 8191, 8192, 8193, 10000};
  logger* target = zov_get_logger("messages");
  size_t i;
  open_all(target);
  result("empty", zov_write_log(target, ZOV_INFO, "%s", ""));
  result("nul first", zov_write_log(target, ZOV_INFO, "%c after", 0));
  result("nul inside", zov_write_log(target, ZOV_INFO, "before %c after", 0));
  result("line feeds", zov_write_log(target, ZOV_INFO, "one\ntwo\n\nthree\n"));
  result("carriage returns", zov_write_log(target, ZOV_INFO, "cr\r lf\n crlf\r\n end"));
  result("integers", zov_write_log(target, ZOV_INFO, "%d %i %u %x %X %o %+d %05d %-5d| %hd %ld",
                                   INT_MIN, INT_MAX, 4000000000u, 0xABCDu, 0xABCDu, 8u, 3, -42,
                                   7, (short)-3, -123456789L));
  result("64-bit", zov_write_log(target, ZOV_INFO, "%I64d %I64u %I64x %lld", LLONG_MIN,
                                 0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEFull, LLONG_MAX));
  result("doubles", zov_write_log(target, ZOV_INFO, "%f %e %E %g %G %.0f %.3f %10.4f| %-10.1e|",
                                  3.5, 1e-300, 6.02e23, 1e100, 0.0001, 2.5, -0.0005, 3.14159,
                                  12345.678));
  result("strings", zov_write_log(target, ZOV_INFO, "%s|%10s|%-10s|%.3s|%c%c|%%|%ls|%5ls|", "s",
                                  "right", "left", "cut here", 'o', 'k', L"wide", L"w"));
  result("wide unconvertible", zov_write_log(target, ZOV_INFO, "%ls", L"\x263A smile"));
  result("star width", zov_write_log(target, ZOV_INFO, "%*d|%-*d|%.*s|", 12, 1, 12, 2, 2, "xyz"));
  result("wide field", zov_write_log(target, ZOV_INFO, "%9000d", 9));
  for (i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
    char* text = letters(lengths[i], 'a');
    result("long", zov_write_log(target, ZOV_INFO, "%s", text));
    free(text);
  }
}

/* A dotless name of length bytes: a child of the root logger. */
static void names_near_the_header_limit(void) {
  static const size_t lengths[] = {8350, 8355, 8356, 8357, 8358, 8359, 8360, 8361, 9000};
  static const int used_levels[] = {ZOV_INFO, ZOV_WARN, ZOV_ERROR, 0};
  size_t i, j;
  for (i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
    char* name = letters(lengths[i], 'A');
    logger* target = zov_get_logger(name);
    open_all(target);
    for (j = 0; j < sizeof used_levels / sizeof used_levels[0]; ++j)
      result("long name", zov_write_log(target, used_levels[j], "%s", "m"));
    free(name);
  }
}

static void calls(void) {
  report = zov_get_logger("script");
  open_all(report);
  /* No line reaches the file before the directory is chosen. */
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_FILE, -1);
  zov_set_logger_level(report, ZOV_OUTPUT_FILE, -1);
  directories_before_the_file();
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_FILE, ZOV_INFO);
  zov_set_logger_level(report, ZOV_OUTPUT_FILE, ALL);
  loggers_and_thresholds();
  levels();
  messages();
  names_near_the_header_limit();
  result("set_log_dir once open", zov_set_log_dir(L"later"));
}

static void no_file(void) {
  report = zov_get_logger("script");
  open_all(report);
  result("set_log_dir(missing\\child)", zov_set_log_dir(L"missing\\child"));
  result("second line", zov_write_log(report, ZOV_ERROR, "after the failed opening"));
  result("set_log_dir after the failure", zov_set_log_dir(L"other"));
}

static const struct scenario scenarios[] = {
    {"calls", calls},
    {"no-file", no_file},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
