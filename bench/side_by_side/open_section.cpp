// The one-time cost of the log file: a first line, which makes the folder and
// opens the file, beside a later line. Each round loads a copy of quorrel.dll
// of its own, points it at a new folder and unloads it again, so that every
// round opens a file afresh.
#include <cstdio>
#include <string>

#include "../bench_clock.h"
#include "line_text.h"
#include "results_table.h"
#include "section.h"

namespace side_by_side {
namespace {

constexpr int round_count = 15;
constexpr long later_lines = 200;

struct open_rounds {
  bench::rounds load, first_line, later_line, one_time, unload;
};

bool measure_round(const std::wstring& folder, const std::wstring& copy, int round,
                   open_rounds& r) {
  quorrel_api api;
  HMODULE fresh = nullptr;
  r.load.add(bench::time_ns([&] { fresh = load_quorrel_copy(copy, api); }));
  if (fresh == nullptr) {
    std::printf("cannot load a copy of quorrel.dll\n");
    return false;
  }
  logger* target = api.get_logger(logger_name);
  api.set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 0);
  api.set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  api.set_logger_level(target, ZOV_OUTPUT_FILE, ZOV_INFO);
  std::wstring directory = folder + L"\\open_" + std::to_wstring(round);
  bool ok = api.set_log_dir(reinterpret_cast<const zov_char16*>(directory.c_str())) == 1;
  auto line = [&](long i) {
    api.write_log(target, ZOV_INFO, message_format, request_number(i), served_ms(i), host);
  };
  double first = bench::time_ns([&] { line(0); });
  double later = bench::time_ns([&] {
                   for (long i = 1; i <= later_lines; ++i) line(i);
                 }) /
                 static_cast<double>(later_lines);
  r.unload.add(bench::time_ns([&] { FreeLibrary(fresh); }));
  r.first_line.add(first);
  r.later_line.add(later);
  r.one_time.add(first - later);
  if (!ok) std::printf("zov_set_log_dir refused %ls\n", directory.c_str());
  return ok && holds_whole_lines(directory, L"side_by_side_*.log", line_bytes);
}

}  // namespace

bool run_open_section(const bench_context& context, goal_list&) {
  open_rounds r;
  std::wstring copy = context.directory + L"\\quorrel_open.dll";
  if (!copy_quorrel(copy)) {
    std::printf("cannot copy quorrel.dll into the folder\n");
    return false;
  }
  for (int round = 0; round < round_count; ++round)
    if (!measure_round(context.directory, copy, round, r)) return false;
  table_section table{"The log file's open, once per process: ns (" +
                          std::to_string(round_count) + " rounds, each a fresh copy of the DLL)",
                      {}};
  table.rows = {
      {"LoadLibrary of the copy", &r.load, {}},
      {"first line: makes the folder, opens the file", &r.first_line, {}},
      {"a later line (mean of " + std::to_string(later_lines) + ")", &r.later_line, {}},
      {"one-time cost: first line - later line", &r.one_time, {}},
      {"FreeLibrary of the copy", &r.unload, {}},
  };
  print_table(stdout, {table});
  return true;
}

}  // namespace side_by_side
