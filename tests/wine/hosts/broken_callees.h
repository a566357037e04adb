/* broken_callees.h: small functions that break the calling convention on
 * purpose, one way each, and one that keeps it: the boundary host shows with
 * them that call_checked tells the two apart. They take no notice of their
 * arguments and return nothing useful. */
#ifndef BROKEN_CALLEES_H
#define BROKEN_CALLEES_H

#include <stddef.h>

struct broken_callee {
  const char* name;
  void (*function)(void);
  int keeps_convention;
};

extern const struct broken_callee broken_callees[];
extern const size_t broken_callee_count;

#endif /* BROKEN_CALLEES_H */
