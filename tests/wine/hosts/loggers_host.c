/* loggers_host.c: obtains loggers by name from quorrel.dll and checks their
 * pointers and thresholds, in the scenario that argv[1] names.
 *
 *   root     null and "" give one pointer with thresholds 5, 0, 4, also after the
 *            registry made "*", which is another logger; a threshold changed on
 *            the root shows through a later request; one INFO line through the
 *            root, one through "*"
 *   names    root console threshold 5, then "net.http.client", "net", "net.http",
 *            "*" and a name of bytes 0x80 to 0xFF; the same pointer for the same
 *            name; one INFO line through each, in that order
 *   inherit  each logger starts with its parent's thresholds of that moment and
 *            keeps them when the parent changes later
 *   deep     on a thread with a 64 KB stack, a name of 20,000 dots and all its
 *            ancestors at once; the same pointer again; then one INFO line
 *            through the ancestor "d.d"
 */
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "host_scenarios.h"
#include "quorrel.h"

/* Bytes above 0x7F, no dot: a child of the root logger. */
#define HIGH_NAME "\x80\xC4\xE9\xFF"

static int threshold(logger* target, int output) {
  int value = -12345;
  zov_get_logger_level(target, output, &value);
  return value;
}

static int has_thresholds(logger* target, int debugger, int console, int file) {
  return threshold(target, ZOV_OUTPUT_DEBUGGER) == debugger &&
         threshold(target, ZOV_OUTPUT_CONSOLE) == console &&
         threshold(target, ZOV_OUTPUT_FILE) == file;
}

static void root_and_star(void) {
  logger* root = zov_get_logger(NULL);
  logger* star;
  CHECK(root != NULL);
  CHECK(zov_get_logger("") == root);
  CHECK(has_thresholds(root, 5, 0, 4));

  star = zov_get_logger("*");
  CHECK(star != NULL && star != root);
  CHECK(zov_get_logger("*") == star);
  CHECK(has_thresholds(star, 5, 0, 4));
  CHECK(zov_get_logger(NULL) == root && zov_get_logger("") == root);

  zov_set_logger_level(root, ZOV_OUTPUT_CONSOLE, 2);
  CHECK(zov_get_logger("") == root);
  CHECK(has_thresholds(zov_get_logger(NULL), 5, 2, 4));
  CHECK(has_thresholds(star, 5, 0, 4));

  CHECK(zov_write_log(root, ZOV_INFO, "through the root logger") == 1);
  CHECK(zov_write_log(star, ZOV_INFO, "through the registry's star") == 1);
}

static void names(void) {
  static const char* const written[] = {"net", "net.http", "net.http.client", "*", HIGH_NAME};
  logger* loggers[sizeof written / sizeof written[0]];
  size_t i, j;
  zov_set_logger_level(zov_get_logger(NULL), ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  /* The deepest first: its ancestors come into being on the way. */
  loggers[2] = zov_get_logger("net.http.client");
  loggers[0] = zov_get_logger("net");
  loggers[1] = zov_get_logger("net.http");
  loggers[3] = zov_get_logger("*");
  loggers[4] = zov_get_logger(HIGH_NAME);
  for (i = 0; i < sizeof written / sizeof written[0]; ++i) {
    CHECK(loggers[i] != NULL && loggers[i] != zov_get_logger(NULL));
    CHECK(zov_get_logger(written[i]) == loggers[i]);
    CHECK(has_thresholds(loggers[i], 5, 5, 4));
    for (j = 0; j < i; ++j) CHECK(loggers[i] != loggers[j]);
  }
  CHECK(zov_get_logger("NET") != loggers[0]);
  for (i = 0; i < sizeof written / sizeof written[0]; ++i)
    CHECK(zov_write_log(loggers[i], ZOV_INFO, "line %u", (unsigned)i) == 1);
}

static void inherit(void) {
  logger* root = zov_get_logger(NULL);
  logger *x, *y, *early, *late;
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, 5);
  x = zov_get_logger("x");
  zov_set_logger_level(root, ZOV_OUTPUT_FILE, 1);
  y = zov_get_logger("y");
  CHECK(has_thresholds(x, 5, 0, 5));
  CHECK(has_thresholds(y, 5, 0, 1));

  early = zov_get_logger("x.early");
  zov_set_logger_level(x, ZOV_OUTPUT_CONSOLE, 4);
  late = zov_get_logger("x.late.leaf"); /* "x.late" too, from "x" as it is now */
  CHECK(has_thresholds(early, 5, 0, 5));
  CHECK(has_thresholds(zov_get_logger("x.late"), 5, 4, 5));
  CHECK(has_thresholds(late, 5, 4, 5));

  zov_set_logger_level(late, ZOV_OUTPUT_DEBUGGER, -7);
  CHECK(has_thresholds(zov_get_logger("x.late"), 5, 4, 5));
  CHECK(has_thresholds(x, 5, 4, 5));
  CHECK(has_thresholds(root, 5, 0, 1));
}

#define DEEP_DOTS 20000
#define SMALL_STACK (64 * 1024)

/* "d.d. ... .d" with DEEP_DOTS dots, cut after segment `segments`. */
static char* deep_name(size_t segments) {
  char* name = malloc(2 * segments);
  size_t i;
  if (name == NULL) return NULL;
  for (i = 0; i < segments; ++i) {
    name[2 * i] = 'd';
    name[2 * i + 1] = '.';
  }
  name[2 * segments - 1] = '\0';
  return name;
}

static DWORD WINAPI deep_names_thread(void* unused) {
  char* name = deep_name(DEEP_DOTS + 1);
  logger* deepest;
  (void)unused;
  CHECK(name != NULL);
  if (name == NULL) return 1;
  deepest = zov_get_logger(name);
  CHECK(deepest != NULL);
  CHECK(zov_get_logger(name) == deepest);
  name[strlen(name) - 2] = '\0'; /* the parent: one segment less */
  CHECK(zov_get_logger(name) != deepest && zov_get_logger(name) != NULL);
  free(name);
  CHECK(zov_write_log(zov_get_logger("d.d"), ZOV_INFO, "deep names made") == 1);
  return 0;
}

static void deep_names(void) {
  HANDLE thread = CreateThread(/*security=*/NULL, SMALL_STACK, deep_names_thread,
                               /*parameter=*/NULL, STACK_SIZE_PARAM_IS_A_RESERVATION,
                               /*id=*/NULL);
  CHECK(thread != NULL);
  if (thread == NULL) return;
  CHECK(WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0);
  CloseHandle(thread);
}

static const struct scenario scenarios[] = {
    {"root", root_and_star},
    {"names", names},
    {"inherit", inherit},
    {"deep", deep_names},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
