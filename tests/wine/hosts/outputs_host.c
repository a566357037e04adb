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
 *   plain          file threshold 5; each plain format (%d %i %u %s %c %% only)
 *                  of a table, at INFO, twice: as it is, which the library
 *                  composes itself, then with a '-' flag in each conversion,
 *                  which changes nothing without a width but sends the format
 *                  to msvcrt's formatter; a %s beyond the cut names memory
 *                  that cannot be read; the last cases through a logger whose
 *                  name of 8300 bytes leaves the message 60 bytes of room
 *   terminated     console threshold 5, debugger 0: "console line 1" and "2",
 *                  then TerminateProcess of itself, which flushes nothing, with
 *                  10 + GetFileType of its standard output as exit code (1 after
 *                  a failed check)
 *   gives-up       every threshold 5, then formats that msvcrt's formatter gives
 *                  up on (a width or precision of INT_MAX through '*', which it
 *                  cannot count) or that meet an encoding error (%lc and %ls of
 *                  U+263A, which the classic locale cannot represent): result 0
 *                  each; then "%lc|%ls" of "x" and "y"; then the same failures
 *                  behind 9000 and 8191 literal bytes, beyond the cut, which
 *                  give their first 8191 bytes, and behind 8190, which fail;
 *                  and the line "after", all at INFO
 */
#include <windows.h>

#include <limits.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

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

/* A text of the pattern's bytes, length bytes long, then the bytes of tail;
 * freed with free(). */
static char* patterned(size_t length, const char* tail) {
  char* text = malloc(length + strlen(tail) + 1);
  size_t i;
  for (i = 0; i < length; ++i) text[i] = pattern_byte(i);
  strcpy(text + length, tail);
  return text;
}

/* The format with a '-' flag after each '%' that starts a conversion; freed
 * with free(). */
static char* with_minus_flags(const char* format) {
  char* out = malloc(2 * strlen(format) + 1);
  char* at = out;
  for (; *format != '\0'; ++format) {
    *at++ = *format;
    if (*format != '%') continue;
    if (format[1] == '%') *at++ = *++format;
    else *at++ = '-';
  }
  *at = '\0';
  return out;
}

/* One line of the plain format as it is, then one of it with '-' flags, with
 * the same arguments; the arguments follow the format. */
#define BOTH_WAYS(target, format, ...)                                \
  do {                                                                \
    char* minus = with_minus_flags(format);                           \
    CHECK(zov_write_log(target, ZOV_INFO, format, __VA_ARGS__) == 1); \
    CHECK(zov_write_log(target, ZOV_INFO, minus, __VA_ARGS__) == 1);  \
    free(minus);                                                      \
  } while (0)

static void plain_formats(void) {
  const char* no_text = NULL;
  char* long_text = patterned(9000, "");
  char* long_format = patterned(9000, "%d");
  char* long_name = malloc(8301);
  const char* unreadable = VirtualAlloc(NULL, 4096, MEM_RESERVE, PAGE_NOACCESS);
  logger* root = zov_get_logger(NULL);
  logger* named;
  CHECK(unreadable != NULL);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  BOTH_WAYS(root, "%d %d %d %d %d", 0, 7, -1, INT_MIN, INT_MAX);
  BOTH_WAYS(root, "%i|%u|%u|%u", -42, 0u, UINT_MAX, -1);
  BOTH_WAYS(root, "[%s] [%s] [%s]", "abc", "", no_text);
  BOTH_WAYS(root, "%c%c%c%c%c", 'x', 0, 0xe9, 0x141, -1);
  BOTH_WAYS(root, "100%% of %d%%", 5);
  /* Cut at 8191 bytes: inside a string, inside a number, after a NUL, inside
   * a literal. */
  BOTH_WAYS(root, "%s", long_text);
  BOTH_WAYS(root, "%s%d", long_text + 9000 - 8188, INT_MIN);
  BOTH_WAYS(root, "%s%c%s", long_text + 9000 - 8189, 0, "tail");
  BOTH_WAYS(root, "%s%c%s", long_text + 9000 - 8190, 0, "tail");
  BOTH_WAYS(root, long_format, 1);
  /* Beyond the cut a %s is not read: here it names memory that cannot be. */
  BOTH_WAYS(root, "%s%s", long_text, unreadable);
  /* Cut at the header's room: the name leaves the message 60 bytes. */
  memset(long_name, 'n', 8300);
  long_name[8300] = '\0';
  named = zov_get_logger(long_name);
  CHECK(named != NULL);
  BOTH_WAYS(named, "%s", long_text);
  BOTH_WAYS(named, "%s|%d", long_text + 9000 - 49, INT_MIN);
  VirtualFree((void*)unreadable, 0, MEM_RELEASE);
  free(long_name);
  free(long_format);
  free(long_text);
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

/* The conversions that fail the formatter, by the arguments they take. */
enum failing_conversion { unrepresentable_char, unrepresentable_string, uncountable_width };

static int write_failing(logger* target, const char* format, enum failing_conversion kind) {
  switch (kind) {
    case unrepresentable_char:
      return zov_write_log(target, ZOV_INFO, format, (wint_t)0x263a);
    case unrepresentable_string:
      return zov_write_log(target, ZOV_INFO, format, L"\x263a");
    default:
      return zov_write_log(target, ZOV_INFO, format, INT_MAX, 1);
  }
}

static void formatter_gives_up(void) {
  /* Behind this many literal bytes: a conversion that starts within the first
   * 8191 bytes fails the message; beyond them the format is not carried out,
   * and the message is its first 8191 bytes. */
  static const struct {
    size_t literal_bytes;
    const char* tail;
    enum failing_conversion kind;
    int result;
  } behind_literals[] = {
      {9000, "%lc", unrepresentable_char, 1},   {9000, "%*d", uncountable_width, 1},
      {8191, "%lc", unrepresentable_char, 1},   {8191, "%ls", unrepresentable_string, 1},
      {8191, "%*d", uncountable_width, 1},      {8190, "%lc", unrepresentable_char, 0},
      {8190, "%ls", unrepresentable_string, 0}, {8190, "%*d", uncountable_width, 0},
  };
  logger* root = zov_get_logger(NULL);
  size_t i;
  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  CHECK(zov_write_log(root, ZOV_INFO, "%*d", INT_MAX, 1) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "abc%*d", INT_MAX, 1) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "%-.*d", INT_MAX, 1) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "a%lcb", (wint_t)0x263a) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "%lc", (wint_t)0x263a) == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "a%lsb", L"\x263a") == 0);
  CHECK(zov_write_log(root, ZOV_INFO, "%lc|%ls", (wint_t)L'x', L"y") == 1);
  for (i = 0; i < sizeof behind_literals / sizeof behind_literals[0]; ++i) {
    char* format = patterned(behind_literals[i].literal_bytes, behind_literals[i].tail);
    if (write_failing(root, format, behind_literals[i].kind) != behind_literals[i].result) {
      fprintf(stderr, "%u literal bytes, then %s: result %d expected\n",
              (unsigned)behind_literals[i].literal_bytes, behind_literals[i].tail,
              behind_literals[i].result);
      ++host_failures;
    }
    free(format);
  }
  CHECK(zov_write_log(root, ZOV_INFO, "after") == 1);
}

static const struct scenario scenarios[] = {
    {"root-levels", root_levels},
    {"long", long_messages},
    {"console", console},
    {"mixed-streams", mixed_streams},
    {"locale", german_locale},
    {"plain", plain_formats},
    {"terminated", terminated},
    {"gives-up", formatter_gives_up},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
