/* call_frame_x86.c: the call of call_frame.h in the cdecl convention of 32-bit
 * Windows: every argument pushed, the last first; the caller removes them
 * after the callee returns, so a callee that removed any itself moves %esp. */
#include <stdio.h>

#include "call_frame.h"

struct stack_call {
  void (*function)(void);
  const unsigned* arguments;
  unsigned count;
  unsigned result;
  int esp_change; /* %esp after the caller's cleanup minus %esp before the pushes */
};

static void call_cdecl(struct stack_call* call) {
  __asm__ volatile(
      "movl %%esp, %%ebx\n\t" /* callee-saved: %esp before the pushes */
      "movl %c[count](%%esi), %%ecx\n\t"
      "movl %c[arguments](%%esi), %%edx\n"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t" /* the last argument first */
      "decl %%ecx\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "call *%c[function](%%esi)\n\t"
      "movl %%eax, %c[result](%%esi)\n\t"
      "movl %c[count](%%esi), %%ecx\n\t"
      "shll $2, %%ecx\n\t"
      "addl %%ecx, %%esp\n\t" /* the caller's cleanup */
      "movl %%esp, %%eax\n\t"
      "subl %%ebx, %%eax\n\t"
      "movl %%eax, %c[change](%%esi)\n\t"
      "movl %%ebx, %%esp" /* a usable stack whatever the callee did */
      :
      : "S"(call), [function] "i"(offsetof(struct stack_call, function)),
        [arguments] "i"(offsetof(struct stack_call, arguments)),
        [count] "i"(offsetof(struct stack_call, count)),
        [result] "i"(offsetof(struct stack_call, result)),
        [change] "i"(offsetof(struct stack_call, esp_change))
      : "eax", "ebx", "ecx", "edx", "memory", "cc");
}

int call_checked(void (*function)(void), const struct call_frame* frame, const char* name,
                 uintptr_t* result) {
  struct stack_call call = {function, (const unsigned*)frame->image,
                            (unsigned)(frame->used / sizeof(unsigned)), 0xDEADBEEFu, 0};
  call_cdecl(&call);
  *result = call.result;
  if (call.esp_change == 0) return 1;
  fprintf(stderr, "%s with %u argument slots moved %%esp by %d\n", name, call.count,
          call.esp_change);
  return 0;
}
