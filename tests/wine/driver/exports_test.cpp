// Wine tests of quorrel.dll as a module: its export directory and its imports as
// objdump reads them from the built file, and what GetProcAddress finds in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scenario_run.h"
#include "wine_run.h"

namespace {

using namespace wine_test;

// What a shell command prints, its errors included.
std::string command_output(const std::string& command) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen((command + " 2>&1").c_str(), "r"), &pclose);
  std::string text;
  if (pipe == nullptr) return text;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
    text.append(chunk, got);
  return text;
}

// What a binutils tool of the tested build's cross toolchain ("objdump -p",
// "nm --defined-only") prints for the built quorrel.dll.
std::string inspect_module(const std::string& tool_and_options) {
  std::string objdump = tested_build().objdump;
  std::string toolchain_prefix = objdump.substr(0, objdump.rfind("objdump"));
  return command_output(toolchain_prefix + tool_and_options + " '" +
                        (windows_bin() / "quorrel.dll").string() + "'");
}

std::string private_headers() { return inspect_module("objdump -p"); }

// The first capture of pattern in each line of text that matches it.
std::vector<std::string> captures(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, match, pattern)) found.push_back(match[1]);
  return found;
}

// The part of text from first to last (or to its end), "" when first is missing.
std::string between(const std::string& text, const std::string& first, const std::string& last) {
  std::size_t begin = text.find(first);
  if (begin == std::string::npos) return {};
  std::size_t end = text.find(last, begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The export directory's part of the headers, from its heading to the next one.
std::string export_part(const std::string& headers) {
  return between(headers, "The Export Tables", "\nPE File Base Relocations");
}

// (ordinal, name) pairs of the ordinal/name table; objdump lists ordinals less
// the ordinal base, from [0].
std::vector<std::pair<int, std::string>> named_ordinals(const std::string& exports, int base) {
  std::vector<std::pair<int, std::string>> found;
  std::size_t table = exports.find("[Ordinal/Name Pointer] Table");
  if (table == std::string::npos) return found;
  std::istringstream lines(exports.substr(table));
  static const std::regex entry(R"(\s*\[\s*(\d+)\]\s+(\S+)\s*)");
  std::smatch match;
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && std::regex_match(line, match, entry))
    found.emplace_back(std::stoi(match[1]) + base, match[2]);
  return found;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(module_exports, file_is_a_dll_of_the_build_architecture) {
  std::string headers = private_headers();
  // PE32 (optional header magic 0x10b) for x86, PE32+ (0x20b) for x86-64.
  std::string format = is_64_bit() ? "pei-x86-64" : "pei-i386";
  std::string magic = is_64_bit() ? "020b" : "010b";
  EXPECT_EQ(captures(headers, std::regex(R"(.*file format\s+(\S+)\s*)")),
            std::vector<std::string>{format});
  EXPECT_EQ(captures(headers, std::regex(R"(Magic\s+([0-9a-fA-F]+).*)")),
            std::vector<std::string>{magic});
  // The DLL characteristic of the file header.
  EXPECT_NE(headers.find("\tDLL\n"), std::string::npos) << headers.substr(0, 800);
}

TEST(module_exports, export_directory_holds_the_five_names_in_alphabetical_ordinals) {
  std::string exports = export_part(private_headers());
  ASSERT_FALSE(exports.empty()) << "objdump shows no export table";

  EXPECT_EQ(captures(exports, std::regex(R"(Name\s+[0-9a-fA-F]+\s+(\S+)\s*)")),
            std::vector<std::string>{"quorrel.dll"});
  std::vector<std::string> base = captures(exports, std::regex(R"(Ordinal Base\s+(\d+)\s*)"));
  ASSERT_EQ(base.size(), 1u);
  // No data, no forwarders, no unnamed entries: five addresses and five names,
  // from ordinal 1 (the package tests read the same from the bytes).
  EXPECT_EQ(base.front(), "1");
  std::string counts = between(exports, "Number in:", "Table Addresses");
  EXPECT_EQ(captures(counts, std::regex(R"(\s*Export Address Table\s+([0-9a-fA-F]+)\s*)")),
            std::vector<std::string>{"00000005"});
  EXPECT_EQ(captures(counts, std::regex(R"(\s*\[Name Pointer/Ordinal\] Table\s+([0-9a-fA-F]+)\s*)")),
            std::vector<std::string>{"00000005"});
  EXPECT_EQ(captures(exports, std::regex(R"(\s*\[\s*\d+\] \+base\[\s*\d+\]\s+[0-9a-fA-F]+ (.*))")),
            std::vector<std::string>(5, "Export RVA"));

  std::vector<std::pair<int, std::string>> expected = {
      {1, "zov_get_logger"},       {2, "zov_get_logger_level"}, {3, "zov_set_log_dir"},
      {4, "zov_set_logger_level"}, {5, "zov_write_log"},
  };
  EXPECT_EQ(named_ordinals(exports, std::stoi(base.front())), expected);
}

// The DLL's imports, as (module in lower case, function).
std::vector<std::pair<std::string, std::string>> imported_functions(const std::string& headers) {
  std::vector<std::pair<std::string, std::string>> found;
  static const std::regex module_line(R"(\s*DLL Name: (\S+)\s*)");
  static const std::regex function_line(R"(\s*[0-9a-fA-F]+\s+\d+\s+(\S+)\s*)");
  std::istringstream lines(between(headers, "The Import Tables", "The Export Tables"));
  std::string module;
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, module_line)) module = lower(match[1]);
    else if (!module.empty() && std::regex_match(line, match, function_line))
      found.emplace_back(module, match[1]);
  }
  return found;
}

struct windows_version {
  int major, minor;
  bool operator<(const windows_version& other) const {
    return major != other.major ? major < other.major : minor < other.minor;
  }
};
constexpr windows_version windows_xp{5, 1}, windows_vista{6, 0};

// The least Windows that the documentation of each imported function names
// (its "Minimum supported client"); for msvcrt, the first Windows whose
// msvcrt.dll exports it. An import missing here fails the test: look it up
// before it ships. Nothing of USER32: its formatter needs the loader lock under
// Wine, and loading it ties a console or service host to a window station.
// What later Windows adds (WaitOnAddress) is looked up at load, never imported.
const std::map<std::string, windows_version>& least_windows_of_imports() {
  static const std::map<std::string, windows_version> table = [] {
    std::map<std::string, windows_version> t;
    for (const char* name :
         {"CloseHandle", "CreateDirectoryW", "CreateEventW", "CreateFileW", "CreateSemaphoreW",
          "DeleteCriticalSection", "EnterCriticalSection", "FileTimeToLocalFileTime",
          "FileTimeToSystemTime", "FreeLibrary", "GetCurrentThreadId", "GetEnvironmentVariableW",
          "GetFileType", "GetLastError", "GetLocalTime", "GetModuleFileNameW", "GetModuleHandleA",
          "GetModuleHandleW", "GetProcAddress", "GetProcessHeap", "GetStdHandle",
          "GetSystemTimeAsFileTime", "HeapAlloc", "HeapFree", "InitializeCriticalSection",
          "IsDBCSLeadByteEx", "LeaveCriticalSection", "LoadLibraryA", "MultiByteToWideChar",
          "OpenThread", "OutputDebugStringA", "OutputDebugStringW", "QueryPerformanceCounter",
          "QueryPerformanceFrequency", "RaiseException", "ReleaseSemaphore", "RtlCaptureContext",
          "RtlLookupFunctionEntry", "RtlUnwindEx", "RtlVirtualUnwind", "SetEvent", "SetLastError",
          "Sleep", "SwitchToThread", "TlsAlloc", "TlsFree", "TlsGetValue", "TlsSetValue",
          "VirtualProtect", "VirtualQuery", "WaitForSingleObject", "WideCharToMultiByte",
          "WriteFile"})
      t["kernel32.dll/" + std::string(name)] = windows_xp;
    for (const char* name :
         {"__mb_cur_max", "___lc_codepage_func", "___mb_cur_max_func", "__iob_func", "_amsg_exit",
          "_errno", "_initterm", "_iob", "_lock", "_unlock", "abort", "atoi", "calloc", "fputc",
          "fputs", "free", "fwrite", "localeconv", "malloc", "memchr", "memcmp", "memcpy",
          "memmove", "memset", "realloc", "setlocale", "strchr", "strcmp", "strerror", "strlen",
          "strncmp", "vfprintf", "wcslen", "_create_locale", "_free_locale"})
      t["msvcrt.dll/" + std::string(name)] = windows_xp;
    // The formatter with an explicit locale: msvcrt.dll has it from Vista on.
    t["msvcrt.dll/_vsnprintf_l"] = windows_vista;
    return t;
  }();
  return table;
}

TEST(module_exports, imports_are_documented_for_the_windows_that_the_header_names) {
  std::string headers = private_headers();
  std::vector<std::pair<std::string, std::string>> imports = imported_functions(headers);
  ASSERT_FALSE(imports.empty()) << "objdump shows no imports";
  windows_version least{0, 0};
  for (const auto& [module, function] : imports) {
    auto found = least_windows_of_imports().find(module + "/" + function);
    if (found == least_windows_of_imports().end()) {
      ADD_FAILURE() << module << " " << function << ": not in the table";
      continue;
    }
    if (least < found->second) least = found->second;
  }
  for (const char* field : {"MajorOSystemVersion", "MajorSubsystemVersion"})
    EXPECT_EQ(captures(headers, std::regex(std::string(field) + R"(\s+(\d+)\s*)")),
              std::vector<std::string>{std::to_string(least.major)})
        << field;
  for (const char* field : {"MinorOSystemVersion", "MinorSubsystemVersion"})
    EXPECT_EQ(captures(headers, std::regex(std::string(field) + R"(\s+(\d+)\s*)")),
              std::vector<std::string>{std::to_string(least.minor)})
        << field;
}

// The C++ run-time's exception machinery outlives the module and can end the
// host: its emergency pool and frame registration are never freed, its
// per-thread storage aborts when it cannot be set up, and guarded statics keep a
// semaphore each. None of it may be linked in (the start-up code's weak
// reference to the frame registration stays unresolved).
TEST(module_exports, links_none_of_the_exception_machinery) {
  // Code and data of the module: "address type name" with a section's type; a
  // DLL linked by lld with a PDB has no symbol table, and the PDB's public
  // symbols name what it linked.
  fs::path pdb = windows_bin() / "quorrel.pdb";
  std::vector<std::string> symbols =
      fs::exists(pdb)
          ? captures(command_output("llvm-pdbutil dump -publics '" + pdb.string() + "'"),
                     std::regex(R"(.*S_PUB32 \[size = \d+\] `([^`]+)`.*)"))
          : captures(inspect_module("nm --defined-only"), std::regex(R"([0-9a-f]+ [TtDdBbRr] (\S+))"));
  ASSERT_TRUE(std::find(symbols.begin(), symbols.end(), "_zov_write_log") != symbols.end() ||
              std::find(symbols.begin(), symbols.end(), "zov_write_log") != symbols.end());
  for (const char* part : {"__cxa_throw", "__cxa_allocate_exception", "__gxx_personality",
                           "_Unwind_", "__emutls", "__register_frame_info", "__cxa_guard_acquire"})
    for (const std::string& symbol : symbols)
      EXPECT_EQ(symbol.find(part), std::string::npos) << symbol;
}

TEST(module_exports, get_proc_address_finds_the_five_names_and_ordinals_only) {
  sandbox box;
  box.install({"exports_host.exe"});
  for (const char* scenario : {"names", "ordinals"}) {
    SCOPED_TRACE(scenario);
    run_options options;
    options.under_debugger = false;
    run_scenario(box, "exports_host.exe", scenario, options);
  }
}

}  // namespace
