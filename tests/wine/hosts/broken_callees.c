/* broken_callees.c: see broken_callees.h; one set per architecture. */
#include "broken_callees.h"

#if defined(__x86_64__)
/* The labels have no .globl, so only this file can name them; other files reach them through the
   table below. Flipping 0x6000 changes the MXCSR rounding bits, which lie outside the sticky flags
   (0x3F) that call_checked ignores. */
__asm__(
    ".text\n"
    "keeps_all: ret\n"
    "changes_rbx: movq $1, %rbx\n ret\n"
    "changes_rbp: xorl %ebp, %ebp\n ret\n"
    "changes_rsi: incq %rsi\n ret\n"
    "changes_r15: notq %r15\n ret\n"
    "changes_xmm6: pxor %xmm6, %xmm6\n ret\n"
    "changes_xmm15: pcmpeqb %xmm15, %xmm15\n ret\n"
    "pops_a_slot: popq %rax\n popq %rcx\n jmp *%rax\n"     /* returns with rsp 8 higher */
    "changes_rounding: subq $8, %rsp\n stmxcsr (%rsp)\n xorl $0x6000, (%rsp)\n"
    "  ldmxcsr (%rsp)\n addq $8, %rsp\n ret\n");
#define CALLEES(X)                                                                  \
  X(keeps_all, 1) X(changes_rbx, 0) X(changes_rbp, 0) X(changes_rsi, 0)             \
  X(changes_r15, 0) X(changes_xmm6, 0) X(changes_xmm15, 0) X(pops_a_slot, 0)        \
  X(changes_rounding, 0)
#else
/* C names carry a leading underscore here. The caller still removes its arguments, so ret $12
   leaves %esp 12 too high whatever the argument count. */
__asm__(
    ".text\n"
    "_keeps_all: ret\n"
    "_removes_its_arguments: ret $12\n" /* as a stdcall function would */
    "_removes_one_slot: ret $4\n");
#define CALLEES(X) X(keeps_all, 1) X(removes_its_arguments, 0) X(removes_one_slot, 0)
#endif

/* The compiler cannot see labels inside the assembly, so the table needs these prototypes. */
#define DECLARE(name, keeps) void name(void);
CALLEES(DECLARE)

#define ENTRY(name, keeps) {#name, name, keeps},
const struct broken_callee broken_callees[] = {CALLEES(ENTRY)};
/* Nine entries on x86-64, three otherwise; the table has no terminator, so loops need this count. */
const size_t broken_callee_count = sizeof broken_callees / sizeof broken_callees[0];
