// Telling the loader's breakpoint from a program's own, by where it is raised.
//
// The loader of a process that starts under a debugger raises one breakpoint
// for the debugger, which takes it; every other breakpoint belongs to the
// program. Its order tells nothing: Windows raises it before the DllMain of
// the program's static imports, Wine after them. Its place does: Windows
// raises it with an int3 in ntdll's own loader code; Wine calls ntdll's
// DbgBreakPoint (int3, ret) from its loader, also in ntdll. A program's
// DebugBreak() lands in kernelbase on Windows and, under Wine, in
// DbgBreakPoint too, but called from outside ntdll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/channel/image_name.h"

namespace quorrel_view {

// The debuggee as the rule needs to see it.
struct debuggee_view {
  // The export name of the module whose image holds address; "" when none.
  std::string (*module_at)(void* context, std::uint64_t address);
  memory_reader read;
  void* context;
};

// True when the breakpoint at address (the int3's own address), raised with
// the thread's stack pointer at stack_pointer, comes from ntdll's code: an
// int3 in ntdll that is not the leaf "int3, ret", or that leaf called from
// ntdll (its return address at the stack pointer, pointer_size bytes).
bool raised_by_ntdll(const debuggee_view& debuggee, std::uint64_t address,
                     std::uint64_t stack_pointer, std::size_t pointer_size);

}  // namespace quorrel_view
