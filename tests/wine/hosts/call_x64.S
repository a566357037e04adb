/* call_x64.S: one call in the Microsoft x64 convention, made by hand (see
 * call_x64.h). The first four slots go in rcx, rdx, r8 and r9, and also in
 * xmm0 to xmm3, as a caller of a variadic function must pass doubles there;
 * all slots, the first four included, lie in the argument area above the
 * 32 bytes of shadow space, and rsp is 16-byte aligned at the call. Before
 * the call every callee-saved register gets a known value; after it, rsp,
 * rax and those registers are recorded for the C side to compare. */
#include "call_x64.h"

#define ARGUMENT_AREA (8 * X64_MAX_SLOTS)
#define VECTOR_SAVE ARGUMENT_AREA
/* Eight pushes after the return address leave rsp 8 bytes off a multiple of
 * 16: the frame restores the alignment. */
#define FRAME (ARGUMENT_AREA + 16 * X64_KEPT_VECTOR + 8)

        .bss
        .p2align 3
current_call:   .space 8
frame_rsp:      .space 8

        .text
        .globl  call_x64
        .def    call_x64; .scl 2; .type 32; .endef
        .seh_proc call_x64
call_x64:
        pushq   %rbp
        .seh_pushreg %rbp
        pushq   %rbx
        .seh_pushreg %rbx
        pushq   %rdi
        .seh_pushreg %rdi
        pushq   %rsi
        .seh_pushreg %rsi
        pushq   %r12
        .seh_pushreg %r12
        pushq   %r13
        .seh_pushreg %r13
        pushq   %r14
        .seh_pushreg %r14
        pushq   %r15
        .seh_pushreg %r15
        subq    $FRAME, %rsp
        .seh_stackalloc FRAME
        movaps  %xmm6, VECTOR_SAVE+0*16(%rsp)
        .seh_savexmm %xmm6, VECTOR_SAVE+0*16
        movaps  %xmm7, VECTOR_SAVE+1*16(%rsp)
        .seh_savexmm %xmm7, VECTOR_SAVE+1*16
        movaps  %xmm8, VECTOR_SAVE+2*16(%rsp)
        .seh_savexmm %xmm8, VECTOR_SAVE+2*16
        movaps  %xmm9, VECTOR_SAVE+3*16(%rsp)
        .seh_savexmm %xmm9, VECTOR_SAVE+3*16
        movaps  %xmm10, VECTOR_SAVE+4*16(%rsp)
        .seh_savexmm %xmm10, VECTOR_SAVE+4*16
        movaps  %xmm11, VECTOR_SAVE+5*16(%rsp)
        .seh_savexmm %xmm11, VECTOR_SAVE+5*16
        movaps  %xmm12, VECTOR_SAVE+6*16(%rsp)
        .seh_savexmm %xmm12, VECTOR_SAVE+6*16
        movaps  %xmm13, VECTOR_SAVE+7*16(%rsp)
        .seh_savexmm %xmm13, VECTOR_SAVE+7*16
        movaps  %xmm14, VECTOR_SAVE+8*16(%rsp)
        .seh_savexmm %xmm14, VECTOR_SAVE+8*16
        movaps  %xmm15, VECTOR_SAVE+9*16(%rsp)
        .seh_savexmm %xmm15, VECTOR_SAVE+9*16
        .seh_endprologue

        movq    %rcx, current_call(%rip)
        movq    %rsp, frame_rsp(%rip)

        /* The argument area, slot by slot. */
        movq    X64_COUNT(%rcx), %r10
        movq    X64_SLOTS(%rcx), %r11
        xorl    %eax, %eax
1:      cmpq    %r10, %rax
        jae     2f
        movq    (%r11,%rax,8), %rdx
        movq    %rdx, (%rsp,%rax,8)
        incq    %rax
        jmp     1b
2:
        movq    %rcx, %rax
        movq    0(%rsp), %rcx
        movq    8(%rsp), %rdx
        movq    16(%rsp), %r8
        movq    24(%rsp), %r9
        movq    %rcx, %xmm0
        movq    %rdx, %xmm1
        movq    %r8, %xmm2
        movq    %r9, %xmm3

        movdqu  X64_VECTOR_IN+0*16(%rax), %xmm6
        movdqu  X64_VECTOR_IN+1*16(%rax), %xmm7
        movdqu  X64_VECTOR_IN+2*16(%rax), %xmm8
        movdqu  X64_VECTOR_IN+3*16(%rax), %xmm9
        movdqu  X64_VECTOR_IN+4*16(%rax), %xmm10
        movdqu  X64_VECTOR_IN+5*16(%rax), %xmm11
        movdqu  X64_VECTOR_IN+6*16(%rax), %xmm12
        movdqu  X64_VECTOR_IN+7*16(%rax), %xmm13
        movdqu  X64_VECTOR_IN+8*16(%rax), %xmm14
        movdqu  X64_VECTOR_IN+9*16(%rax), %xmm15
        movq    X64_GENERAL_IN+0*8(%rax), %rbx
        movq    X64_GENERAL_IN+1*8(%rax), %rbp
        movq    X64_GENERAL_IN+2*8(%rax), %rdi
        movq    X64_GENERAL_IN+3*8(%rax), %rsi
        movq    X64_GENERAL_IN+4*8(%rax), %r12
        movq    X64_GENERAL_IN+5*8(%rax), %r13
        movq    X64_GENERAL_IN+6*8(%rax), %r14
        movq    X64_GENERAL_IN+7*8(%rax), %r15
        stmxcsr X64_MXCSR_BEFORE(%rax)
        fnstcw  X64_X87_BEFORE(%rax)
        movq    %rsp, X64_RSP_BEFORE(%rax)
        movq    X64_FUNCTION(%rax), %rax
        call    *%rax

        /* r11 is volatile: free to address the record. */
        movq    current_call(%rip), %r11
        movq    %rsp, X64_RSP_AFTER(%r11)
        movq    %rax, X64_RESULT(%r11)
        stmxcsr X64_MXCSR_AFTER(%r11)
        fnstcw  X64_X87_AFTER(%r11)
        movq    %rbx, X64_GENERAL_OUT+0*8(%r11)
        movq    %rbp, X64_GENERAL_OUT+1*8(%r11)
        movq    %rdi, X64_GENERAL_OUT+2*8(%r11)
        movq    %rsi, X64_GENERAL_OUT+3*8(%r11)
        movq    %r12, X64_GENERAL_OUT+4*8(%r11)
        movq    %r13, X64_GENERAL_OUT+5*8(%r11)
        movq    %r14, X64_GENERAL_OUT+6*8(%r11)
        movq    %r15, X64_GENERAL_OUT+7*8(%r11)
        movdqu  %xmm6, X64_VECTOR_OUT+0*16(%r11)
        movdqu  %xmm7, X64_VECTOR_OUT+1*16(%r11)
        movdqu  %xmm8, X64_VECTOR_OUT+2*16(%r11)
        movdqu  %xmm9, X64_VECTOR_OUT+3*16(%r11)
        movdqu  %xmm10, X64_VECTOR_OUT+4*16(%r11)
        movdqu  %xmm11, X64_VECTOR_OUT+5*16(%r11)
        movdqu  %xmm12, X64_VECTOR_OUT+6*16(%r11)
        movdqu  %xmm13, X64_VECTOR_OUT+7*16(%r11)
        movdqu  %xmm14, X64_VECTOR_OUT+8*16(%r11)
        movdqu  %xmm15, X64_VECTOR_OUT+9*16(%r11)

        /* The caller's floating-point control state and a usable frame,
         * whatever the callee did to them. */
        ldmxcsr X64_MXCSR_BEFORE(%r11)
        fldcw   X64_X87_BEFORE(%r11)
        movq    frame_rsp(%rip), %rsp
        movaps  VECTOR_SAVE+0*16(%rsp), %xmm6
        movaps  VECTOR_SAVE+1*16(%rsp), %xmm7
        movaps  VECTOR_SAVE+2*16(%rsp), %xmm8
        movaps  VECTOR_SAVE+3*16(%rsp), %xmm9
        movaps  VECTOR_SAVE+4*16(%rsp), %xmm10
        movaps  VECTOR_SAVE+5*16(%rsp), %xmm11
        movaps  VECTOR_SAVE+6*16(%rsp), %xmm12
        movaps  VECTOR_SAVE+7*16(%rsp), %xmm13
        movaps  VECTOR_SAVE+8*16(%rsp), %xmm14
        movaps  VECTOR_SAVE+9*16(%rsp), %xmm15
        addq    $FRAME, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rsi
        popq    %rdi
        popq    %rbx
        popq    %rbp
        ret
        .seh_endproc
