// Reads a PE image's headers and directories from its bytes; see pe_image.h.
#include "pe_image.h"

#include <fstream>
#include <iterator>

namespace package_test {
namespace {

// Loads a whole file into memory and decodes its PE structures into a pe_image by fixed field
// offsets. Bounds-checked reads give 0 or an empty string past the end, so a truncated file leaves
// fields empty. The headers come first, because they place the directory table and the section
// table. The section table must be read before any directory, since directories hold RVAs that
// only the sections turn into file offsets.
class image_bytes {
 public:
  explicit image_bytes(std::string bytes) : bytes_(std::move(bytes)) {}

  // A little-endian field; 0 past the end (the caller's checks then fail).
  std::uint32_t at(std::size_t offset, int size) const {
    if (offset + static_cast<std::size_t>(size) > bytes_.size()) return 0;
    std::uint32_t value = 0;
    // Goes from the last byte down, so the first ends up lowest: 4D 5A gives 0x5A4D. The unsigned
    // cast keeps bytes of 0x80 and above from sign-extending over the rest.
    for (int i = size - 1; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(bytes_[offset + static_cast<std::size_t>(i)]);
    return value;
  }
  std::string text(std::size_t offset, std::size_t max) const {
    if (offset >= bytes_.size()) return {};
    std::string found = bytes_.substr(offset, max);
    // With no NUL, find gives npos and the whole piece is kept, as for a section name filling all
    // 8 bytes.
    return found.substr(0, found.find('\0'));
  }
  std::string part(std::size_t offset, std::size_t size) const {
    return offset < bytes_.size() ? bytes_.substr(offset, size) : std::string();
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// Keeps where a section's bytes lie in the file, which pe_section leaves out.
struct raw_section {
  std::uint32_t virtual_address, virtual_size, raw_offset, raw_size;
};

// The file offset of an RVA; 0 when no section holds it.
std::size_t file_offset(const std::vector<raw_section>& sections, std::uint32_t rva) {
  for (const raw_section& s : sections) {
    // Either size can be the larger: raw data is padded to the file alignment, and zero-filled
    // memory takes no file space. With a section at 0x1000 stored at 0x400, RVA 0x1010 gives
    // 0x410.
    std::uint32_t extent = s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
    if (rva >= s.virtual_address && rva < s.virtual_address + extent)
      return rva - s.virtual_address + s.raw_offset;
  }
  return 0;
}

}  // namespace

pe_image read_pe_image(const std::filesystem::path& file) {
  pe_image image;
  std::ifstream in(file, std::ios::binary);
  image_bytes b(std::string(std::istreambuf_iterator<char>(in), {}));
  std::size_t pe = b.at(0x3C, 4);
  // A file that can't be opened reads as empty, so it fails here too and returns with only the
  // error set.
  if (b.at(0, 2) != 0x5A4D || b.at(pe, 4) != 0x4550) {
    image.error = "not a PE image: " + file.string();
    return image;
  }
  image.machine = static_cast<std::uint16_t>(b.at(pe + 4, 2));
  std::size_t section_count = b.at(pe + 6, 2);
  std::size_t optional_size = b.at(pe + 20, 2);
  image.file_characteristics = static_cast<std::uint16_t>(b.at(pe + 22, 2));
  std::size_t optional = pe + 24;
  image.pe32_plus = b.at(optional, 2) == 0x20B;
  image.os_major = static_cast<std::uint16_t>(b.at(optional + 40, 2));
  image.os_minor = static_cast<std::uint16_t>(b.at(optional + 42, 2));
  image.subsystem_major = static_cast<std::uint16_t>(b.at(optional + 48, 2));
  image.subsystem_minor = static_cast<std::uint16_t>(b.at(optional + 50, 2));
  image.dll_characteristics = static_cast<std::uint16_t>(b.at(optional + 70, 2));
  // The four stack and heap sizes are 8 bytes each in PE32+, not 4, which moves the table by 16.
  // The fields read above sit at the same offsets in both formats.
  std::size_t directories = optional + (image.pe32_plus ? 112 : 96);
  auto directory = [&](int index) { return b.at(directories + 8 * static_cast<std::size_t>(index), 4); };
  auto directory_size = [&](int index) {
    return b.at(directories + 8 * static_cast<std::size_t>(index) + 4, 4);
  };

  std::vector<raw_section> raw;
  for (std::size_t i = 0; i < section_count; ++i) {
    // The section table follows the optional header, whose length the file states.
    std::size_t header = optional + optional_size + 40 * i;
    pe_section section{b.text(header, 8), b.at(header + 12, 4), b.at(header + 8, 4),
                       b.at(header + 36, 4)};
    image.sections.push_back(section);
    raw.push_back({section.virtual_address, section.virtual_size, b.at(header + 20, 4),
                   b.at(header + 16, 4)});
  }
  auto offset = [&](std::uint32_t rva) { return file_offset(raw, rva); };

  if (std::size_t exports = offset(directory(0)); directory(0) != 0 && exports != 0) {
    image.has_exports = true;
    image.ordinal_base = b.at(exports + 16, 4);
    image.function_count = b.at(exports + 20, 4);
    std::size_t name_count = b.at(exports + 24, 4);
    std::size_t functions = offset(b.at(exports + 28, 4));
    std::size_t names = offset(b.at(exports + 32, 4));
    std::size_t ordinals = offset(b.at(exports + 36, 4));
    // The cap bounds the loop when the file states a huge count; function_count still keeps the
    // stated number.
    for (std::size_t i = 0; i < image.function_count && i < 0x10000; ++i)
      image.function_slots.push_back(b.at(functions + 4 * i, 4));
    for (std::size_t i = 0; i < name_count && i < 0x10000; ++i) {
      // The index excludes the base: with base 1, index 2 is ordinal 3 and the third address slot.
      std::uint32_t index = b.at(ordinals + 2 * i, 2);
      image.exports.push_back({b.text(offset(b.at(names + 4 * i, 4)), 512),
                               image.ordinal_base + index, b.at(functions + 4 * index, 4)});
    }
  }
  // A descriptor with no name RVA ends the list, and so does the end of the file, where reads give
  // 0.
  if (std::size_t imports = offset(directory(1)); directory(1) != 0 && imports != 0)
    for (std::size_t entry = imports; b.at(entry + 12, 4) != 0; entry += 20)
      image.imported_dlls.push_back(b.text(offset(b.at(entry + 12, 4)), 512));
  image.relocation_size = directory(5) != 0 ? directory_size(5) : 0;
  // SEHandlerCount of the x86 load configuration, when it is long enough to hold it.
  if (std::size_t config = offset(directory(10)); !image.pe32_plus && config != 0 &&
                                                  b.at(config, 4) >= 72)
    image.safe_seh_handlers = b.at(config + 68, 4);
  if (std::size_t debug = offset(directory(6)); directory(6) != 0 && debug != 0)
    for (std::size_t entry = debug; entry < debug + directory_size(6); entry += 28)
      if (b.at(entry + 12, 4) == 2) {  // IMAGE_DEBUG_TYPE_CODEVIEW
        // Already a file offset, so it skips the section lookup.
        std::size_t record = b.at(entry + 24, 4);  // PointerToRawData
        image.has_codeview = b.at(record, 4) == 0x53445352;  // "RSDS", GUID, age, name
        image.pdb_name = b.text(record + 24, 260);
      }
  if (std::size_t resources = offset(directory(2)); directory(2) != 0 && resources != 0) {
    image.resources = b.part(resources, directory_size(2));
    // The root's entries: named ones first, then those with an id; RT_VERSION is 16.
    std::size_t entries = b.at(resources + 12, 2) + b.at(resources + 14, 2);
    // A named entry has the high bit of its first field set, so it can't equal 16.
    for (std::size_t i = 0; i < entries; ++i)
      if (b.at(resources + 16 + 8 * i, 4) == 16) image.has_version_resource = true;
  }
  return image;
}

}  // namespace package_test
