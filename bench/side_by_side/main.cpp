// quorrel beside one WriteFile of the finished line, a hand-written logger,
// spdlog and fprintf, in one run under Wine, section by section, each with its
// contenders in interleaved rounds; then the goals.
//
// Usage: side_by_side.exe [--only NAME[,NAME...]] [--viewer-lines N]
//                         [--viewer-variant "ARGUMENTS"]...
//                         [--thread-counts N,N...] [--held-cpus 0,2,1] <folder for the files>
// The last two narrow the threads section while a lock is tuned (one thread
// is always run: the shares need it).
//        side_by_side.exe --list
//        side_by_side.exe --flood LINES FILE   (the viewer section's writer)
// Standard output of the process is pointed at a file in that folder before
// quorrel.dll is loaded, so that the row with standard output writes to a
// redirected stream; the tables go to the stream the program started with.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flood_host.h"
#include "line_text.h"
#include "section.h"

namespace side_by_side {
namespace {

struct arguments {
  std::vector<std::string> only;
  std::vector<std::wstring> viewer_variants;
  long viewer_lines = 2'000;
  std::vector<int> thread_counts;
  std::vector<int> held_cpus;
  std::wstring directory;
  bool list = false;
};

std::wstring wide(const char* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return L"";
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), length);
  result.resize(static_cast<std::size_t>(length) - 1);
  return result;
}

const section* find_section(const std::string& name) {
  for (const section& s : all_sections())
    if (name == s.name) return &s;
  return nullptr;
}

// A list of counts, "1,2,16"; false when one is not a count of at least least.
bool parse_counts(const std::string& list, int least, std::vector<int>& counts) {
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    int count = std::atoi(list.substr(start, comma - start).c_str());
    if (count < least || (count == 0 && list.substr(start, comma - start) != "0")) return false;
    counts.push_back(count);
    start = comma + 1;
  }
  return true;
}

// An error message, or empty when the arguments are good.
std::string parse(int argc, char** argv, arguments& args) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool has_value = i + 1 < argc;
    if (argument == "--list") {
      args.list = true;
    } else if (argument == "--only" && has_value) {
      std::string names = argv[++i];
      for (std::size_t start = 0; start <= names.size();) {
        std::size_t comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        std::string name = names.substr(start, comma - start);
        if (find_section(name) == nullptr) return "no section named \"" + name + "\" (--list)";
        args.only.push_back(name);
        start = comma + 1;
      }
    } else if (argument == "--viewer-variant" && has_value) {
      args.viewer_variants.push_back(wide(argv[++i]));
    } else if (argument == "--viewer-lines" && has_value) {
      args.viewer_lines = std::atol(argv[++i]);
      if (args.viewer_lines <= 0) return "--viewer-lines needs a count above 0";
    } else if (argument == "--thread-counts" && has_value) {
      if (!parse_counts(argv[++i], 1, args.thread_counts))
        return "--thread-counts needs counts of threads, e.g. 1,2,16";
    } else if (argument == "--held-cpus" && has_value) {
      if (!parse_counts(argv[++i], 0, args.held_cpus))
        return "--held-cpus needs counts of CPUs among 0 (every CPU), 2 and 1";
    } else if (argument.rfind("--", 0) == 0 || !args.directory.empty()) {
      return "unknown argument " + argument;
    } else {
      args.directory = wide(argv[i]);
      if (args.directory.empty()) return "the folder name cannot be read";
    }
  }
  if (!args.list && args.directory.empty()) return "no folder given";
  return "";
}

bool selected(const arguments& args, const section& s) {
  if (args.only.empty()) return true;
  for (const std::string& name : args.only)
    if (name == s.name) return true;
  return false;
}

// Standard output from now on, for quorrel.dll, goes to a file in the folder.
bool redirect_standard_output(const std::wstring& directory) {
  HANDLE file = CreateFileW((directory + L"\\standard_output.log").c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  return file != INVALID_HANDLE_VALUE && SetStdHandle(STD_OUTPUT_HANDLE, file);
}

const char* wine_version() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto version = reinterpret_cast<const char* (*)()>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  return version != nullptr ? version() : "none (Windows)";
}

std::wstring own_path() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(path, length) : L"";
}

void print_heading() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  std::printf("quorrel side by side, %04d-%02d-%02d %02d:%02d UTC: %d-bit quorrel.dll, %lu CPUs "
              "visible, Wine %s\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              static_cast<int>(sizeof(void*) * 8), system.dwNumberOfProcessors, wine_version());
  std::printf("every file row writes the one line of %d bytes: \"YYYYMMDD hh:mm:ss %s [%s] -- "
              "%s\\r\\n\"\n", line_bytes, level_name, logger_name, message_format);
  std::printf("figures: median, least and most of the rounds; contenders of a section in "
              "interleaved rounds\n");
}

int run(const arguments& args) {
  if (args.list) {
    for (const section& s : all_sections()) std::printf("  %-10s %s\n", s.name, s.summary);
    return 0;
  }
  if (!redirect_standard_output(args.directory)) {
    std::printf("cannot create a file in the folder given\n");
    return 1;
  }
  bench_context context{args.directory,   own_path(),        {},
                        nullptr,          nullptr,           args.viewer_variants,
                        args.viewer_lines, args.thread_counts, args.held_cpus};
  if (const char* missing = load_libraries(context.api)) {
    std::printf("cannot load %s\n", missing);
    return 1;
  }
  if (context.api.set_log_dir(reinterpret_cast<const zov_char16*>(args.directory.c_str())) != 1) {
    std::printf("zov_set_log_dir refused the folder\n");
    return 1;
  }
  quorrel_contenders quorrel(context.api);
  spdlog_contenders spdlog(args.directory);
  if (!spdlog.ok()) {
    std::printf("cannot create spdlog's files in the folder\n");
    return 1;
  }
  context.quorrel = &quorrel;
  context.spdlog = &spdlog;

  print_heading();
  goal_list goals;
  int failed = 0;
  for (const section& s : all_sections()) {
    if (!selected(args, s)) continue;
    std::fflush(stdout);
    if (!s.run(context, goals)) {
      std::printf("section %s failed\n", s.name);
      ++failed;
    }
  }
  goals.print();
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace side_by_side

int main(int argc, char** argv) {
  // Started again by the viewer section as the writer that its rows time.
  if (argc == 4 && std::string(argv[1]) == side_by_side::flood_switch)
    return side_by_side::run_flood_host(std::atol(argv[2]), side_by_side::wide(argv[3]));
  side_by_side::arguments args;
  std::string error = side_by_side::parse(argc, argv, args);
  if (!error.empty()) {
    std::printf("side_by_side: %s\nusage: side_by_side [--only NAME[,NAME...]] [--viewer-lines N] "
                "[--viewer-variant \"ARGUMENTS\"]... [--thread-counts N,N...] [--held-cpus 0,2,1] "
                "<folder for the files>\n"
                "       side_by_side --list\n", error.c_str());
    return 2;
  }
  return side_by_side::run(args);
}
