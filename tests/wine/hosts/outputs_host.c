/* outputs_host.c: writes lines through quorrel.dll's root logger for the tests of
 * the debugger channel and of standard output, in the scenario that argv[1] names.
 *
 *   root-levels    default thresholds: INFO, DEBUG, level 6 (result 0), level 0
 *                  and level -1
 *   long           messages of 8191 and of 10000 bytes at INFO, through "%s"
 *                  and then as formats themselves (no '%' in them)
 *   console        console threshold 3: WARN, INFO (not on standard output),
 *                  ERROR with a percent sign, ERROR with directives from a %s,
 *                  FATAL with a line feed inside
 *   mixed-streams  console threshold 5; ten times: the host's printf begins a
 *                  line, the library writes one, the host's printf ends its line
 *   locale         setlocale German; the host prints 3.5 with "%.2f"; so does
 *                  the library, at INFO with console threshold 5
 *   simple         plain formats (%d %i %u %s %c %%, a null %s, a cut): for each,
 *                  msvcrt's own text on standard output, then the same at INFO
 *   terminated     console threshold 5, debugger 0: "console line 1" and "2",
 *                  then TerminateProcess of itself, which flushes nothing, with
 *                  10 + GetFileType of its standard output as exit code (1 after
 *                  a failed check)
 *   gives-up       every threshold 5, then formats that msvcrt's formatter gives
 *                  up on (a width or precision of INT_MAX through '*', which it
 *                  cannot count): result 0 each; then the line "after" at INFO
 */
#include <windows.h>

#include <limits.h>
#include <locale.h>
#include <stdlib.h>

#include "host_scenarios.h"
#include "quorrel.h"

/* Byte i of the long messages, the same as the driver's. */
static char pattern_byte(size_t i) { return (char)('a' + i % 26); }

static void root_levels(void) {
  static const struct {
    int level;
    const char* message;
    int result;
  } cases[] = {
      {ZOV_INFO, "info line", 1},   {ZOV_DEBUG, "debug line", 1},
      {6, "level six", 0},          {0, "level zero", 1},
      {-1, "level minus one", 1},
  };
  logger* root = zov_get_logger(NULL);
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    CHECK(zov_write_log(root, cases[i].level, "%s", cases[i].message) == cases[i].result);
}

static void long_messages(void) {
  static const size_t lengths[] = {8191, 10000};
  logger* root = zov_get_logger(NULL);
  size_t i, j;
  int as_format;
  for (as_format = 0; as_format <= 1; ++as_format) {
    for (i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
      char* message = malloc(lengths[i] + 1);
      for (j = 0; j < lengths[i]; ++j) message[j] = pattern_byte(j);
      message[lengths[i]] = '\0';
      CHECK(zov_write_log(root, ZOV_INFO, as_format ? message : "%s", message) == 1);
      free(message);
    }
  }
}

static void console(void) {
  logger* root = zov_get_logger(NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_WARN);
  CHECK(zov_write_log(root, ZOV_WARN, "warn shows") == 1);
  CHECK(zov_write_log(root, ZOV_INFO, "info hidden") == 1);
  CHECK(zov_write_log(root, ZOV_ERROR, "%d%% done", 100) == 1);
  CHECK(zov_write_log(root, ZOV_ERROR, "%s", "%s %d %n %%") == 1);
  CHECK(zov_write_log(root, ZOV_FATAL, "two\nparts") == 1);
}

static void mixed_streams(void) {
  logger* root = zov_get_logger(NULL);
  int i;
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  for (i = 0; i < 10; ++i) {
    printf("host %d begins ", i);
    CHECK(zov_write_log(root, ZOV_INFO, "library line %d", i) == 1);
    printf("and ends\n");
  }
}

static void german_locale(void) {
  logger* root = zov_get_logger(NULL);
  CHECK(setlocale(LC_ALL, "German_Germany.1252") != NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  printf("%.2f\n", 3.5);
  CHECK(zov_write_log(root, ZOV_INFO, "%.2f", 3.5) == 1);
}

/* msvcrt's _snprintf text of the format, on a line of standard output, then a
 * line of the library with the same format and arguments. */
#define SAME_AS_MSVCRT(...)                                                  \
  do {                                                                       \
    char expected[64];                                                       \
    int length = _snprintf(expected, sizeof expected - 1, __VA_ARGS__);      \
    expected[length < 0 ? (int)sizeof expected - 1 : length] = '\0';        \
    printf("%s\n", expected);                                                \
    CHECK(zov_write_log(zov_get_logger(NULL), ZOV_INFO, __VA_ARGS__) == 1);  \
  } while (0)

static void simple_formats(void) {
  const char* no_text = NULL;
  SAME_AS_MSVCRT("no conversion at all");
  SAME_AS_MSVCRT("%d %d %d %d %d", 0, 7, -1, INT_MIN, INT_MAX);
  SAME_AS_MSVCRT("%i|%u|%u", -42, 0u, UINT_MAX);
  SAME_AS_MSVCRT("[%s] [%s] [%s]", "abc", "", no_text);
  SAME_AS_MSVCRT("%c%c", 'x', 'y');
  SAME_AS_MSVCRT("100%% of %d%%", 5);
}

static void terminated(void) {
  logger* root = zov_get_logger(NULL);
  DWORD type = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE));
  zov_set_logger_level(root, ZOV_OUTPUT_DEBUGGER, 0);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  CHECK(zov_write_log(root, ZOV_INFO, "console line %d", 1) == 1);
  CHECK(zov_write_log(root, ZOV_INFO, "console line %d", 2) == 1);
  TerminateProcess(GetCurrentProcess(), host_failures == 0 ? 10 + type : 1);
}

static void formatter_gives_up(void) {
  logger* root = zov_get_logger(NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  CHECK(zov_write_log(root, ZOV_INFO, "%*d", INT_MAX, 1) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "abc%*d", INT_MAX, 1) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "%-.*d", INT_MAX, 1) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "after") == 1);
}

static const struct scenario scenarios[] = {
    {"root-levels", root_levels},
    {"long", long_messages},
    {"console", console},
    {"mixed-streams", mixed_streams},
    {"locale", german_locale},
    {"simple", simple_formats},
    {"terminated", terminated},
    {"gives-up", formatter_gives_up},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
