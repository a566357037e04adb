// The headers of every image that the release archive ships, read from their
// bytes as the Windows loader and binary-policy scanners read them: the
// loader's security flags, no section both writable and executable, exactly
// the five exports with ordinals 1 to 5 and no empty slot, the imports, the
// least Windows, the version resource naming the architecture, and a debug
// record naming the PDB shipped beside the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "package_run.h"
#include "pe_image.h"

namespace {

using namespace package_test;
using wine_test::sandbox;

// What each shipped image must declare: the least Windows it runs on (the
// PE header's subsystem and OS versions) and the DLLs it may import, in
// lower case. The one place to change when a Windows version or an import
// changes.
struct expected_image {
  const char* file;
  const char* pdb;  // shipped beside it by a build that writes PDBs
  bool is_dll;
  int windows_major, windows_minor;
  std::vector<std::string> imports;
};

const expected_image shipped_images[] = {
    {"bin/quorrel.dll", "quorrel.pdb", true, 6, 0, {"kernel32.dll", "msvcrt.dll"}},
    // advapi32.dll: the service manager, for --service.
    {"bin/quorrel-view.exe", "quorrel-view.pdb", false, 6, 0,
     {"advapi32.dll", "kernel32.dll", "msvcrt.dll", "ws2_32.dll"}},
};

// The exports in the name table's (byte) order, each with its ordinal.
const std::vector<std::pair<std::string, std::uint32_t>> dll_exports = {
    {"zov_get_logger", 1},       {"zov_get_logger_level", 2}, {"zov_set_log_dir", 3},
    {"zov_set_logger_level", 4}, {"zov_write_log", 5},
};

constexpr std::uint16_t file_dll = 0x2000;
constexpr std::uint16_t high_entropy_va = 0x0020, dynamic_base = 0x0040, nx_compat = 0x0100,
                        no_seh = 0x0400;
constexpr std::uint32_t section_code = 0x20, section_execute = 0x20000000,
                        section_write = 0x80000000;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// text as the UTF-16LE bytes that a version resource holds.
std::string utf16(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += {c, '\0'};
  return bytes;
}

bool is_code(const pe_image& image, std::uint32_t rva) {
  return std::any_of(image.sections.begin(), image.sections.end(), [&](const pe_section& s) {
    return (s.characteristics & section_execute) != 0 && rva >= s.virtual_address &&
           rva < s.virtual_address + s.virtual_size;
  });
}

class pe_headers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tree_ = new fs::path(unpacked_archive(box_->dir())); }
  static void TearDownTestSuite() {
    delete tree_;
    delete box_;
  }
  static pe_image image_of(const expected_image& expected) {
    return read_pe_image(*tree_ / expected.file);
  }
  static inline sandbox* box_ = new sandbox;
  static inline fs::path* tree_ = nullptr;
};

TEST_F(pe_headers, each_image_is_of_its_architecture_with_the_loaders_security_flags) {
  const bool x64 = QUORREL_WINDOWS_POINTER_BITS == 64;
  for (const expected_image& expected : shipped_images) {
    SCOPED_TRACE(expected.file);
    pe_image image = image_of(expected);
    ASSERT_EQ(image.error, "");
    EXPECT_EQ(image.machine, x64 ? 0x8664 : 0x14C);
    EXPECT_EQ(image.pe32_plus, x64);
    EXPECT_EQ((image.file_characteristics & file_dll) != 0, expected.is_dll);
    // ASLR needs the relocations to move the image.
    EXPECT_EQ(image.dll_characteristics & (dynamic_base | nx_compat), dynamic_base | nx_compat)
        << std::hex << image.dll_characteristics;
    EXPECT_GT(image.relocation_size, 0u);
    if (x64) {
      EXPECT_NE(image.dll_characteristics & high_entropy_va, 0) << std::hex << image.dll_characteristics;
    } else {
      // Else Windows takes any address in the image as an exception handler.
      EXPECT_TRUE((image.dll_characteristics & no_seh) != 0 || image.safe_seh_handlers > 0)
          << "neither NO_SEH nor a SafeSEH table: " << std::hex << image.dll_characteristics;
    }
    for (const pe_section& section : image.sections) {
      SCOPED_TRACE(section.name);
      bool executable = (section.characteristics & (section_execute | section_code)) != 0;
      EXPECT_FALSE(executable && (section.characteristics & section_write) != 0)
          << std::hex << section.characteristics;
    }
  }
}

TEST_F(pe_headers, each_image_names_its_least_windows_and_imports_only_what_it_declares) {
  for (const expected_image& expected : shipped_images) {
    SCOPED_TRACE(expected.file);
    pe_image image = image_of(expected);
    EXPECT_EQ(image.subsystem_major, expected.windows_major);
    EXPECT_EQ(image.subsystem_minor, expected.windows_minor);
    EXPECT_EQ(image.os_major, expected.windows_major);
    EXPECT_EQ(image.os_minor, expected.windows_minor);
    std::vector<std::string> imports;
    for (const std::string& dll : image.imported_dlls) imports.push_back(lower(dll));
    std::sort(imports.begin(), imports.end());
    EXPECT_EQ(imports, expected.imports);
  }
}

TEST_F(pe_headers, the_dll_exports_five_names_at_ordinals_1_to_5_and_the_viewer_none) {
  for (const expected_image& expected : shipped_images) {
    SCOPED_TRACE(expected.file);
    pe_image image = image_of(expected);
    if (!expected.is_dll) {
      EXPECT_FALSE(image.has_exports);
      continue;
    }
    ASSERT_TRUE(image.has_exports);
    EXPECT_EQ(image.ordinal_base, 1u);
    EXPECT_EQ(image.function_count, dll_exports.size());
    // Every slot holds a function: no empty slot, no data, no forwarder.
    for (std::size_t slot = 0; slot < image.function_slots.size(); ++slot)
      EXPECT_TRUE(is_code(image, image.function_slots[slot])) << "slot " << slot;
    std::vector<std::pair<std::string, std::uint32_t>> named;
    for (const pe_export& e : image.exports) named.emplace_back(e.name, e.ordinal);
    EXPECT_EQ(named, dll_exports);
  }
}

TEST_F(pe_headers, each_image_has_a_version_resource_naming_its_architecture) {
  const std::string architecture =
      QUORREL_WINDOWS_POINTER_BITS == 64 ? "(64-bit x86-64)" : "(32-bit x86)";
  for (const expected_image& expected : shipped_images) {
    SCOPED_TRACE(expected.file);
    pe_image image = image_of(expected);
    EXPECT_TRUE(image.has_version_resource);
    EXPECT_NE(image.resources.find(utf16(architecture)), std::string::npos);
  }
}

// A build that writes PDBs ships each beside its image, and the image's debug
// record names it without a folder; a build without PDBs names none.
TEST_F(pe_headers, each_image_names_the_pdb_shipped_beside_it) {
  for (const expected_image& expected : shipped_images) {
    SCOPED_TRACE(expected.file);
    pe_image image = image_of(expected);
    fs::path pdb = (*tree_ / expected.file).parent_path() / expected.pdb;
    if (QUORREL_TREE_HAS_PDB) {
      EXPECT_TRUE(image.has_codeview);
      EXPECT_EQ(image.pdb_name, expected.pdb);
      EXPECT_GT(fs::exists(pdb) ? fs::file_size(pdb) : 0, 0u) << pdb;
    } else {
      EXPECT_FALSE(image.has_codeview) << image.pdb_name;
      EXPECT_FALSE(fs::exists(pdb)) << pdb;
    }
  }
}

}  // namespace
