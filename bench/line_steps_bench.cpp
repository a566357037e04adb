// Each system step of a log line timed alone under Wine, beside a whole
// quorrel line: where a line's time can go when the profiler cannot see into
// the system's DLLs. Every figure is the median of several rounds, in ns.
#include <windows.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "bench_clock.h"
#include "quorrel.h"

// Times each step in a loop of calls_per_round calls and prints one row per step. main first makes
// what the steps share, the scratch file, the classic locale and a critical section, and frees
// them after the last report. The quorrel logger is set up after the system steps, so its rows can
// be read against theirs.
extern "C" _CRTIMP int __cdecl _vsnprintf_l(char* buffer, size_t count, const char* format,
                                           _locale_t locale, va_list args);

namespace {

constexpr long calls_per_round = 100'000;
constexpr int round_count = 7;
constexpr const char* message_format = "request %d served in %.3f ms from %s";

// Volatile, so the compiler has to carry out each store and cannot drop the results as unused.
volatile DWORD sink;
_locale_t classic;

int format_classic(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = _vsnprintf_l(buffer, size - 1, format, classic, args);
  va_end(args);
  return length;
}

// The loop and the step's store to sink count in the figure too. A round of 5 ms is 5,000,000 ns
// over 100,000 calls, so 50 ns per call.
template <class Step>
void report(const char* label, Step step) {
  bench::rounds ns;
  for (int round = 0; round < round_count; ++round)
    ns.add(bench::time_ns([&] {
             for (long i = 0; i < calls_per_round; ++i) step(i);
           }) /
           calls_per_round);
  std::printf("  %-58s %8.0f\n", label, ns.median());
}

}  // namespace

int main(int argc, char** argv) {
  wchar_t directory[MAX_PATH];
  if (argc > 1)
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, directory, MAX_PATH);
  else
    GetTempPathW(MAX_PATH, directory);
  std::wstring path = std::wstring(directory) + L"\\line_steps.log";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  classic = _create_locale(LC_ALL, "C");
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  const char line[] =
      "20240305 07:08:09 INFO [bench.steps] -- request 100000 served in 100.000 ms from "
      "10.0.0.17\r\n";

  std::printf("One step of a line, alone (Wine, ns per call, median of %d rounds)\n",
              round_count);
  report("GetLocalTime", [](long) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    sink = t.wSecond;
  });
  report("GetSystemTimeAsFileTime", [](long) {
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    sink = t.dwLowDateTime;
  });
  report("FileTimeToLocalFileTime", [](long i) {
    // The high half puts the time in 2009; the index in the low half moves it by 100 ns per call,
    // so the input differs on each call of a round.
    FILETIME utc{static_cast<DWORD>(i), 30'000'000}, local;
    FileTimeToLocalFileTime(&utc, &local);
    sink = local.dwLowDateTime;
  });
  report("FileTimeToSystemTime", [](long i) {
    FILETIME utc{static_cast<DWORD>(i), 30'000'000};
    SYSTEMTIME t;
    FileTimeToSystemTime(&utc, &t);
    sink = t.wSecond;
  });
  // Only this thread uses the section, so the figure is for an entry that never waits.
  report("EnterCriticalSection + LeaveCriticalSection", [&](long) {
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
  });
  // What a waiter for the log lock spends per poll and per yield, to size its spinning.
  report("YieldProcessor (pause)", [](long) { YieldProcessor(); });
  report("SwitchToThread", [](long) { sink = SwitchToThread(); });
  report("_vsnprintf_l of the message (classic locale)", [](long i) {
    char buffer[512];
    sink = format_classic(buffer, sizeof buffer, message_format, static_cast<int>(i), 100.137,
                          "10.0.0.17");
  });
  report("_vsnprintf_l of a message without conversions", [](long) {
    char buffer[512];
    sink = format_classic(buffer, sizeof buffer, "request served from the cache");
  });
  report("WriteFile of a 95-byte line", [&](long) {
    DWORD written = 0;
    WriteFile(file, line, sizeof line - 1, &written, nullptr);
    sink = written;
  });

  // At most 259 characters of directory, 8 for \quorrel and the terminator make 268, which fits in
  // 276.
  wchar_t log_dir[MAX_PATH + 16];
  wsprintfW(log_dir, L"%s\\quorrel", directory);
  CreateDirectoryW(log_dir, nullptr);
  logger* target = zov_get_logger("bench.steps");
  zov_set_logger_level(target, ZOV_OUTPUT_DEBUGGER, 0);
  zov_set_logger_level(target, ZOV_OUTPUT_CONSOLE, 0);
  // Set before the first message, because the first line opens the log file. That open falls into
  // the first of seven rounds, and the median keeps one slow round from setting the figure.
  zov_set_log_dir(reinterpret_cast<const zov_char16*>(log_dir));
  report("zov_write_log, file only, the same message", [&](long i) {
    zov_write_log(target, ZOV_INFO, message_format, static_cast<int>(i), 100.137, "10.0.0.17");
  });
  report("zov_write_log, file only, a message without conversions", [&](long) {
    zov_write_log(target, ZOV_INFO, "request served from the cache");
  });

  DeleteCriticalSection(&section);
  _free_locale(classic);
  // The handle does not share delete access, so it is closed before DeleteFileW.
  CloseHandle(file);
  DeleteFileW(path.c_str());
  return 0;
}
