// A section of the benchmark: one subject (file lines, threads, the viewer...),
// run alone with --only NAME or with all the others. A section measures its
// rows, prints its tables and adds the goals that it judges. To add one, write
// its run function in a file of its own and name it in sections.cpp.
#pragma once

#include <string>
#include <vector>

#include "goal_list.h"
#include "quorrel_contenders.h"
#include "spdlog_contenders.h"

namespace side_by_side {

// What every section may use, made once by main.
struct bench_context {
  std::wstring directory;  // the folder for every file of the run
  std::wstring program;    // this program's own path, for sections that start it again
  quorrel_api api;         // quorrel.dll and empty_dll.dll, loaded once
  quorrel_contenders* quorrel;
  spdlog_contenders* spdlog;
  std::vector<std::wstring> viewer_variants;  // --viewer-variant: extra quorrel-view arguments
  long viewer_lines;                          // --viewer-lines
  // --thread-counts and --held-cpus: the threads section's runs; empty: all.
  std::vector<int> thread_counts;
  std::vector<int> held_cpus;
};

struct section {
  const char* name;     // for --only
  const char* summary;  // for --help
  // Measures, prints its tables, adds its goals; false when it could not run.
  bool (*run)(const bench_context& context, goal_list& goals);
};

// Every section, in the order of a full run.
const std::vector<section>& all_sections();

// The sections' run functions, each in a file named after its section.
bool run_file_section(const bench_context& context, goal_list& goals);
bool run_rejected_section(const bench_context& context, goal_list& goals);
bool run_registry_section(const bench_context& context, goal_list& goals);
bool run_threads_section(const bench_context& context, goal_list& goals);
bool run_viewer_section(const bench_context& context, goal_list& goals);
bool run_viewer_files_section(const bench_context& context, goal_list& goals);
bool run_open_section(const bench_context& context, goal_list& goals);
bool run_steps_section(const bench_context& context, goal_list& goals);

// Bytes of a file of the folder (a pattern may hold '*'); -1 when it is missing.
long long file_bytes(const std::wstring& directory, const wchar_t* pattern);
// Figures are only worth comparing when a contender wrote whole lines: false,
// with a warning, when a file of the folder is empty or holds a part line.
bool holds_whole_lines(const std::wstring& directory, const wchar_t* name, int bytes_per_line);

}  // namespace side_by_side
