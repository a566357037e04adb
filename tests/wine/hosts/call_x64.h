/* call_x64.h: the record that call_x64.S reads and fills, shared by the
 * assembly (offsets) and C (the structure, checked against the offsets). */
#ifndef CALL_X64_H
#define CALL_X64_H

/* Callee-saved registers of the Microsoft x64 convention: eight general ones
 * (rbx, rbp, rdi, rsi, r12 to r15) and ten vector ones (xmm6 to xmm15). */
#define X64_KEPT_GENERAL 8
#define X64_KEPT_VECTOR 10
#define X64_MAX_SLOTS 32

#define X64_FUNCTION 0
#define X64_SLOTS 8
#define X64_COUNT 16
#define X64_RESULT 24
#define X64_RSP_BEFORE 32
#define X64_RSP_AFTER 40
#define X64_MXCSR_BEFORE 48
#define X64_MXCSR_AFTER 52
#define X64_X87_BEFORE 56
#define X64_X87_AFTER 58
#define X64_GENERAL_IN 64
#define X64_GENERAL_OUT (X64_GENERAL_IN + 8 * X64_KEPT_GENERAL)
#define X64_VECTOR_IN (X64_GENERAL_OUT + 8 * X64_KEPT_GENERAL)
#define X64_VECTOR_OUT (X64_VECTOR_IN + 16 * X64_KEPT_VECTOR)

#ifndef __ASSEMBLER__
#include <stdint.h>

struct x64_call {
  void (*function)(void);
  const uint64_t* slots; /* the arguments, one 8-byte slot each */
  uint64_t count;        /* at most X64_MAX_SLOTS */
  uint64_t result;       /* rax after the call */
  uint64_t rsp_before;   /* at the call instruction */
  uint64_t rsp_after;    /* right after it returned */
  uint32_t mxcsr_before, mxcsr_after;
  uint16_t x87_before, x87_after; /* control words */
  uint32_t padding;
  /* in: what the callee finds in rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15;
   * out: what it left there */
  uint64_t general_in[X64_KEPT_GENERAL], general_out[X64_KEPT_GENERAL];
  unsigned char vector_in[X64_KEPT_VECTOR][16], vector_out[X64_KEPT_VECTOR][16];
};

/* Makes the call that the record describes (call_x64.S). Not re-entrant. */
void call_x64(struct x64_call* call);
#endif

#endif /* CALL_X64_H */
