// The place of a breakpoint: ntdll's code, or a program's.
#include "sources/channel/loader_breakpoint.h"

namespace quorrel_view {
namespace {

constexpr unsigned char return_instruction = 0xC3;

bool in_ntdll(const debuggee_view& debuggee, std::uint64_t address) {
  return same_module_name(debuggee.module_at(debuggee.context, address), "ntdll.dll");
}

}  // namespace

bool raised_by_ntdll(const debuggee_view& debuggee, std::uint64_t address,
                     std::uint64_t stack_pointer, std::size_t pointer_size) {
  if (!in_ntdll(debuggee, address)) return false;
  unsigned char next = 0;
  if (!debuggee.read(debuggee.context, address + 1, &next, 1)) return false;
  if (next != return_instruction) return true;
  // The leaf "int3, ret": DbgBreakPoint, or a copy of it. Whose call?
  std::uint64_t caller = 0;
  if (pointer_size > sizeof caller ||
      !debuggee.read(debuggee.context, stack_pointer, &caller, pointer_size))
    return false;
  return in_ntdll(debuggee, caller);
}

}  // namespace quorrel_view
