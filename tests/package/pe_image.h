// A Windows image (DLL or EXE) read from its bytes as the loader reads them:
// the file and optional headers, the sections, and the export, import, debug
// and resource directories. binutils' objdump hides parts of these (an empty
// slot of the export address table), so the package tests read the bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace package_test {

struct pe_section {
  std::string name;
  std::uint32_t virtual_address = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t characteristics = 0;
};

struct pe_export {
  std::string name;
  std::uint32_t ordinal = 0;  // base + index into the address table
  std::uint32_t address = 0;  // RVA of the function
};

struct pe_image {
  std::string error;  // empty when the file was read as a PE image
  std::uint16_t machine = 0;
  std::uint16_t file_characteristics = 0;
  bool pe32_plus = false;
  std::uint16_t subsystem_major = 0, subsystem_minor = 0;
  std::uint16_t os_major = 0, os_minor = 0;
  std::uint16_t dll_characteristics = 0;
  std::vector<pe_section> sections;

  bool has_exports = false;
  std::uint32_t ordinal_base = 0;
  std::uint32_t function_count = 0;          // slots of the export address table
  std::vector<std::uint32_t> function_slots;  // each slot's RVA, 0 for an empty one
  std::vector<pe_export> exports;            // in the name table's order

  std::vector<std::string> imported_dlls;  // as the import directory names them
  std::uint32_t relocation_size = 0;       // bytes of the base relocation directory
  std::uint32_t safe_seh_handlers = 0;     // x86 load configuration's SEHandlerCount

  bool has_codeview = false;  // a debug directory entry of type CODEVIEW (RSDS)
  std::string pdb_name;       // as that record names it
  bool has_version_resource = false;
  std::string resources;  // the resource section's bytes
};

pe_image read_pe_image(const std::filesystem::path& file);

}  // namespace package_test
