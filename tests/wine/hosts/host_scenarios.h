/* host_scenarios.h: the scenario table and self-checks of the export, output
 * and logger hosts. A host names its scenarios in a table; argv[1] picks one.
 * A failed check prints a line on stderr and makes the host exit with 1; an
 * unknown scenario exits with 2. */
#ifndef HOST_SCENARIOS_H
#define HOST_SCENARIOS_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>

struct scenario {
  const char* name;
  void (*run)(void);
};

static int host_failures;

/* Records a failed self-check; the scenario goes on, so one run shows them all. */
#define CHECK(condition) check_at((condition) != 0, #condition, __LINE__)

static inline void check_at(int holds, const char* what, int line) {
  if (holds) return;
  fprintf(stderr, "line %d: check failed: %s\n", line, what);
  fflush(stderr);
  ++host_failures;
}

static inline int run_scenario(int argc, char** argv, const struct scenario* table,
                               size_t count) {
  size_t i;
  if (argc == 2)
    for (i = 0; i < count; ++i)
      if (strcmp(argv[1], table[i].name) == 0) {
        table[i].run();
        return host_failures == 0 ? 0 : 1;
      }
  fprintf(stderr, "usage: %s SCENARIO; scenarios:", argv[0]);
  for (i = 0; i < count; ++i) fprintf(stderr, " %s", table[i].name);
  fprintf(stderr, "\n");
  return 2;
}

#define RUN_SCENARIOS(table) run_scenario(argc, argv, table, sizeof table / sizeof table[0])

#endif /* HOST_SCENARIOS_H */
