/* call_frame.h: one call of a function of quorrel.dll at the bare call
 * boundary. The host lays out the arguments as the caller's convention puts
 * them on the stack (one slot per pointer-sized word), and assembly of the
 * host's architecture makes the call, so that no code of the compiler's can
 * hide a callee that breaks the convention. After the call the stack pointer
 * and every register that the callee must keep are checked. */
#ifndef CALL_FRAME_H
#define CALL_FRAME_H

#include <stddef.h>
#include <stdint.h>

/* Enough for the longest call of the boundary host. */
#define CALL_FRAME_SLOTS 32

struct call_frame {
  /* The arguments, first to last, as they lie in the caller's argument area. */
  unsigned char image[CALL_FRAME_SLOTS * sizeof(void*)];
  size_t used; /* bytes, always whole slots */
};

/* Each appends one argument as a variadic or fixed argument is passed: an int
 * in one slot (on x86-64 the rest of its slot is junk, as callers may leave
 * it), a double and a 64-bit integer in one slot on x86-64, two on x86. */
void frame_int(struct call_frame* frame, int value);
void frame_long_long(struct call_frame* frame, long long value);
void frame_double(struct call_frame* frame, double value);
void frame_pointer(struct call_frame* frame, const void* value);

/* Calls function with the frame's arguments and stores its result register in
 * *result. Returns 1 when the call kept the convention; otherwise reports on
 * stderr what it changed (name tells which call) and returns 0. */
int call_checked(void (*function)(void), const struct call_frame* frame, const char* name,
                 uintptr_t* result);

#endif /* CALL_FRAME_H */
