// Finding a module's export name in the memory of another process: PE32 and
// PE32+ images, and memory that is no image or is cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sources/channel/image_name.h"

namespace quorrel_view {
namespace {

constexpr std::uint64_t base = 0x7bc00000;

// Memory of the other process: bytes from base on, nothing readable elsewhere.
struct fake_memory {
  std::vector<unsigned char> bytes;

  template <class Value>
  void put(std::size_t at, Value value) {
    if (bytes.size() < at + sizeof value) bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
  }
  void put_text(std::size_t at, const char* text) {
    for (std::size_t i = 0; i <= std::strlen(text); ++i) put(at + i, text[i]);
  }
  static bool read(void* context, std::uint64_t address, void* into, std::size_t size) {
    auto* memory = static_cast<fake_memory*>(context);
    if (address < base || address - base + size > memory->bytes.size()) return false;
    std::memcpy(into, memory->bytes.data() + (address - base), size);
    return true;
  }
};

// An image with the headers at 0x80, its export directory at 0x400 and the
// name at 0x500; magic 0x10B (PE32) or 0x20B (PE32+).
fake_memory image(std::uint16_t magic, const char* name) {
  fake_memory memory;
  memory.put<std::uint16_t>(0, 0x5A4D);
  memory.put<std::uint32_t>(0x3C, 0x80);
  memory.put<std::uint32_t>(0x80, 0x00004550);
  memory.put<std::uint16_t>(0x80 + 24, magic);
  memory.put<std::uint32_t>(0x80 + 24 + (magic == 0x20B ? 112 : 96), 0x400);
  memory.put<std::uint32_t>(0x400 + 12, 0x500);
  memory.put_text(0x500, name);
  return memory;
}

std::string name_of(fake_memory& memory) {
  return image_export_name(base, fake_memory::read, &memory);
}

TEST(image_name, export_names_of_both_kinds_of_image) {
  fake_memory pe32 = image(0x10B, "ntdll.dll"), pe32_plus = image(0x20B, "NTDLL.DLL");
  EXPECT_EQ(name_of(pe32), "ntdll.dll");
  EXPECT_EQ(name_of(pe32_plus), "NTDLL.DLL");
  EXPECT_TRUE(same_module_name(name_of(pe32_plus), "ntdll.dll"));
  fake_memory other = image(0x10B, "ntdll.dll.evil");
  EXPECT_FALSE(same_module_name(name_of(other), "ntdll.dll"));
}

TEST(image_name, no_name_from_memory_that_is_no_image) {
  const struct {
    const char* what;
    void (*spoil)(fake_memory&);
  } cases[] = {
      {"no MZ", [](fake_memory& m) { m.put<std::uint16_t>(0, 0x4D5A); }},
      {"headers beyond the memory", [](fake_memory& m) { m.put<std::uint32_t>(0x3C, 0x7FFFFFF0); }},
      {"no PE signature", [](fake_memory& m) { m.put<std::uint32_t>(0x80, 0x00004551); }},
      {"an unknown optional header", [](fake_memory& m) { m.put<std::uint16_t>(0x80 + 24, 0x107); }},
      {"no export directory", [](fake_memory& m) { m.put<std::uint32_t>(0x80 + 24 + 96, 0); }},
      {"no name", [](fake_memory& m) { m.put<std::uint32_t>(0x400 + 12, 0); }},
      {"a name that runs off the memory", [](fake_memory& m) { m.bytes.resize(0x504); }},
      {"a name without an end", [](fake_memory& m) {
         for (std::size_t i = 0; i < 70; ++i) m.put<char>(0x500 + i, 'n');
       }},
  };
  for (const auto& c : cases) {
    fake_memory memory = image(0x10B, "ntdll.dll");
    c.spoil(memory);
    EXPECT_EQ(name_of(memory), "") << c.what;
  }
}

}  // namespace
}  // namespace quorrel_view
