// Reading a PE image's export name out of another process's memory.
#include "sources/channel/image_name.h"

#include <cstring>

namespace quorrel_view {
namespace {

constexpr std::uint32_t pe_signature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t pe32_magic = 0x10B, pe32_plus_magic = 0x20B;
constexpr std::size_t optional_header_at = 4 + 20;  // after the signature and the file header
// Where the export directory's entry lies in each kind of optional header.
constexpr std::size_t pe32_export_entry = 96, pe32_plus_export_entry = 112;
constexpr std::size_t export_name_field = 12;  // the name's address in the export directory
constexpr std::size_t longest_name = 64;

template <class Value>
bool read_value(memory_reader read, void* context, std::uint64_t address, Value& value) {
  return read(context, address, &value, sizeof value);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string image_export_name(std::uint64_t base, memory_reader read, void* context) {
  std::uint16_t mz = 0;
  std::uint32_t headers = 0, signature = 0;
  if (!read_value(read, context, base, mz) || mz != 0x5A4D) return {};
  if (!read_value(read, context, base + 0x3C, headers) || headers > 0x10000000) return {};
  if (!read_value(read, context, base + headers, signature) || signature != pe_signature) return {};
  std::uint16_t magic = 0;
  std::uint64_t optional = base + headers + optional_header_at;
  if (!read_value(read, context, optional, magic)) return {};
  std::size_t entry = magic == pe32_magic        ? pe32_export_entry
                      : magic == pe32_plus_magic ? pe32_plus_export_entry
                                                 : 0;
  std::uint32_t exports = 0, name = 0;
  if (entry == 0 || !read_value(read, context, optional + entry, exports) || exports == 0)
    return {};
  if (!read_value(read, context, base + exports + export_name_field, name) || name == 0) return {};

  // The name ends at its NUL; it may end close to the end of readable memory.
  std::string text;
  for (std::size_t i = 0; i < longest_name; ++i) {
    char c = 0;
    if (!read_value(read, context, base + name + i, c)) return {};
    if (c == '\0') return text;
    text += c;
  }
  return {};
}

bool same_module_name(const std::string& name, const char* expected) {
  std::size_t length = std::strlen(expected);
  if (name.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (lower(name[i]) != lower(expected[i])) return false;
  }
  return true;
}

}  // namespace quorrel_view
