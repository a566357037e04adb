// The loader's breakpoint by its place: ntdll's own int3, or ntdll's
// DbgBreakPoint called from ntdll; a program's breakpoints never.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "sources/channel/loader_breakpoint.h"

namespace quorrel_view {
namespace {

// Three modules and a stack, 4 KB each, at fixed places.
constexpr std::uint64_t ntdll = 0x7bc00000, kernelbase = 0x7b000000, program_dll = 0x66200000,
                        stack = 0x00120000;
constexpr std::uint64_t break_point = ntdll + 0x100;    // int3, ret (DbgBreakPoint)
constexpr std::uint64_t loader_int3 = ntdll + 0x200;    // int3, nop (the loader's own code)
constexpr std::uint64_t dll_int3 = program_dll + 0x80;  // int3, ret

struct fake_debuggee {
  std::map<std::uint64_t, std::string> modules{
      {ntdll, "ntdll.dll"}, {kernelbase, "KERNELBASE.dll"}, {program_dll, "view_breakpoint_dll.dll"}};
  std::map<std::uint64_t, unsigned char> bytes;

  fake_debuggee() {
    bytes[break_point] = 0xCC, bytes[break_point + 1] = 0xC3;
    bytes[loader_int3] = 0xCC, bytes[loader_int3 + 1] = 0x90;
    bytes[dll_int3] = 0xCC, bytes[dll_int3 + 1] = 0xC3;
  }
  // The return address pointer_size bytes wide at the top of the stack.
  void push(std::uint64_t caller, std::size_t pointer_size) {
    for (std::size_t i = 0; i < pointer_size; ++i)
      bytes[stack + i] = static_cast<unsigned char>(caller >> (8 * i));
  }
  static std::string module_at(void* context, std::uint64_t address) {
    for (const auto& [base, name] : static_cast<fake_debuggee*>(context)->modules)
      if (address >= base && address < base + 0x1000) return name;
    return {};
  }
  static bool read(void* context, std::uint64_t address, void* into, std::size_t size) {
    auto& bytes = static_cast<fake_debuggee*>(context)->bytes;
    for (std::size_t i = 0; i < size; ++i) {
      auto found = bytes.find(address + i);
      if (found == bytes.end()) return false;
      static_cast<unsigned char*>(into)[i] = found->second;
    }
    return true;
  }
};

TEST(loader_breakpoint, by_its_place_not_its_order) {
  const struct {
    const char* what;
    std::uint64_t address;
    std::uint64_t caller;  // 0: nothing readable on the stack
    bool loader;
  } cases[] = {
      {"Windows: the loader's own int3 in ntdll", loader_int3, 0, true},
      {"Wine: DbgBreakPoint called by the loader", break_point, ntdll + 0x345, true},
      {"Wine: DebugBreak() of a DllMain, through kernelbase", break_point, kernelbase + 0x10, false},
      {"DbgBreakPoint called by a program", break_point, program_dll + 0x10, false},
      {"DbgBreakPoint with an unreadable stack", break_point, 0, false},
      {"an int3 of the program", dll_int3, ntdll + 0x345, false},
      {"outside every module", 0x00500000, 0, false},
  };
  for (std::size_t pointer_size : {4u, 8u}) {
    for (const auto& c : cases) {
      fake_debuggee debuggee;
      if (c.caller != 0) debuggee.push(c.caller, pointer_size);
      debuggee_view view{fake_debuggee::module_at, fake_debuggee::read, &debuggee};
      EXPECT_EQ(raised_by_ntdll(view, c.address, stack, pointer_size), c.loader)
          << c.what << ", " << pointer_size << "-byte pointers";
    }
  }
}

}  // namespace
}  // namespace quorrel_view
