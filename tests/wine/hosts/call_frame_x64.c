/* call_frame_x64.c: the call of call_frame.h in the Microsoft x64 convention
 * (call_x64.S), and the check of what the callee had to keep. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "call_frame.h"
#include "call_x64.h"

_Static_assert(offsetof(struct x64_call, result) == X64_RESULT, "record layout");
_Static_assert(offsetof(struct x64_call, rsp_before) == X64_RSP_BEFORE, "record layout");
_Static_assert(offsetof(struct x64_call, mxcsr_before) == X64_MXCSR_BEFORE, "record layout");
_Static_assert(offsetof(struct x64_call, x87_after) == X64_X87_AFTER, "record layout");
_Static_assert(offsetof(struct x64_call, general_in) == X64_GENERAL_IN, "record layout");
_Static_assert(offsetof(struct x64_call, general_out) == X64_GENERAL_OUT, "record layout");
_Static_assert(offsetof(struct x64_call, vector_in) == X64_VECTOR_IN, "record layout");
_Static_assert(offsetof(struct x64_call, vector_out) == X64_VECTOR_OUT, "record layout");
_Static_assert(CALL_FRAME_SLOTS <= X64_MAX_SLOTS, "argument area");

static const char* const general_names[X64_KEPT_GENERAL] = {"rbx", "rbp", "rdi", "rsi",
                                                            "r12", "r13", "r14", "r15"};

/* Values that no callee computes by chance, different in every byte. */
static void fill_patterns(struct x64_call* call) {
  int i, j;
  for (i = 0; i < X64_KEPT_GENERAL; ++i)
    call->general_in[i] = 0x0123456789ABCDEFull ^ ((uint64_t)(i + 1) * 0x1111111111111111ull);
  for (i = 0; i < X64_KEPT_VECTOR; ++i)
    for (j = 0; j < 16; ++j) call->vector_in[i][j] = (unsigned char)(0x5A ^ (i * 16 + j + 1));
}

int call_checked(void (*function)(void), const struct call_frame* frame, const char* name,
                 uintptr_t* result) {
  static struct x64_call call;
  int kept = 1, i;
  memset(&call, 0, sizeof call);
  call.function = function;
  call.slots = (const uint64_t*)frame->image;
  call.count = frame->used / 8;
  fill_patterns(&call);
  call_x64(&call);
  *result = (uintptr_t)call.result;

  if (call.rsp_after != call.rsp_before) {
    fprintf(stderr, "%s moved rsp by %lld\n", name,
            (long long)(call.rsp_after - call.rsp_before));
    kept = 0;
  }
  for (i = 0; i < X64_KEPT_GENERAL; ++i)
    if (call.general_out[i] != call.general_in[i]) {
      fprintf(stderr, "%s changed %s\n", name, general_names[i]);
      kept = 0;
    }
  for (i = 0; i < X64_KEPT_VECTOR; ++i)
    if (memcmp(call.vector_out[i], call.vector_in[i], 16) != 0) {
      fprintf(stderr, "%s changed xmm%d\n", name, i + 6);
      kept = 0;
    }
  /* The control bits of MXCSR (rounding, masks; not the sticky flags) and
   * the x87 control word belong to the caller as well. */
  if ((call.mxcsr_after & ~0x3Fu) != (call.mxcsr_before & ~0x3Fu) ||
      call.x87_after != call.x87_before) {
    fprintf(stderr, "%s changed the floating-point control state\n", name);
    kept = 0;
  }
  return kept;
}
