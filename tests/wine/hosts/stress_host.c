/* stress_host.c: many threads at once through quorrel.dll.
 *
 * STRESS_WRITERS threads each write STRESS_LINES_PER_WRITER lines (see
 * stress_lines.h), asking for their loggers by name as they go. Meanwhile
 * STRESS_CHANGERS threads, until the writers are done, ask for new deep names
 * of their own and in the writers' part of the tree, and change the thresholds
 * of their own loggers, of a logger they share and of the root logger, to
 * extreme values among others; they never touch a threshold below "stress".
 *
 * At the end the host writes ledger.txt in its current folder: per writer the
 * number of calls that returned 1 and 0, per changer its rounds. A
 * failed self-check (a result of 0, a threshold that reads back wrong, another
 * pointer for the same name) makes it exit with 1. */
#include <windows.h>

#include <limits.h>

#include "host_scenarios.h"
#include "quorrel.h"
#include "stress_lines.h"

enum { NAMES_PER_CHANGER = 3000 };

static HANDLE start_signal;
static volatile LONG writers_running = STRESS_WRITERS;

static LONG lines_returned_1[STRESS_WRITERS];
static LONG lines_returned_0[STRESS_WRITERS];
static LONG changer_rounds[STRESS_CHANGERS];

/* Host failures are counted from many threads. */
static CRITICAL_SECTION check_lock;
#define CHECK_MT(condition)                      \
  do {                                           \
    EnterCriticalSection(&check_lock);           \
    CHECK(condition);                            \
    LeaveCriticalSection(&check_lock);           \
  } while (0)

static DWORD WINAPI writer(void* argument) {
  int w = (int)(INT_PTR)argument;
  char name[STRESS_NAME_MAX];
  char message[STRESS_MESSAGE_MAX];
  logger* current = NULL;
  int s;
  WaitForSingleObject(start_signal, INFINITE);
  for (s = 0; s < STRESS_LINES_PER_WRITER; ++s) {
    logger* target;
    stress_logger_name(w, s, name);
    stress_message(w, s, message);
    target = zov_get_logger(name);
    CHECK_MT(target != NULL);
    /* Within a group the name is the same, and so must the pointer be. */
    if (s % STRESS_LINES_PER_LOGGER != 0) CHECK_MT(target == current);
    current = target;
    if (zov_write_log(target, stress_level(w, s), "%s", message) == 1)
      ++lines_returned_1[w];
    else
      ++lines_returned_0[w];
  }
  InterlockedDecrement(&writers_running);
  return 0;
}

/* Threshold values that the changers cycle through. */
static const int thresholds[] = {INT_MIN, INT_MAX, 0, -1, 5, 1, 3, INT_MIN + 1, INT_MAX - 1};
#define THRESHOLD_COUNT ((int)(sizeof thresholds / sizeof thresholds[0]))

static void set_and_read_back(logger* target, int round) {
  int output;
  for (output = ZOV_OUTPUT_DEBUGGER; output <= ZOV_OUTPUT_FILE; ++output) {
    int value = thresholds[(round + output) % THRESHOLD_COUNT];
    int read = ~value;
    zov_set_logger_level(target, output, value);
    zov_get_logger_level(target, output, &read);
    CHECK_MT(read == value);
  }
}

static DWORD WINAPI changer(void* argument) {
  int c = (int)(INT_PTR)argument;
  logger* shared = zov_get_logger("churn");
  logger* root = zov_get_logger(NULL);
  char name[160];
  int round = 0;
  WaitForSingleObject(start_signal, INFINITE);
  while (InterlockedCompareExchange(&writers_running, 0, 0) > 0) {
    int n = round % NAMES_PER_CHANGER;
    logger* own;
    /* A new deep name of its own at first; later the same names again. */
    snprintf(name, sizeof name, "churn.c%d.n%05d.a.b.c.d", c, n);
    own = zov_get_logger(name);
    CHECK_MT(own != NULL);
    set_and_read_back(own, round);
    zov_set_logger_level(shared, round % 3, thresholds[round % THRESHOLD_COUNT]);
    zov_set_logger_level(root, (round + c) % 3, thresholds[(round + c) % THRESHOLD_COUNT]);

    /* A deep name in a writer's part of the tree, perhaps ahead of the writer:
     * its ancestors, the writer's own logger among them, may be made here. It
     * must still start with the thresholds of "stress". */
    if (round < NAMES_PER_CHANGER) {
      int w = (round * 7 + c) % STRESS_WRITERS;
      int line = (round * 13) % STRESS_LINES_PER_WRITER;
      int output;
      logger* probe;
      stress_logger_name(w, line, name);
      snprintf(name + strlen(name), sizeof name - strlen(name), ".probe.c%d.r%05d", c, round);
      probe = zov_get_logger(name);
      CHECK_MT(probe != NULL);
      for (output = ZOV_OUTPUT_DEBUGGER; output <= ZOV_OUTPUT_FILE; ++output) {
        int read = 0;
        zov_get_logger_level(probe, output, &read);
        CHECK_MT(read == ZOV_DEBUG);
      }
    }
    ++round;
  }
  changer_rounds[c] = round;
  return 0;
}

static void write_ledger(void) {
  FILE* ledger = fopen("ledger.txt", "w");
  int i;
  CHECK(ledger != NULL);
  if (ledger == NULL) return;
  for (i = 0; i < STRESS_WRITERS; ++i)
    fprintf(ledger, "writer %d returned1 %ld returned0 %ld\n", i, lines_returned_1[i],
            lines_returned_0[i]);
  for (i = 0; i < STRESS_CHANGERS; ++i)
    fprintf(ledger, "changer %d rounds %ld\n", i, changer_rounds[i]);
  fclose(ledger);
}

static void stress(void) {
  HANDLE threads[STRESS_WRITERS + STRESS_CHANGERS];
  logger* top = zov_get_logger("stress");
  int i;
  InitializeCriticalSection(&check_lock);
  zov_set_logger_level(top, ZOV_OUTPUT_DEBUGGER, ZOV_DEBUG);
  zov_set_logger_level(top, ZOV_OUTPUT_CONSOLE, ZOV_DEBUG);
  zov_set_logger_level(top, ZOV_OUTPUT_FILE, ZOV_DEBUG);
  start_signal = CreateEventA(/*security=*/NULL, /*manual_reset=*/TRUE, /*initial=*/FALSE, NULL);
  for (i = 0; i < STRESS_WRITERS; ++i)
    threads[i] = CreateThread(NULL, 0, writer, (void*)(INT_PTR)i, 0, NULL);
  for (i = 0; i < STRESS_CHANGERS; ++i)
    threads[STRESS_WRITERS + i] = CreateThread(NULL, 0, changer, (void*)(INT_PTR)i, 0, NULL);
  for (i = 0; i < STRESS_WRITERS + STRESS_CHANGERS; ++i) CHECK(threads[i] != NULL);
  SetEvent(start_signal);
  CHECK(WaitForMultipleObjects(STRESS_WRITERS + STRESS_CHANGERS, threads, /*all=*/TRUE,
                               INFINITE) == WAIT_OBJECT_0);
  for (i = 0; i < STRESS_WRITERS; ++i) CHECK(lines_returned_0[i] == 0);
  write_ledger();
}

static const struct scenario scenarios[] = {
    {"stress", stress},
};

int main(int argc, char** argv) { return RUN_SCENARIOS(scenarios); }
