// The symbols that ship with a clang build, installed or unpacked from the
// release archive: quorrel.pdb and quorrel-view.pdb are the PDBs of the images
// beside them (the GUID and age in each image's CodeView record are the
// PDB's), and quorrel.pdb names the five exported functions with their source
// file (below the fixed source root, whatever folder the build ran in) and
// lines, as Visual Studio and WinDbg read them (llvm-pdbutil reads the same
// streams).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "package_run.h"

namespace {

using namespace package_test;
using wine_test::sandbox;
using wine_test::split_lines;

const char* const exported_functions[] = {"zov_get_logger", "zov_set_logger_level",
                                          "zov_get_logger_level", "zov_write_log",
                                          "zov_set_log_dir"};
const fs::path exports_source = fs::path(QUORREL_SOURCE_DIR) / "quorrel/src/exports.cpp";
// How the PDB names that file.
const std::string exports_source_in_pdb = QUORREL_PDB_SOURCE_ROOT "\\quorrel\\src\\exports.cpp";

// The first match of `pattern` in `text`, group 1; "" when there is none.
std::string first_match(const std::string& text, const std::string& pattern) {
  std::smatch found;
  return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : std::string();
}

// The DLL's CodeView record as llvm-readobj prints its bytes
// ("DF 19 F8 15 ...") in the GUID form that llvm-pdbutil prints
// ("{15F819DF-...}"): the first three fields are little-endian.
std::string guid_of_bytes(const std::string& bytes) {
  static const std::regex byte("[0-9A-F]{2}");
  std::vector<std::string> b;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), byte), end;
       it != end; ++it)
    b.push_back(it->str());
  if (b.size() != 16) return "(" + bytes + ")";
  return "{" + b[3] + b[2] + b[1] + b[0] + "-" + b[5] + b[4] + "-" + b[7] + b[6] + "-" + b[8] +
         b[9] + "-" + b[10] + b[11] + b[12] + b[13] + b[14] + b[15] + "}";
}

TEST(symbols, the_pdb_beside_each_image_is_the_one_its_codeview_record_names) {
  const std::pair<const char*, const char*> images[] = {{"quorrel.dll", "quorrel.pdb"},
                                                        {"quorrel-view.exe", "quorrel-view.pdb"}};
  for (const auto& source : tree_sources) {
    SCOPED_TRACE(source.name);
    sandbox box;
    fs::path tree = source.make(box);
    for (const auto& [image_name, pdb_name] : images) {
      SCOPED_TRACE(image_name);
      command_result image = run_command(
          {QUORREL_LLVM_READOBJ, "--coff-debug-directory", (tree / "bin" / image_name).string()});
      command_result pdb =
          run_command({QUORREL_LLVM_PDBUTIL, "dump", "-summary", (tree / "bin" / pdb_name).string()});
      ASSERT_EQ(image.exit_code, 0) << image.output;
      ASSERT_EQ(pdb.exit_code, 0) << pdb.output;

      std::string pdb_guid = first_match(pdb.output, R"(GUID: (\{[0-9A-F-]+\}))");
      std::string pdb_age = first_match(pdb.output, R"(Age: ([0-9]+))");
      ASSERT_FALSE(pdb_guid.empty()) << pdb.output;
      EXPECT_EQ(guid_of_bytes(first_match(image.output, R"(PDBGUID: \(([0-9A-F ]+)\))")), pdb_guid)
          << image.output;
      EXPECT_EQ(first_match(image.output, R"(PDBAge: ([0-9]+))"), pdb_age) << image.output;
      // Only the file's name: a debugger looks beside the image and on its
      // symbol path, and the build machine's folders stay out of the image.
      EXPECT_EQ(first_match(image.output, R"(PDBFileName: (\S+))"), pdb_name) << image.output;
    }
  }
}

// Where a function's code starts: module index and "section:offset".
struct code_address {
  std::string module;
  unsigned section = 0;
  unsigned long offset = 0;
};

// The global functions of `dump -symbols`, by name.
std::map<std::string, code_address> functions_in(const std::string& symbols) {
  static const std::regex module_line(R"(^Mod ([0-9]+) \|)");
  static const std::regex procedure_line(R"(S_GPROC32 \[size = [0-9]+\] `([^`]+)`)");
  static const std::regex address_line(R"(addr = ([0-9]+):([0-9]+))");
  std::map<std::string, code_address> found;
  std::string module, procedure;
  std::smatch match;
  for (const std::string& line : split_lines(symbols, "\n")) {
    if (std::regex_search(line, match, module_line)) {
      module = match[1];
    } else if (std::regex_search(line, match, procedure_line)) {
      procedure = match[1];
    } else if (!procedure.empty() && std::regex_search(line, match, address_line)) {
      found[procedure] = {module, static_cast<unsigned>(std::stoul(match[1])),
                          std::stoul(match[2])};
      procedure.clear();
    }
  }
  return found;
}

// The source file and first line of the block of `dump -l` that starts at `at`.
struct source_line {
  std::string file;
  int line = 0;
};

source_line line_of(const std::string& lines, const code_address& at) {
  static const std::regex module_line(R"(^Mod ([0-9]+) \|)");
  static const std::regex file_line(R"(^(\S.*) \((MD5|SHA1|SHA256|None)[:)])");
  static const std::regex block_line(R"(^\s+([0-9A-F]{4}):([0-9A-F]{8})-[0-9A-F]{8}, line/addr)");
  static const std::regex entry_line(R"(^\s+([0-9]+) [0-9A-F]{8})");
  std::string module, file;
  bool in_block = false;
  std::smatch match;
  for (const std::string& line : split_lines(lines, "\n")) {
    if (std::regex_search(line, match, module_line)) {
      module = match[1];
    } else if (std::regex_search(line, match, file_line)) {
      file = match[1];
    } else if (std::regex_search(line, match, block_line)) {
      in_block = module == at.module && std::stoul(match[1], nullptr, 16) == at.section &&
                 std::stoul(match[2], nullptr, 16) == at.offset;
    } else if (in_block && std::regex_search(line, match, entry_line)) {
      return {file, std::stoi(match[1])};
    }
  }
  return {};
}

// The lines of exports.cpp from a function's definition to its closing brace.
std::pair<int, int> body_of(const std::string& function) {
  std::ifstream in(exports_source);
  int number = 0, start = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (start == 0 && line.find(" " + function + "(") != std::string::npos &&
        line.find("ZOV_CALL") != std::string::npos)
      start = number;
    else if (start != 0 && line.rfind("}", 0) == 0)
      return {start, number};
  }
  return {0, 0};
}

TEST(symbols, the_pdb_names_each_export_with_its_source_file_and_lines) {
  sandbox box;
  fs::path pdb = unpacked_archive(box.dir()) / "bin/quorrel.pdb";
  command_result symbols = run_command({QUORREL_LLVM_PDBUTIL, "dump", "-symbols", pdb.string()});
  command_result lines = run_command({QUORREL_LLVM_PDBUTIL, "dump", "-l", pdb.string()});
  ASSERT_EQ(symbols.exit_code, 0) << symbols.output.substr(0, 2000);
  ASSERT_EQ(lines.exit_code, 0) << lines.output.substr(0, 2000);
  std::map<std::string, code_address> functions = functions_in(symbols.output);
  for (const char* function : exported_functions) {
    SCOPED_TRACE(function);
    auto found = functions.find(function);
    ASSERT_NE(found, functions.end()) << "no S_GPROC32 record";
    source_line at = line_of(lines.output, found->second);
    EXPECT_EQ(at.file, exports_source_in_pdb);
    auto [first, last] = body_of(function);
    ASSERT_NE(first, 0) << "no definition in " << exports_source;
    EXPECT_GE(at.line, first);
    EXPECT_LE(at.line, last);
  }
}

}  // namespace
