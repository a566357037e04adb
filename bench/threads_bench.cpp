// Aggregate lines per second to the log file alone with 1, 2, 4, 8 and 16
// threads writing at once, as a share of one thread's rate, beside the same
// loop around a CRITICAL_SECTION and one WriteFile of a preformatted line.
// One line at a time is the design: the aggregate cannot grow, but handing the
// lock from thread to thread should not make it collapse.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "quorrel.h"

namespace {

constexpr long lines_per_run = 40'000;  // shared by all threads of a run
constexpr int round_count = 5;
constexpr double aim_at_8 = 0.8;
constexpr int thread_counts[] = {1, 2, 4, 8, 16};
constexpr const char* message_format = "request %d served in %.3f ms from %s";
constexpr const char* host = "10.0.0.17";

double served_ms(int request) { return 100 + (request % 1000) * 0.137; }

// The same line quorrel writes for request 100000, for the plain loop.
constexpr char plain_line[] =
    "20240305 07:08:09 INFO [bench.threads] -- request 100000 served in 100.000 ms from "
    "10.0.0.17\r\n";

std::wstring bench_directory(int argc, char** argv) {
  wchar_t path[MAX_PATH];
  if (argc > 1) {
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH);
    return path;
  }
  GetTempPathW(MAX_PATH, path);
  return std::wstring(path) + L"quorrel_threads_bench_" + std::to_wstring(GetCurrentProcessId());
}

struct run {
  long lines_per_thread;
  logger* target;           // quorrel when set, else the plain loop
  CRITICAL_SECTION* lock;   // the plain loop's lock
  HANDLE file;              // the plain loop's file
  HANDLE start;             // a manual-reset event: all threads begin together
};

DWORD WINAPI write_lines(void* argument) {
  run& r = *static_cast<run*>(argument);
  WaitForSingleObject(r.start, INFINITE);
  for (long i = 0; i < r.lines_per_thread; ++i) {
    int request = 100'000 + static_cast<int>(i % 900'000);
    if (r.target != nullptr) {
      zov_write_log(r.target, ZOV_INFO, message_format, request, served_ms(request), host);
    } else {
      EnterCriticalSection(r.lock);
      DWORD written = 0;
      WriteFile(r.file, plain_line, sizeof plain_line - 1, &written, nullptr);
      LeaveCriticalSection(r.lock);
    }
  }
  return 0;
}

// Lines per second of all threads together.
double aggregate_rate(run r, int threads) {
  r.lines_per_thread = lines_per_run / threads;
  r.start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> handles;
  for (int t = 0; t < threads; ++t)
    handles.push_back(CreateThread(nullptr, 0, write_lines, &r, 0, nullptr));
  Sleep(20);  // lets every thread reach the start line
  double ns = bench::time_ns([&] {
    SetEvent(r.start);
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
  });
  for (HANDLE h : handles) CloseHandle(h);
  CloseHandle(r.start);
  return r.lines_per_thread * threads * 1e9 / ns;
}

void print_table(const char* label, run r) {
  bench::rounds rates[std::size(thread_counts)];
  for (int round = 0; round < round_count; ++round)
    for (std::size_t i = 0; i < std::size(thread_counts); ++i)
      rates[i].add(aggregate_rate(r, thread_counts[i]));
  std::printf("  %-44s", label);
  for (auto& rate : rates) std::printf(" %8.0f", rate.median());
  std::printf("\n  %-44s", "  share of one thread's rate");
  for (auto& rate : rates) std::printf(" %8.2f", rate.median() / rates[0].median());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring directory = bench_directory(argc, argv);
  CreateDirectoryW(directory.c_str(), nullptr);
  logger* target = zov_get_logger("bench.threads");
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 0);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  if (zov_set_log_dir(reinterpret_cast<const zov_char16*>(directory.c_str())) != 1) {
    std::printf("zov_set_log_dir refused the directory\n");
    return 1;
  }
  std::wstring plain_path = directory + L"\\plain_threads.log";
  HANDLE file = CreateFileW(plain_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot create %ls\n", plain_path.c_str());
    return 1;
  }
  CRITICAL_SECTION plain_lock;
  InitializeCriticalSection(&plain_lock);
  CRITICAL_SECTION spinning_lock;
  InitializeCriticalSectionAndSpinCount(&spinning_lock, 4000);

  std::printf("Threads writing the log file at once (Wine): %ld lines per run, median of %d runs\n",
              lines_per_run, round_count);
  std::printf("  %-44s", "aggregate lines/s with threads:");
  for (int n : thread_counts) std::printf(" %8d", n);
  std::printf("\n");
  print_table("quorrel, file output only", {0, target, nullptr, nullptr, nullptr});
  print_table("CRITICAL_SECTION + WriteFile", {0, nullptr, &plain_lock, file, nullptr});
  print_table("CRITICAL_SECTION (spin 4000) + WriteFile", {0, nullptr, &spinning_lock, file, nullptr});
  std::printf("  (aim: quorrel with 8 threads at least %.1f of one thread)\n", aim_at_8);

  DeleteCriticalSection(&spinning_lock);
  DeleteCriticalSection(&plain_lock);
  CloseHandle(file);
  DeleteFileW(plain_path.c_str());
  return 0;
}
