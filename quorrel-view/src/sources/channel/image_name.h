// The name that a module mapped in another process gives itself in its export
// directory: how the viewer knows ntdll's image, whose address ranges hold the
// loader's breakpoint, without trusting the order of events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorrel_view {

// Reads size bytes at address of the other process into `into`; false when
// any of them cannot be read.
using memory_reader = bool (*)(void* context, std::uint64_t address, void* into, std::size_t size);

// The export name ("ntdll.dll") of the PE image (32- or 64-bit) mapped at base,
// at most 64 bytes; empty when the memory there holds no such image or name.
std::string image_export_name(std::uint64_t base, memory_reader read, void* context);

// True when two module names are equal, ASCII letters compared without case.
bool same_module_name(const std::string& name, const char* expected);

}  // namespace quorrel_view
