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
        .irp    reg, rbp, rbx, rdi, rsi, r12, r13, r14, r15
        pushq   %\reg
        .seh_pushreg %\reg
        .endr
        subq    $FRAME, %rsp
        .seh_stackalloc FRAME
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movaps  %xmm\n, VECTOR_SAVE+16*(\n-6)(%rsp)
        .seh_savexmm %xmm\n, VECTOR_SAVE+16*(\n-6)
        .endr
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

        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  X64_VECTOR_IN+16*(\n-6)(%rax), %xmm\n
        .endr
        .set    kept, 0
        .irp    reg, rbx, rbp, rdi, rsi, r12, r13, r14, r15
        movq    X64_GENERAL_IN+8*kept(%rax), %\reg
        .set    kept, kept+1
        .endr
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
        .set    kept, 0
        .irp    reg, rbx, rbp, rdi, rsi, r12, r13, r14, r15
        movq    %\reg, X64_GENERAL_OUT+8*kept(%r11)
        .set    kept, kept+1
        .endr
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  %xmm\n, X64_VECTOR_OUT+16*(\n-6)(%r11)
        .endr

        /* The caller's floating-point control state and a usable frame,
         * whatever the callee did to them. */
        ldmxcsr X64_MXCSR_BEFORE(%r11)
        fldcw   X64_X87_BEFORE(%r11)
        movq    frame_rsp(%rip), %rsp
        .irp    n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movaps  VECTOR_SAVE+16*(\n-6)(%rsp), %xmm\n
        .endr
        addq    $FRAME, %rsp
        .irp    reg, r15, r14, r13, r12, rsi, rdi, rbx, rbp
        popq    %\reg
        .endr
        ret
        .seh_endproc
